// SPDX-License-Identifier: AGPL-3.0-or-later
#include "lookandfeel/Art.h"

#include "BinaryData.h"

namespace kalvo::Art
{
namespace
{
// The framework's PNG decoder; the image also enters its cache under the data pointer.
juce::Image decode (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); }
} // namespace

// Each image is a guarded function-local static: concurrent first calls decode once.
const juce::Image& ringBg()
{
    static const auto image = decode (BinaryData::temp_binary_data_1, BinaryData::temp_binary_data_1Size);
    return image;
}

const juce::Image& ringActive()
{
    static const auto image = decode (BinaryData::temp_binary_data_2, BinaryData::temp_binary_data_2Size);
    return image;
}

const juce::Image& ringPtr()
{
    static const auto image = decode (BinaryData::temp_binary_data_3, BinaryData::temp_binary_data_3Size);
    return image;
}

const juce::Image& background()
{
    static const auto image = decode (BinaryData::temp_binary_data_4, BinaryData::temp_binary_data_4Size);
    return image;
}

const juce::Image& drop()
{
    static const auto image = decode (BinaryData::temp_binary_data_5, BinaryData::temp_binary_data_5Size);
    return image;
}

const juce::Image& lens()
{
    static const auto image = decode (BinaryData::temp_binary_data_6, BinaryData::temp_binary_data_6Size);
    return image;
}

const juce::Image& btnOff()
{
    static const auto image = decode (BinaryData::temp_binary_data_7, BinaryData::temp_binary_data_7Size);
    return image;
}

const juce::Image& btnOn()
{
    static const auto image = decode (BinaryData::temp_binary_data_8, BinaryData::temp_binary_data_8Size);
    return image;
}
} // namespace kalvo::Art
