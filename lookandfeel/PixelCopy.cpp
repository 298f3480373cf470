// SPDX-License-Identifier: AGPL-3.0-or-later
#include "lookandfeel/PixelCopy.h"

#include <cstring>

namespace kalvo
{
// Only the overlap is copied: width and height are the smaller of the two images', so a size
// mismatch truncates the copy instead of running past either bitmap.
void copyPixels (const juce::Image& source, juce::Image& target)
{
    const auto width = juce::jmin (source.getWidth(), target.getWidth());
    const auto height = juce::jmin (source.getHeight(), target.getHeight());
    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to (target, juce::Image::BitmapData::writeOnly);

    // When format and pixel stride match, each row is copied as one block of bytes; otherwise
    // every pixel goes through a colour read and write, which converts between formats.
    if (from.pixelFormat == to.pixelFormat && from.pixelStride == to.pixelStride)
    {
        for (int y = 0; y < height; ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), static_cast<size_t> (width * from.pixelStride));
        return;
    }

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            to.setPixelColour (x, y, from.getPixelColour (x, y));
}
} // namespace kalvo
