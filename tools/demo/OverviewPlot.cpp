// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/demo/OverviewPlot.h"

#include <juce_dsp/juce_dsp.h>

namespace kalvo::demo
{
namespace
{
// Widths and heights of the layout are in image pixels; the image width adds these columns and
// four gaps.
constexpr int labelWidth = 170;
constexpr int waveWidth = 900;
constexpr int spectrumWidth = 520;
constexpr int rowHeight = 96;
constexpr int gap = 10;
constexpr int headerHeight = 34;
constexpr int levelAxisWidth = 60;
constexpr int frequencyAxisHeight = 44; // also holds the time axis under the waveforms
constexpr int footerHeight = 24;
// drawTimeAxis doubles its step in seconds until it needs no more than this many intervals.
constexpr int maxTimeTicks = 12;
constexpr float axisFontHeight = 12.0f;
// The FFT is 4096 samples long; at 48 kHz each bin spans about 11.7 Hz.
constexpr int fftOrder = 12;
// The bottom of every spectrum panel, and the level below which a bin is clamped.
constexpr float floorDb = -100.0f;
constexpr double lowestHz = 20.0, highestHz = 20000.0;

// Colours are given as ARGB with full opacity.
const juce::Colour background { 0xff16181c };
const juce::Colour panel { 0xff202329 };
const juce::Colour grid { 0xff343840 };
const juce::Colour text { 0xffd8dce3 };
const juce::Colour inputColour { 0xff8a9099 };
const juce::Colour outputColour { 0xffe0a63c };

/** Where a frequency lies across a spectrum area: log scale from lowestHz to highestHz. */
float xForHz (double hz, juce::Rectangle<float> area)
{
    // The position is the log of the frequency over the log range; 1 kHz lands at log 50 / log
    // 1000, about 57% of the way across.
    return area.getX() + area.getWidth() * static_cast<float> (std::log (hz / lowestHz) / std::log (highestHz / lowestHz));
}

/** Average magnitude spectrum in dB, one value per FFT bin. */
std::vector<float> averageSpectrum (const juce::AudioBuffer<float>& audio)
{
    constexpr int size = 1 << fftOrder;
    juce::dsp::FFT fft (fftOrder);
    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, false);
    // frame has room for twice the FFT size, which JUCE's frequency-only transform needs as
    // working space; sum holds bins 0 to size / 2.
    std::vector<float> frame (2 * size), sum (size / 2 + 1, 0.0f);
    int frames = 0;

    // Frames advance by half their length. Audio shorter than one frame gives zero frames, and
    // every bin then ends at the floor.
    for (int start = 0; start + size <= audio.getNumSamples(); start += size / 2, ++frames)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
        // The channels are summed and then divided by the channel count, giving a mono mix of each
        // frame.
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            juce::FloatVectorOperations::add (frame.data(), audio.getReadPointer (ch, start), size);
        juce::FloatVectorOperations::multiply (frame.data(), 1.0f / static_cast<float> (audio.getNumChannels()), size);
        window.multiplyWithWindowingTable (frame.data(), size);
        fft.performFrequencyOnlyForwardTransform (frame.data());
        for (size_t bin = 0; bin < sum.size(); ++bin)
            sum[bin] += frame[bin];
    }

    for (auto& value : sum)
        value = juce::Decibels::gainToDecibels (value / static_cast<float> (juce::jmax (frames, 1)) / (size / 4.0f), floorDb);
    return sum;
}

juce::Path spectrumPath (const std::vector<float>& spectrum, double sampleRate, juce::Rectangle<float> area)
{
    juce::Path path;
    bool started = false;
    // At 48 kHz this is 48000 / 4096, about 11.7 Hz per bin.
    const auto binHz = sampleRate / static_cast<double> (1 << fftOrder);

    // Bin 0 (DC) has no place on a log axis. At 48 kHz, bin 1 at 11.7 Hz also falls below 20 Hz,
    // so the path starts at bin 2.
    for (size_t bin = 1; bin < spectrum.size(); ++bin)
    {
        const auto hz = static_cast<double> (bin) * binHz;
        if (hz < lowestHz || hz > highestHz)
            continue;

        const auto x = xForHz (hz, area);
        // The floor maps to the panel's bottom and 0 dB to its top; louder bins go above the
        // panel.
        const auto y = juce::jmap (spectrum[bin], floorDb, 0.0f, area.getBottom(), area.getY());
        if (started)
            path.lineTo (x, y);
        else
            path.startNewSubPath (x, y);

        started = true;
    }

    return path;
}

/** Samples drawn in one pixel's column of a waveform panel. */
int samplesPerPixel (int samples, juce::Rectangle<float> area)
{
    // Integer division, kept at least 1 so that audio shorter than the width still advances one
    // sample per column; 90000 samples over 900 pixels give 100.
    return juce::jmax (1, samples / static_cast<int> (area.getWidth()));
}

void drawWaveform (juce::Graphics& g, const juce::AudioBuffer<float>& audio, juce::Rectangle<float> area, juce::Colour colour)
{
    g.setColour (colour);
    const auto perPixel = samplesPerPixel (audio.getNumSamples(), area);

    for (int x = 0; x < static_cast<int> (area.getWidth()); ++x)
    {
        // Starting both bounds at 0 makes each column's line include the centre line.
        auto low = 0.0f, high = 0.0f;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            // Clamping start and the count keeps the reads inside the buffer when columns run past
            // the audio's end.
            const auto start = juce::jmin (x * perPixel, audio.getNumSamples() - 1);
            const auto range = juce::FloatVectorOperations::findMinAndMax (audio.getReadPointer (ch, start),
                                                                            juce::jmin (perPixel, audio.getNumSamples() - start));
            low = juce::jmin (low, range.getStart());
            high = juce::jmax (high, range.getEnd());
        }
        const auto centre = area.getCentreY(), half = area.getHeight() / 2.0f;
        // Peaks are clipped to ±1 of the half height, and the extra pixel makes a silent column
        // still draw a one-pixel line.
        g.drawVerticalLine (static_cast<int> (area.getX()) + x, centre - juce::jmin (high, 1.0f) * half, centre - juce::jmax (low, -1.0f) * half + 1.0f);
    }
}
/** Levels beside a spectrum panel: its top, its centre line and its bottom. */
void drawLevelAxis (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (text);
    g.setFont (juce::FontOptions (axisFontHeight));
    // The labels read 0, -50 and -100 dB.
    for (const auto db : { 0.0f, floorDb / 2.0f, floorDb })
    {
        const auto y = juce::jmap (db, floorDb, 0.0f, area.getBottom(), area.getY());
        g.drawHorizontalLine (static_cast<int> (y), area.getRight(), area.getRight() + 4.0f);
        // The top and bottom labels stay inside their panel's height, clear of the next row.
        const auto top = juce::jlimit (area.getY(), area.getBottom() - axisFontHeight, y - axisFontHeight / 2.0f);
        g.drawText (juce::String (juce::roundToInt (db)) + " dB", juce::Rectangle<float> (area.getRight() + 6.0f, top, levelAxisWidth - 6.0f, axisFontHeight),
                    juce::Justification::centredLeft);
    }
}

/** Seconds under the last waveform panel, which all panels share: whole seconds, doubling
    the step until the ticks fit. */
void drawTimeAxis (juce::Graphics& g, juce::Rectangle<float> area, int samples, double sampleRate)
{
    g.setColour (text);
    g.setFont (juce::FontOptions (axisFontHeight));
    // Using the same samplesPerPixel as drawWaveform keeps the ticks aligned with the drawn
    // samples: 457 samples per pixel at 48 kHz give about 105 pixels per second.
    const auto pixelsPerSecond = static_cast<float> (sampleRate) / static_cast<float> (samplesPerPixel (samples, area));
    const auto seconds = static_cast<double> (samples) / sampleRate;
    auto step = 1;
    // A clip of 30 s gives step 4, because 30 / 2 = 15 is still above 12 and 30 / 4 = 7.5 is not.
    while (seconds / step > maxTimeTicks)
        step *= 2;

    // Ticks stop at the last whole second that does not pass the audio's length.
    for (auto second = 0; second <= seconds; second += step)
    {
        const auto x = area.getX() + pixelsPerSecond * static_cast<float> (second);
        g.drawVerticalLine (static_cast<int> (x), area.getBottom(), area.getBottom() + 4.0f);
        g.drawText (juce::String (second) + " s", juce::Rectangle<float> (x - 30.0f, area.getBottom() + 4.0f, 60.0f, 16.0f), juce::Justification::centred);
    }
    g.drawText ("time", juce::Rectangle<float> (area.getX(), area.getBottom() + 22.0f, area.getWidth(), 16.0f), juce::Justification::centred);
}

/** Frequencies under the last spectrum panel, which all panels share. */
void drawFrequencyAxis (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (text);
    g.setFont (juce::FontOptions (axisFontHeight));
    // Five fixed frequencies are labelled, from 20 Hz to 20 kHz.
    for (const auto& [hz, label] : { std::pair { lowestHz, "20 Hz" }, std::pair { 100.0, "100 Hz" }, std::pair { 1000.0, "1 kHz" },
                                     std::pair { 10000.0, "10 kHz" }, std::pair { highestHz, "20 kHz" } })
    {
        const auto x = xForHz (hz, area);
        g.drawVerticalLine (static_cast<int> (x), area.getBottom(), area.getBottom() + 4.0f);
        g.drawText (label, juce::Rectangle<float> (x - 30.0f, area.getBottom() + 4.0f, 60.0f, 16.0f), juce::Justification::centred);
    }
    g.drawText ("frequency (log scale)", juce::Rectangle<float> (area.getX(), area.getBottom() + 22.0f, area.getWidth(), 16.0f),
                juce::Justification::centred);
}
} // namespace

juce::Image plotOverview (const std::vector<Track>& tracks, double sampleRate)
{
    // With the constants above, the image is 1690 pixels wide.
    const auto width = labelWidth + waveWidth + spectrumWidth + levelAxisWidth + 4 * gap;
    // Each track adds one row and one gap; the axis space and the footer are reserved below the
    // last row.
    const auto height = headerHeight + static_cast<int> (tracks.size()) * (rowHeight + gap) + frequencyAxisHeight + footerHeight + gap;
    // The image is created cleared, then filled with the background.
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    const auto waveX = static_cast<float> (labelWidth + 2 * gap);
    const auto spectrumX = waveX + static_cast<float> (waveWidth + gap);
    g.setColour (text);
    g.setFont (juce::FontOptions (15.0f, juce::Font::bold));
    g.drawText ("waveform (both channels, -1 to 1)", juce::Rectangle<float> (waveX, 8.0f, waveWidth, 20.0f), juce::Justification::left);
    g.drawText ("average spectrum, level against frequency (grey: input)", juce::Rectangle<float> (spectrumX, 8.0f, spectrumWidth, 20.0f),
                juce::Justification::left);

    // The input's spectrum is computed once and redrawn on every row as the reference. With no
    // tracks no rows are drawn, so the empty vector is never used.
    const auto inputSpectrum = tracks.empty() ? std::vector<float>() : averageSpectrum (tracks.front().audio);

    for (size_t row = 0; row < tracks.size(); ++row)
    {
        const auto y = static_cast<float> (headerHeight + static_cast<int> (row) * (rowHeight + gap));
        const auto waveArea = juce::Rectangle<float> (waveX, y, waveWidth, rowHeight);
        const auto spectrumArea = juce::Rectangle<float> (spectrumX, y, spectrumWidth, rowHeight);
        // The first row is the input and is drawn in grey; all later rows are outputs in orange.
        const auto colour = row == 0 ? inputColour : outputColour;

        g.setColour (text);
        g.setFont (juce::FontOptions (14.0f));
        g.drawText (tracks[row].name, juce::Rectangle<float> (static_cast<float> (gap), y, labelWidth, rowHeight), juce::Justification::centredLeft);

        for (const auto& area : { waveArea, spectrumArea })
        {
            g.setColour (panel);
            g.fillRect (area);
            g.setColour (grid);
            g.drawHorizontalLine (static_cast<int> (area.getCentreY()), area.getX(), area.getRight());
        }

        // The decade lines use the grid colour still set from the panel loop above.
        for (const auto hz : { 100.0, 1000.0, 10000.0 })
            g.drawVerticalLine (static_cast<int> (xForHz (hz, spectrumArea)), spectrumArea.getY(), spectrumArea.getBottom());

        drawLevelAxis (g, spectrumArea);

        // The inset keeps full-scale peaks two pixels clear of the panel's top and bottom.
        drawWaveform (g, tracks[row].audio, waveArea.reduced (0.0f, 2.0f), colour);

        g.setColour (inputColour.withAlpha (0.8f));
        // The grey input curve is drawn on every row, including the input's own; the orange curve
        // is added only from the second row on.
        g.strokePath (spectrumPath (inputSpectrum, sampleRate, spectrumArea), juce::PathStrokeType (1.0f));
        if (row > 0)
        {
            g.setColour (outputColour);
            g.strokePath (spectrumPath (averageSpectrum (tracks[row].audio), sampleRate, spectrumArea), juce::PathStrokeType (1.2f));
        }

        // The axes are drawn only under the last row, in the space reserved for them below it.
        if (row + 1 == tracks.size())
        {
            drawTimeAxis (g, waveArea, tracks[row].audio.getNumSamples(), sampleRate);
            drawFrequencyAxis (g, spectrumArea);
        }
    }

    g.setColour (text);
    g.setFont (juce::FontOptions (14.0f));
    // The footer is placed footerHeight plus half a gap above the image's bottom edge.
    g.drawText ("Look for: each row against the input's at the top. Fuller, flatter waveforms are compression and drive; "
                "where the orange spectrum rises above the grey one, KALVO adds level there.",
                juce::Rectangle<float> (static_cast<float> (gap), static_cast<float> (height - footerHeight - gap / 2), static_cast<float> (width - 2 * gap),
                                        static_cast<float> (footerHeight)),
                juce::Justification::centredLeft);

    return image;
}
} // namespace kalvo::demo
