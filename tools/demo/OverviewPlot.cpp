#include "tools/demo/OverviewPlot.h"

#include <juce_dsp/juce_dsp.h>

namespace kalvo::demo
{
namespace
{
constexpr int labelWidth = 170;
constexpr int waveWidth = 900;
constexpr int spectrumWidth = 520;
constexpr int rowHeight = 96;
constexpr int gap = 10;
constexpr int headerHeight = 34;
constexpr int fftOrder = 12;
constexpr float floorDb = -100.0f;
constexpr double lowestHz = 20.0, highestHz = 20000.0;

const juce::Colour background { 0xff16181c };
const juce::Colour panel { 0xff202329 };
const juce::Colour grid { 0xff343840 };
const juce::Colour text { 0xffd8dce3 };
const juce::Colour inputColour { 0xff8a9099 };
const juce::Colour outputColour { 0xffe0a63c };

/** Average magnitude spectrum in dB, one value per FFT bin. */
std::vector<float> averageSpectrum (const juce::AudioBuffer<float>& audio)
{
    constexpr int size = 1 << fftOrder;
    juce::dsp::FFT fft (fftOrder);
    juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann, false);
    std::vector<float> frame (2 * size), sum (size / 2 + 1, 0.0f);
    int frames = 0;

    for (int start = 0; start + size <= audio.getNumSamples(); start += size / 2, ++frames)
    {
        std::fill (frame.begin(), frame.end(), 0.0f);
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
    const auto binHz = sampleRate / static_cast<double> (1 << fftOrder);

    for (size_t bin = 1; bin < spectrum.size(); ++bin)
    {
        const auto hz = static_cast<double> (bin) * binHz;
        if (hz < lowestHz || hz > highestHz)
            continue;

        const auto x = area.getX() + area.getWidth() * static_cast<float> (std::log (hz / lowestHz) / std::log (highestHz / lowestHz));
        const auto y = juce::jmap (spectrum[bin], floorDb, 0.0f, area.getBottom(), area.getY());
        if (started)
            path.lineTo (x, y);
        else
            path.startNewSubPath (x, y);

        started = true;
    }

    return path;
}

void drawWaveform (juce::Graphics& g, const juce::AudioBuffer<float>& audio, juce::Rectangle<float> area, juce::Colour colour)
{
    g.setColour (colour);
    const auto samplesPerPixel = juce::jmax (1, audio.getNumSamples() / static_cast<int> (area.getWidth()));

    for (int x = 0; x < static_cast<int> (area.getWidth()); ++x)
    {
        auto low = 0.0f, high = 0.0f;
        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        {
            const auto start = juce::jmin (x * samplesPerPixel, audio.getNumSamples() - 1);
            const auto range = juce::FloatVectorOperations::findMinAndMax (audio.getReadPointer (ch, start),
                                                                            juce::jmin (samplesPerPixel, audio.getNumSamples() - start));
            low = juce::jmin (low, range.getStart());
            high = juce::jmax (high, range.getEnd());
        }
        const auto centre = area.getCentreY(), half = area.getHeight() / 2.0f;
        g.drawVerticalLine (static_cast<int> (area.getX()) + x, centre - juce::jmin (high, 1.0f) * half, centre - juce::jmax (low, -1.0f) * half + 1.0f);
    }
}
} // namespace

juce::Image plotOverview (const std::vector<Track>& tracks, double sampleRate)
{
    const auto width = labelWidth + waveWidth + spectrumWidth + 4 * gap;
    const auto height = headerHeight + static_cast<int> (tracks.size()) * (rowHeight + gap) + gap;
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (background);

    const auto waveX = static_cast<float> (labelWidth + 2 * gap);
    const auto spectrumX = waveX + static_cast<float> (waveWidth + gap);
    g.setColour (text);
    g.setFont (juce::FontOptions (15.0f, juce::Font::bold));
    g.drawText ("waveform (both channels, -1 to 1)", juce::Rectangle<float> (waveX, 8.0f, waveWidth, 20.0f), juce::Justification::left);
    g.drawText ("average spectrum, 20 Hz to 20 kHz, -100 to 0 dB (grey: input)", juce::Rectangle<float> (spectrumX, 8.0f, spectrumWidth, 20.0f),
                juce::Justification::left);

    const auto inputSpectrum = tracks.empty() ? std::vector<float>() : averageSpectrum (tracks.front().audio);

    for (size_t row = 0; row < tracks.size(); ++row)
    {
        const auto y = static_cast<float> (headerHeight + static_cast<int> (row) * (rowHeight + gap));
        const auto waveArea = juce::Rectangle<float> (waveX, y, waveWidth, rowHeight);
        const auto spectrumArea = juce::Rectangle<float> (spectrumX, y, spectrumWidth, rowHeight);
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

        for (const auto hz : { 100.0, 1000.0, 10000.0 })
            g.drawVerticalLine (static_cast<int> (spectrumArea.getX() + spectrumArea.getWidth() * static_cast<float> (std::log (hz / lowestHz) / std::log (highestHz / lowestHz))),
                                spectrumArea.getY(), spectrumArea.getBottom());

        drawWaveform (g, tracks[row].audio, waveArea.reduced (0.0f, 2.0f), colour);

        g.setColour (inputColour.withAlpha (0.8f));
        g.strokePath (spectrumPath (inputSpectrum, sampleRate, spectrumArea), juce::PathStrokeType (1.0f));
        if (row > 0)
        {
            g.setColour (outputColour);
            g.strokePath (spectrumPath (averageSpectrum (tracks[row].audio), sampleRate, spectrumArea), juce::PathStrokeType (1.2f));
        }
    }

    return image;
}
} // namespace kalvo::demo
