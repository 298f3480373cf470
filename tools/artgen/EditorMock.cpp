/*
 * Builds a preview of the editor by drawing the generated images onto the background image at one
 * fixed knob amount, then writes it at full size and at two smaller sizes. compose copies the
 * background from the set and draws on it in order: the dial dots with their glows, the lens, a
 * ring of faint glow spots, the two rings, one pointer frame and the button plates. Each image
 * goes through place, which maps every destination pixel back into the source through the inverse
 * turn and blends a bilinear sample over it. shrink then averages the finished image down for the
 * two smaller files.
 */
#include "EditorMock.h"

#include "ArtGeometry.h"

namespace artgen
{
namespace
{
namespace g = geometry;

// This one value sets how many dots and glow spots are lit, the turn of the active ring and which
// pointer frame is shown.
constexpr float sampleAmount = 0.62f;   // knob position shown in the mock
constexpr std::size_t selectedButton = 4;
constexpr int dotCount = 41;
constexpr int glowSpotCount = 48;
constexpr float glowSpotOrbit = 78.0f, glowSpotRadius = 15.0f; // knob units
const auto glow = hexColour (0xffc460);

/** Bilinear premultiplied sample; outside the image transparent. */
Rgba sample (const Canvas& src, float x, float y, int top, int rows)
{
    // Pixel centres sit at half-integers, so flooring x - 0.5 finds the left neighbour: x = 3.2
    // gives fx = 2 and tx = 0.7, which weights column 2 by 0.3 and column 3 by 0.7.
    const auto fx = std::floor (x - 0.5f), fy = std::floor (y - 0.5f);
    const auto tx = x - 0.5f - fx, ty = y - 0.5f - fy;
    const auto ix = static_cast<int> (fx), iy = static_cast<int> (fy);
    Rgba sum;

    for (int dy = 0; dy < 2; ++dy)
    {
        for (int dx = 0; dx < 2; ++dx)
        {
            const auto sx = ix + dx, sy = iy + dy;

            // Taps outside the image width or outside the band of rows add nothing, so near an
            // edge the colour keeps its value while the alpha fades out.
            if (sx < 0 || sy < 0 || sx >= src.width || sy >= rows)
                continue;

            const auto w = (dx == 0 ? 1.0f - tx : tx) * (dy == 0 ? 1.0f - ty : ty);
            const auto& c = src.at (sx, top + sy);
            sum = { sum.r + c.r * c.a * w, sum.g + c.g * c.a * w, sum.b + c.b * c.a * w, sum.a + c.a * w };
        }
    }

    // The sums are alpha-weighted, so dividing by sum.a turns them back into straight colour. No
    // coverage at all gives transparent black.
    return sum.a > 0.0f ? Rgba { sum.r / sum.a, sum.g / sum.a, sum.b / sum.a, sum.a } : Rgba {};
}

/** Draws rows [top, top + rows) of src, scaled to 'size' and turned by 'degrees', centred on 'centre'. */
void place (Canvas& dst, const Canvas& src, int top, int rows, Vec2 centre, Vec2 size, float degrees = 0.0f)
{
    const auto angle = degrees * pi / 180.0f;
    const auto c = std::cos (angle), s = std::sin (angle);
    // Half the diagonal of the placed rectangle, plus 2 pixels of margin, holds it at any turn.
    // That lets the loops scan one square around the centre.
    const auto reach = 0.5f * length (size) + 2.0f;
    const auto scaleX = static_cast<float> (src.width) / size.x, scaleY = static_cast<float> (rows) / size.y;

    for (auto y = std::max (0, static_cast<int> (centre.y - reach)); y < std::min (dst.height, static_cast<int> (centre.y + reach)); ++y)
    {
        for (auto x = std::max (0, static_cast<int> (centre.x - reach)); x < std::min (dst.width, static_cast<int> (centre.x + reach)); ++x)
        {
            const auto dx = static_cast<float> (x) + 0.5f - centre.x, dy = static_cast<float> (y) + 0.5f - centre.y;
            // This turns the offset by minus the angle into the image's own frame. The sample call
            // below then shifts it by half the size and scales it into source pixels.
            const auto ux = c * dx + s * dy, uy = -s * dx + c * dy; // undo the turn
            const auto colour = sample (src, (ux + 0.5f * size.x) * scaleX, (uy + 0.5f * size.y) * scaleY, top, rows);

            if (colour.a > 0.0f)
                dst.at (x, y) = over (dst.at (x, y), colour);
        }
    }
}

void glowSpot (Canvas& dst, Vec2 centre, float radius, float strength)
{
    // The loops scan the bounding square and skip pixels off the canvas inside the loop. Alpha
    // falls off with the square of the distance: at half the radius it is strength * 0.25.
    for (auto y = static_cast<int> (centre.y - radius); y <= static_cast<int> (centre.y + radius); ++y)
    {
        for (auto x = static_cast<int> (centre.x - radius); x <= static_cast<int> (centre.x + radius); ++x)
        {
            const auto d = length (Vec2 { static_cast<float> (x) + 0.5f, static_cast<float> (y) + 0.5f } - centre) / radius;

            if (d < 1.0f && x >= 0 && y >= 0 && x < dst.width && y < dst.height)
                dst.at (x, y) = over (dst.at (x, y), withAlpha (glow, strength * (1.0f - d) * (1.0f - d)));
        }
    }
}

// The angle is in degrees clockwise from twelve o'clock, with y growing downwards: 0 lands
// directly above the centre and 90 to its right.
Vec2 onDial (Vec2 centre, float radius, float degrees)
{
    const auto a = degrees * pi / 180.0f;
    return { centre.x + radius * std::sin (a), centre.y - radius * std::cos (a) };
}

Canvas compose (const std::vector<ArtImage>& set)
{
    const auto unit = g::pixelsPerUnit;
    auto mock = imageNamed (set, "background.png");
    const auto& drop = imageNamed (set, "drop.png");
    // 40 * 0.62 = 24.8 floors to 24. The epsilon stops an exact product from flooring one too low
    // through float error. Because the test is j <= litDots, dots 0 to 24 are lit, which is 25 of
    // the 41.
    const auto litDots = static_cast<int> (std::floor (40.0f * sampleAmount + 0.0001f));

    for (int j = 0; j < dotCount; ++j)
    {
        // The dots are 6.5 degrees apart from -130, so j = 40 lands on +130 and the dots span 260
        // degrees.
        const auto p = onDial (g::dotCentre * unit, g::dotOrbit * unit, -130.0f + 6.5f * static_cast<float> (j));

        // A lit dot gets a wide, faint glow under the drop image and a small, bright glow over it.
        if (j <= litDots)
            glowSpot (mock, p, 6.0f * unit, 0.45f);

        place (mock, drop, 0, drop.height, p, { 2.0f * g::dotRadius * unit, 2.0f * g::dotRadius * unit });

        if (j <= litDots)
            glowSpot (mock, p, 0.56f * g::dotRadius * unit, 0.95f);
    }

    const auto knob = g::knobCentre * unit;
    const auto ringSide = g::ringSpan * unit, lensSide = g::lensSpan * unit;
    // With amount 0.62 this is 260 * 0.62 - 130 = 31.2 degrees.
    const auto angle = 260.0f * sampleAmount - 130.0f;
    place (mock, imageNamed (set, "lens.png"), 0, g::lensImageSize, knob, { lensSide, lensSide });

    // round (48 * 0.62) = round (29.76) gives 30 lit spots. Spot i sits at -130 + 260 * i / 47
    // degrees, so a full set would reach +130.
    const auto litSpots = static_cast<int> (std::round (static_cast<float> (glowSpotCount) * sampleAmount));

    for (int i = 0; i < litSpots; ++i)
        glowSpot (mock, onDial (knob, glowSpotOrbit * unit, -130.0f + 260.0f * static_cast<float> (i) / (glowSpotCount - 1)),
                  glowSpotRadius * unit, 0.1f);

    place (mock, imageNamed (set, "ring-bg.png"), 0, g::ringImageSize, knob, { ringSide, ringSide });
    // Only the active ring is turned; the background ring stays still.
    place (mock, imageNamed (set, "ring-active.png"), 0, g::ringImageSize, knob, { ringSide, ringSide }, angle);

    // The pointer as the knob draws it: the frame below the angle, turned the rest of the way
    // about the knob centre, which moves its centre along the orbit and turns it in place.
    const auto frame = std::clamp (static_cast<int> (std::floor ((angle + 130.0f) / 10.0f)), 0, g::pointerFrameCount - 1);
    // For 31.2 degrees the frame is floor (161.2 / 10) = 16 and the residual is 31.2 - 30 = 1.2
    // degrees. The frame is drawn turned by that residual.
    const auto residual = angle - (-130.0f + 10.0f * static_cast<float> (frame));
    const auto frameSide = static_cast<float> (g::pointerFrameSize);
    // The frame's band begins at row frame * pointerFrameSize. It is drawn at its native size,
    // centred on the point of the orbit at the full angle.
    place (mock, imageNamed (set, "ring-pointer.png"), frame * g::pointerFrameSize, g::pointerFrameSize,
           onDial (knob, g::pointerOrbit * unit, angle), { frameSide, frameSide }, residual);

    for (std::size_t i = 0; i < g::buttonPositions.size(); ++i)
    {
        const auto& plate = imageNamed (set, i == selectedButton ? "button-on.png" : "button-off.png");
        // The button positions are top-left corners in units, so half the size is added to find
        // the centre that place expects.
        place (mock, plate, 0, plate.height, (g::buttonPositions[i] + g::buttonSize * 0.5f) * unit, g::buttonSize * unit);
    }

    return mock;
}

/** Area-averaged downscale by sampling a 4 x 4 grid of bilinear points per output pixel. */
Canvas shrink (const Canvas& src, int width, int height)
{
    Canvas out (width, height);
    // These are source pixels per output pixel: 2 for the 1x file only if the source is 810 wide.
    const auto sx = static_cast<float> (src.width) / static_cast<float> (width);
    const auto sy = static_cast<float> (src.height) / static_cast<float> (height);

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            Rgba sum;

            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                {
                    // The 16 points are spread evenly inside the output pixel and mapped into the
                    // source. Each bilinear sample counts 1/16.
                    const auto c = sample (src, (static_cast<float> (x) + (static_cast<float> (i) + 0.5f) / 4.0f) * sx,
                                           (static_cast<float> (y) + (static_cast<float> (j) + 0.5f) / 4.0f) * sy, 0, src.height);
                    sum = { sum.r + c.r / 16.0f, sum.g + c.g / 16.0f, sum.b + c.b / 16.0f, sum.a + c.a / 16.0f };
                }

            // Alpha is forced to 1 because the mock files are written as RGB.
            out.at (x, y) = withAlpha (sum, 1.0f);
        }
    }

    return out;
}
} // namespace

bool writeEditorMocks (const std::vector<ArtImage>& set, const std::string& directory)
{
    // The image is composed once and shared by all three files. The && chain stops at the first
    // failed write, so the later files are then not written.
    const auto mock = compose (set);
    return writePng (directory + "/editor-mock.png", mock, false)
           && writePng (directory + "/editor-mock-1x.png", shrink (mock, 405, 540), false)
           && writePng (directory + "/editor-mock-2x.png", shrink (mock, 810, 1080), false);
}
} // namespace artgen
