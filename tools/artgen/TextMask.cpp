// SPDX-License-Identifier: AGPL-3.0-or-later
#include "TextMask.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace artgen
{
namespace
{
// Holds the FreeType library and one face. face stays null if either the library or the face fails
// to load, and that is the only failure the caller checks. The destructor releases the face before
// the library, and copying is deleted so that nothing is released twice.
struct FreeType
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    explicit FreeType (const std::string& path)
    {
        if (FT_Init_FreeType (&library) == 0 && FT_New_Face (library, path.c_str(), 0, &face) != 0)
            face = nullptr;
    }

    ~FreeType()
    {
        if (face != nullptr)
            FT_Done_Face (face);

        if (library != nullptr)
            FT_Done_FreeType (library);
    }

    FreeType (const FreeType&) = delete;
    FreeType& operator= (const FreeType&) = delete;
};

// FreeType glyph metrics and advances count 1/64 pixel steps.
constexpr float fixed26 = 64.0f; // FreeType's 26.6 fixed point
} // namespace

std::optional<Grid> textCoverage (const std::string& fontPath, const std::string& text, Vec2 centre,
                                  float capHeight, float tracking, int oversampling, int margin)
{
    FreeType ft (fontPath);

    if (ft.face == nullptr)
        return std::nullopt;

    const auto scale = static_cast<float> (oversampling);

    // Size the face so that a capital H is capHeight pixels tall.
    FT_Set_Pixel_Sizes (ft.face, 0, 1000);

    if (FT_Load_Char (ft.face, 'H', FT_LOAD_DEFAULT) != 0)
        return std::nullopt;

    // The H is measured at 1000 pixels and then scaled. For an H 700 pixels tall at that size,
    // capHeight 10 with oversampling 4 gives 1000 * 40 / 700, which rounds to 57.
    const auto hHeight = static_cast<float> (ft.face->glyph->metrics.height) / fixed26;
    const auto pixelSize = static_cast<FT_UInt> (std::lround (1000.0f * capHeight * scale / hHeight));
    FT_Set_Pixel_Sizes (ft.face, 0, pixelSize);

    struct Placed
    {
        int left, top, width, rows;
        std::vector<unsigned char> coverage;
    };

    std::vector<Placed> glyphs;
    auto penX = 0.0f;
    // The bounds start at opposite extremes so that the first placed glyph sets all four.
    int minX = 1 << 30, maxX = -(1 << 30), minY = 1 << 30, maxY = -(1 << 30);

    for (const auto ch : text)
    {
        // Each byte of the text is looked up as its own code from 0 to 255; a glyph that fails to
        // load is skipped without moving the pen.
        if (FT_Load_Char (ft.face, static_cast<FT_ULong> (static_cast<unsigned char> (ch)), FT_LOAD_RENDER) != 0)
            continue;

        const auto* slot = ft.face->glyph;
        const auto& bmp = slot->bitmap;
        // Positions are relative to the pen on the baseline at y 0, with y growing downwards, so a
        // glyph's top row is minus bitmap_top.
        Placed g { static_cast<int> (std::lround (penX)) + slot->bitmap_left, -slot->bitmap_top,
                   static_cast<int> (bmp.width), static_cast<int> (bmp.rows), {} };

        // Rows are copied tightly by width so that each glyph can be indexed as r * width + c
        // later.
        for (unsigned r = 0; r < bmp.rows; ++r)
            for (unsigned c = 0; c < bmp.width; ++c)
                g.coverage.push_back (bmp.buffer[static_cast<int> (r) * bmp.pitch + static_cast<int> (c)]);

        minX = std::min (minX, g.left);
        maxX = std::max (maxX, g.left + g.width);
        minY = std::min (minY, g.top);
        maxY = std::max (maxY, g.top + g.rows);
        // Tracking is given in output pixels, so it is multiplied by the oversampling to match the
        // grid's units.
        penX += static_cast<float> (slot->advance.x) / fixed26 + tracking * scale;
        glyphs.push_back (std::move (g));
    }

    if (glyphs.empty())
        return std::nullopt;

    // A margin in output pixels becomes margin * oversampling grid points on every side.
    const auto pad = margin * oversampling;
    const auto cols = maxX - minX + 2 * pad, rows = maxY - minY + 2 * pad;
    const auto step = 1.0f / scale;
    // The origin is chosen so that the grid's middle lands on centre: for example, 9 columns at
    // step 0.25 start 1 pixel left of centre.
    Grid grid (centre.x - 0.5f * static_cast<float> (cols - 1) * step, centre.y - 0.5f * static_cast<float> (rows - 1) * step,
               step, cols, rows);
    // Zeroing is required because glyph coverage is added into the grid.
    grid.fill ([] (float, float) { return 0.0f; });

    for (const auto& g : glyphs)
        for (int r = 0; r < g.rows; ++r)
            for (int c = 0; c < g.width; ++c)
                grid.at (g.left - minX + pad + c, g.top - minY + pad + r) +=
                    static_cast<float> (g.coverage[static_cast<std::size_t> (r * g.width + c)]) / 255.0f;

    return grid;
}
} // namespace artgen
