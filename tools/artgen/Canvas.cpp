// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Canvas.h"

#include <png.h>

#include <cstring>
#include <fstream>

namespace artgen
{
namespace
{
// 4x4 Bayer matrix: a dither pattern that is the same on every run.
constexpr float bayer[4][4] = { { 0, 8, 2, 10 }, { 12, 4, 14, 6 }, { 3, 11, 1, 9 }, { 15, 7, 13, 5 } };

// A channel in [0, 1] is floored after an offset in (0, 1) is added; an offset of 0.5 is plain
// rounding. Example: v = 0.5 gives 127.5, so offset 0.03125 yields 127 and offset 0.96875 yields
// 128.
std::uint8_t toByte (float v, float dither)
{
    return static_cast<std::uint8_t> (std::clamp (std::floor (v * 255.0f + dither), 0.0f, 255.0f));
}
} // namespace

std::vector<std::uint8_t> toBytes (const Canvas& canvas, bool withAlpha)
{
    const auto channels = withAlpha ? 4 : 3;
    // The vector starts zeroed, so pixels skipped below stay all zero.
    std::vector<std::uint8_t> bytes (static_cast<std::size_t> (canvas.width * canvas.height * channels));
    auto* out = bytes.data();

    for (int y = 0; y < canvas.height; ++y)
    {
        for (int x = 0; x < canvas.width; ++x)
        {
            const auto& c = canvas.at (x, y);
            // (cell + 0.5) / 16 runs from 0.03125 to 0.96875 and repeats every 4 pixels each way.
            const auto dither = (bayer[y & 3][x & 3] + 0.5f) / 16.0f;
            const auto alpha = withAlpha ? toByte (c.a, 0.5f) : std::uint8_t { 255 };

            // Fully transparent pixels keep the zeroed bytes; only the pointer moves on.
            if (alpha == 0)
            {
                out += channels;
                continue;
            }

            *out++ = toByte (c.r, dither);
            *out++ = toByte (c.g, dither);
            *out++ = toByte (c.b, dither);

            if (withAlpha)
                *out++ = alpha;
        }
    }

    return bytes;
}

bool writePng (const std::string& path, const Canvas& canvas, bool withAlpha)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32> (canvas.width);
    image.height = static_cast<png_uint_32> (canvas.height);
    image.format = withAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;

    const auto bytes = toBytes (canvas, withAlpha);
    // This buffer has the largest size a PNG of this image can have. size starts at the buffer
    // length and comes back as the number of bytes actually written.
    std::vector<std::uint8_t> png (PNG_IMAGE_PNG_SIZE_MAX (image));
    auto size = png.size();

    if (png_image_write_to_memory (&image, png.data(), &size, 0, bytes.data(), 0, nullptr) == 0)
        return false;

    // The simplified API marks 8-bit colours as sRGB in a chunk right after the header; the
    // art's files stay plain, without ancillary chunks.
    constexpr std::size_t srgbChunkStart = 8 + 25, srgbChunkSize = 13;

    // The offset counts the 8-byte signature plus the 25-byte IHDR chunk (length, type, 13 data
    // bytes, CRC). The 13-byte sRGB chunk is length, type, 1 data byte and CRC. Its type is
    // checked 4 bytes in, and if the layout differs nothing is written.
    if (size < srgbChunkStart + srgbChunkSize || std::memcmp (png.data() + srgbChunkStart + 4, "sRGB", 4) != 0)
        return false;

    png.erase (png.begin() + srgbChunkStart, png.begin() + srgbChunkStart + srgbChunkSize);
    std::ofstream file (path, std::ios::binary);
    // size still counts the bytes from before the erase, so the chunk's 13 bytes are taken off it
    // here.
    file.write (reinterpret_cast<const char*> (png.data()), static_cast<std::streamsize> (size - srgbChunkSize));
    return file.good();
}
} // namespace artgen
