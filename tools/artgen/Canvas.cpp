#include "Canvas.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace artgen
{
namespace
{
// 4x4 Bayer matrix: a dither pattern that is the same on every run.
constexpr float bayer[4][4] = { { 0, 8, 2, 10 }, { 12, 4, 14, 6 }, { 3, 11, 1, 9 }, { 15, 7, 13, 5 } };

std::uint8_t toByte (float v, float dither)
{
    return static_cast<std::uint8_t> (std::clamp (std::floor (v * 255.0f + dither), 0.0f, 255.0f));
}
} // namespace

std::vector<std::uint8_t> toBytes (const Canvas& canvas, bool withAlpha)
{
    const auto channels = withAlpha ? 4 : 3;
    std::vector<std::uint8_t> bytes (static_cast<std::size_t> (canvas.width * canvas.height * channels));
    auto* out = bytes.data();

    for (int y = 0; y < canvas.height; ++y)
    {
        for (int x = 0; x < canvas.width; ++x)
        {
            const auto& c = canvas.at (x, y);
            const auto dither = (bayer[y & 3][x & 3] + 0.5f) / 16.0f;
            const auto alpha = withAlpha ? toByte (c.a, 0.5f) : std::uint8_t { 255 };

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
    std::unique_ptr<FILE, int (*) (FILE*)> file (std::fopen (path.c_str(), "wb"), &std::fclose);

    if (file == nullptr)
        return false;

    auto* png = png_create_write_struct (PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    auto* info = png_create_info_struct (png);

    if (png == nullptr || info == nullptr || setjmp (png_jmpbuf (png)))
    {
        png_destroy_write_struct (&png, &info);
        return false;
    }

    const auto bytes = toBytes (canvas, withAlpha);
    const auto stride = static_cast<std::size_t> (canvas.width * (withAlpha ? 4 : 3));
    std::vector<png_bytep> rows (static_cast<std::size_t> (canvas.height));

    for (std::size_t y = 0; y < rows.size(); ++y)
        rows[y] = const_cast<png_bytep> (bytes.data() + y * stride);

    png_init_io (png, file.get());
    png_set_IHDR (png, info, static_cast<png_uint_32> (canvas.width), static_cast<png_uint_32> (canvas.height), 8,
                  withAlpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                  PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info (png, info);
    png_write_image (png, rows.data());
    png_write_end (png, nullptr);
    png_destroy_write_struct (&png, &info);
    return true;
}
} // namespace artgen
