// SPDX-License-Identifier: AGPL-3.0-or-later
#include "lookandfeel/KalvoLookAndFeel.h"

#include <array>
#include <cmath>
#include <memory>

namespace kalvo
{
namespace
{
constexpr float lanczosLobes = 3.0f;
constexpr float kernelPi = 3.1415927f;
constexpr float kernelCentreTolerance = 1.0e-5f;
constexpr float minimumWeightSum = 1.0e-6f;
constexpr float minimumAlpha = 1.0e-5f;
constexpr int channels = 4; // red, green, blue, alpha: premultiplied floats, 0 to 1

float lanczos (float x)
{
    if (x < kernelCentreTolerance)
        return 1.0f;

    if (x >= lanczosLobes)
        return 0.0f;

    const auto px = kernelPi * x;
    return lanczosLobes * std::sin (px) * std::sin (px / lanczosLobes) / (px * px);
}

std::size_t toIndex (int i) { return static_cast<std::size_t> (i); }

/** v / 255 for every byte: the same floats as dividing, without a division per channel. */
const std::array<float, 256>& byteFractions()
{
    static const auto table = []
    {
        std::array<float, 256> t {};

        for (size_t v = 0; v < t.size(); ++v)
            t[v] = static_cast<float> (v) / 255.0f;

        return t;
    }();
    return table;
}

/** Reads one row as premultiplied float RGBA, from whatever format the image has. */
void readPremultipliedRow (const juce::Image::BitmapData& data, juce::Image::PixelFormat format, int y, float* dst)
{
    const auto& fraction = byteFractions();
    const auto* p = data.getLinePointer (y);

    auto store = [&] (int r, int g, int b, int a)
    {
        const auto alpha = fraction[toIndex (a)];
        dst[0] = fraction[toIndex (r)] * alpha;
        dst[1] = fraction[toIndex (g)] * alpha;
        dst[2] = fraction[toIndex (b)] * alpha;
        dst[3] = alpha;
        dst += channels;
    };

    for (int x = 0; x < data.width; ++x, p += data.pixelStride)
    {
        if (format == juce::Image::ARGB)
        {
            // Stored premultiplied: recover the 8-bit colour first.
            const auto& px = *reinterpret_cast<const juce::PixelARGB*> (p);
            const int a = px.getAlpha();

            if (a == 255)
                store (px.getRed(), px.getGreen(), px.getBlue(), a);
            else if (a == 0)
                store (0, 0, 0, 0);
            else
                store (std::min (255, px.getRed() * 255 / a), std::min (255, px.getGreen() * 255 / a),
                       std::min (255, px.getBlue() * 255 / a), a);
        }
        else if (format == juce::Image::RGB)
        {
            const auto& px = *reinterpret_cast<const juce::PixelRGB*> (p);
            store (px.getRed(), px.getGreen(), px.getBlue(), 255);
        }
        else
        {
            store (*p, *p, *p, *p);
        }
    }
}

/** Sums the taps of one output into sum, all four channels together, in tap order. */
inline void accumulate (const float* weights, const float* px, int count, float* sum)
{
    for (int k = 0; k < count; ++k, px += channels)
        for (int c = 0; c < channels; ++c)
            sum[c] += weights[k] * px[c];
}

/** Horizontal pass of one row through the plan. Two outputs at a time share the loop over
    their common taps, which keeps two independent sums in flight; each output still adds its
    own taps in order, so the result is the plain loop's to the bit. */
void filterRow (const float* row, const KalvoLookAndFeel::Taps& taps, float* dst)
{
    const auto outWidth = taps.first.size();
    std::size_t x = 0;

    for (; x + 1 < outWidth; x += 2, dst += 2 * channels)
    {
        const auto* w0 = taps.weights.data() + taps.weightIndex[x];
        const auto* w1 = taps.weights.data() + taps.weightIndex[x + 1];
        const auto* p0 = row + toIndex (taps.first[x]) * channels;
        const auto* p1 = row + toIndex (taps.first[x + 1]) * channels;
        const auto n0 = taps.count[x], n1 = taps.count[x + 1];
        const auto common = std::max (0, std::min (n0, n1));
        float sum0[channels] = {}, sum1[channels] = {};

        for (int k = 0; k < common; ++k)
        {
            for (int c = 0; c < channels; ++c)
            {
                sum0[c] += w0[k] * p0[toIndex (k) * channels + toIndex (c)];
                sum1[c] += w1[k] * p1[toIndex (k) * channels + toIndex (c)];
            }
        }

        accumulate (w0 + common, p0 + toIndex (common) * channels, n0 - common, sum0);
        accumulate (w1 + common, p1 + toIndex (common) * channels, n1 - common, sum1);
        std::copy (sum0, sum0 + channels, dst);
        std::copy (sum1, sum1 + channels, dst + channels);
    }

    for (; x < outWidth; ++x, dst += channels)
    {
        float sum[channels] = {};
        accumulate (taps.weights.data() + taps.weightIndex[x], row + toIndex (taps.first[x]) * channels, taps.count[x], sum);
        std::copy (sum, sum + channels, dst);
    }
}

/** Vertical pass. Each output row accumulates whole intermediate rows in tap order: the same
    sums per pixel as walking down each column, but over contiguous memory. */
void filterColumns (const float* source, std::size_t rowLength, const KalvoLookAndFeel::Taps& taps, float* out)
{
    for (std::size_t y = 0; y < taps.first.size(); ++y)
    {
        auto* dst = out + y * rowLength;
        const auto* w = taps.weights.data() + taps.weightIndex[y];

        for (int k = 0; k < taps.count[y]; ++k)
        {
            const auto* src = source + toIndex (taps.first[y] + k) * rowLength;
            const auto weight = w[k];

            for (std::size_t i = 0; i < rowLength; ++i)
                dst[i] += weight * src[i];
        }
    }
}

juce::uint8 toByte (float v)
{
    if (v <= 0.0f)
        return 0;

    if (v >= 1.0f)
        return 255;

    return static_cast<juce::uint8> (juce::roundToInt (v * 255.0f));
}

juce::Image writeImage (const float* result, int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    const auto* src = result;

    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x, src += channels)
        {
            const auto alpha = juce::jlimit (0.0f, 1.0f, src[3]);
            const auto inv = alpha > minimumAlpha ? 1.0f / alpha : 0.0f;

            // Straight colour, clamped: this cuts the overshoot of the kernel's negative lobes.
            const auto a = toByte (alpha);
            auto r = toByte (juce::jlimit (0.0f, 1.0f, src[0] * inv));
            auto g = toByte (juce::jlimit (0.0f, 1.0f, src[1] * inv));
            auto b = toByte (juce::jlimit (0.0f, 1.0f, src[2] * inv));

            if (a == 0)
                r = g = b = 0;
            else if (a < 255)
            {
                r = static_cast<juce::uint8> ((r * a + 127) >> 8);
                g = static_cast<juce::uint8> ((g * a + 127) >> 8);
                b = static_cast<juce::uint8> ((b * a + 127) >> 8);
            }

            reinterpret_cast<juce::PixelARGB*> (data.getPixelPointer (x, y))->setARGB (a, r, g, b);
        }
    }

    return image;
}
} // namespace

KalvoLookAndFeel::Taps KalvoLookAndFeel::planTaps (int sourceLength, int destinationLength)
{
    // Outside the contract, but an empty plan is the only sound answer (no division by zero).
    if (sourceLength < 1 || destinationLength < 1)
        return {};

    const auto scale = static_cast<float> (sourceLength) / static_cast<float> (destinationLength);
    const auto stretch = std::max (scale, 1.0f);
    const auto radius = lanczosLobes * stretch;

    Taps taps;
    taps.first.resize (toIndex (destinationLength));
    taps.count.resize (toIndex (destinationLength));
    taps.weightIndex.resize (toIndex (destinationLength));

    for (int j = 0; j < destinationLength; ++j)
    {
        const auto centre = (static_cast<float> (j) + 0.5f) * scale - 0.5f;
        const auto first = std::max (0, static_cast<int> (std::floor (centre - radius)));
        const auto last = std::min (sourceLength - 1, static_cast<int> (std::ceil (centre + radius)));
        const auto start = taps.weights.size();

        taps.first[toIndex (j)] = first;
        taps.count[toIndex (j)] = last - first + 1;
        taps.weightIndex[toIndex (j)] = static_cast<int> (start);

        auto sum = 0.0f;

        for (int i = first; i <= last; ++i)
        {
            const auto weight = lanczos (std::abs ((static_cast<float> (i) - centre) / stretch));
            taps.weights.push_back (weight);
            sum += weight;
        }

        // Renormalising also restores the weight cut off at the borders, so edges keep their level.
        if (sum > minimumWeightSum)
            for (auto k = start; k < taps.weights.size(); ++k)
                taps.weights[k] /= sum;
    }

    return taps;
}

juce::Image KalvoLookAndFeel::resample (const juce::Image& source, int width, int height)
{
    // An empty target is outside the contract; a null image is the sound answer to it.
    if (source.isNull() || width < 1 || height < 1)
        return {};

    if (source.getWidth() == width && source.getHeight() == height)
        return source;

    const auto sourceWidth = source.getWidth(), sourceHeight = source.getHeight();
    const auto tapsX = planTaps (sourceWidth, width);
    const auto tapsY = planTaps (sourceHeight, height);
    const auto rowLength = toIndex (width) * channels;

    // The source is read and filtered a row at a time: the same values as converting the
    // whole image first, without a buffer of the full source size.
    const auto intermediate = std::make_unique_for_overwrite<float[]> (rowLength * toIndex (sourceHeight));
    {
        const juce::Image::BitmapData data (source, juce::Image::BitmapData::readOnly);
        const auto row = std::make_unique_for_overwrite<float[]> (toIndex (sourceWidth) * channels);

        for (int y = 0; y < sourceHeight; ++y)
        {
            readPremultipliedRow (data, source.getFormat(), y, row.get());
            filterRow (row.get(), tapsX, intermediate.get() + toIndex (y) * rowLength);
        }
    }

    // The vertical pass accumulates, so the result starts at zero.
    const auto result = std::make_unique<float[]> (rowLength * toIndex (height));
    filterColumns (intermediate.get(), rowLength, tapsY, result.get());

    return writeImage (result.get(), width, height);
}
} // namespace kalvo
