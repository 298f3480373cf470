// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/measure/Measurements.h"

#include "plugin/PluginProcessor.h"
#include "plugin/engine/BandCompressors.h"
#include "plugin/engine/Crossover.h"
#include "plugin/engine/HalfBandOversampler.h"
#include "plugin/engine/dsp/Dispatch.h"
#include "tools/measure/PlainChain.h"
#include "tools/render/OfflineRender.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kalvo::measure
{
namespace
{
constexpr double twoPi = juce::MathConstants<double>::twoPi;
// The block size given both to the offline renders and to the processor prepared in
// reportedLatency.
constexpr int hostBlockSize = 512;
// Scales the rate and block sizes of the engine parts that compressorGains drives directly.
constexpr int oversamplingFactor = 2;
/** Where the impulse sits in the raw output: later than the oversampler's pre-ringing. */
constexpr int impulseOffset = 1024;
/** Long enough for the 200 Hz crossover's ringing to die below float resolution. */
constexpr int impulseResponseLength = 1 << 16;
/** The tone spectrum: 16384 bins, 2.7 Hz apart at 44.1 kHz. */
constexpr int spectrumOrder = 14;
/** Harmonics followed, with where they fold: far beyond what the saturation leaves audible. */
constexpr int maxHarmonic = 40;
/** Levels are reported down to this, below anything float arithmetic leaves. */
constexpr double floorDb = -200.0;
/** Aliases this close to a harmonic (in bins) cannot be told apart from it and are left out. */
constexpr int blendBins = 4;
/** Bands quieter than this carry no usable gain measurement. */
constexpr double silentBandRms = 1.0e-4;

// Gains of zero or below, and anything under -200 dB, are clamped to floorDb; a gain of 0.5 gives
// -6.02 dB.
double toDb (double gain) { return gain > 0.0 ? juce::jmax (floorDb, 20.0 * std::log10 (gain)) : floorDb; }

// Rounds up, so the stretch never falls short: 0.4 s at 48 kHz is 19200 samples.
int samplesFor (double seconds, double sampleRate) { return static_cast<int> (std::ceil (seconds * sampleRate)); }

kalvo::offline::RenderSettings settingsFor (int mode, float amount, bool trimLatency)
{
    kalvo::offline::RenderSettings settings;
    settings.mode = mode;
    settings.amount = amount;
    settings.blockSize = hostBlockSize;
    // With trimLatency set, the output is lined up with the input; without it, the raw output
    // keeps the processor's delay.
    settings.trimLatency = trimLatency;
    return settings;
}

double rms (const float* samples, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
        sum += static_cast<double> (samples[i]) * static_cast<double> (samples[i]);
    // An empty stretch gives 0 rather than dividing by zero.
    return count > 0 ? std::sqrt (sum / count) : 0.0;
}

/** The amplitude of one frequency in a stretch: a Hann-windowed single-bin DFT. */
double amplitudeAt (const float* samples, int count, double hz, double sampleRate)
{
    // Correlates the stretch with a complex exponential at hz. Dividing by the window's sum and
    // doubling makes a sine of peak A read about A, whatever the length.
    std::complex<double> sum;
    double windowSum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        // A Hann window sampled at the centre of each sample, symmetric over the stretch, which
        // keeps other frequencies from leaking into the one measured.
        const auto window = 0.5 - 0.5 * std::cos (twoPi * (i + 0.5) / count);
        sum += window * static_cast<double> (samples[i]) * std::polar (1.0, -twoPi * hz * i / sampleRate);
        windowSum += window;
    }
    return 2.0 * std::abs (sum) / windowSum;
}

/** The mirror image of a bin about half the sample rate, after folding by the sample rate. */
int foldedBin (long long bin, int size)
{
    // With a size of 16384, bin 10404 wraps to 10404, which is above 8192, so it folds to 5980.
    // Bin 18207 wraps to 1823 and stays there.
    const auto wrapped = static_cast<int> (bin % size);
    return wrapped > size / 2 ? size - wrapped : wrapped;
}
} // namespace

juce::AudioBuffer<float> sine (double hz, double levelDb, double sampleRate, int samples)
{
    juce::AudioBuffer<float> buffer (1, samples);
    // The level is a peak level: -6 dB gives 0.501. The sine starts at phase zero.
    const auto peak = std::pow (10.0, levelDb / 20.0);
    for (int i = 0; i < samples; ++i)
        buffer.setSample (0, i, static_cast<float> (peak * std::sin (twoPi * hz * i / sampleRate)));
    return buffer;
}

juce::AudioBuffer<float> renderThroughProcessor (const juce::AudioBuffer<float>& input, double sampleRate, int mode, float amount)
{
    // A new renderer is made for each call.
    return kalvo::offline::OfflineRenderer (settingsFor (mode, amount, true)).render (input, sampleRate);
}

int reportedLatency (double sampleRate)
{
    HarloAudioProcessor processor;
    processor.setRateAndBufferSizeDetails (sampleRate, hostBlockSize);
    processor.prepareToPlay (sampleRate, hostBlockSize);
    // The latency is read only after the processor has been prepared at this rate and block size,
    // as a host would see it.
    return processor.getLatencySamples();
}

namespace
{
juce::AudioBuffer<float> rawImpulseResponse (double sampleRate)
{
    juce::AudioBuffer<float> impulse (1, impulseOffset + impulseResponseLength);
    impulse.clear();
    impulse.setSample (0, impulseOffset, 1.0f);
    // Mode 0 at AMOUNT 0 with no trimming, so the output keeps its delay and the impulse sits
    // impulseOffset samples later in it.
    return kalvo::offline::OfflineRenderer (settingsFor (0, 0.0f, false)).render (impulse, sampleRate);
}
} // namespace

int impulsePeakDelay (double sampleRate)
{
    const auto response = rawImpulseResponse (sampleRate);
    const auto* samples = response.getReadPointer (0);
    // The largest sample by absolute value; if several are equal, max_element returns the first.
    const auto peak = std::max_element (samples, samples + response.getNumSamples(),
                                        [] (float a, float b) { return std::abs (a) < std::abs (b); });
    // Subtracting the offset gives the delay after the impulse, which latency.csv sets beside the
    // reported latency.
    return static_cast<int> (peak - samples) - impulseOffset;
}

std::vector<CurvePoint> staticCurve (int mode, float amount, double hz, const std::vector<double>& inputLevelsDb, double sampleRate, Timing timing)
{
    // One renderer serves every level, and each level is a separate render of a new sine.
    kalvo::offline::OfflineRenderer renderer (settingsFor (mode, amount, true));
    const auto settle = samplesFor (timing.settleSeconds, sampleRate);
    const auto analysed = samplesFor (timing.analyseSeconds, sampleRate);
    std::vector<CurvePoint> curve;

    for (const auto level : inputLevelsDb)
    {
        const auto output = renderer.render (sine (hz, level, sampleRate, settle + analysed), sampleRate);
        // Multiplying the RMS by √2 gives the peak of a sine with that RMS: a -6 dBFS sine has an
        // RMS of 0.354, which reads back as 0.501.
        curve.push_back ({ level, toDb (std::sqrt (2.0) * rms (output.getReadPointer (0, settle), analysed)) });
    }
    return curve;
}

std::vector<std::complex<double>> zeroAmountResponse (const std::vector<double>& frequencies, double sampleRate)
{
    const auto response = rawImpulseResponse (sampleRate);
    // The index in the raw output that counts as time zero: the impulse position plus the reported
    // latency.
    const auto start = impulseOffset + reportedLatency (sampleRate);
    std::vector<std::complex<double>> result;

    for (const auto hz : frequencies)
    {
        // The sample at the reported latency is time zero, so a pure delay of exactly the
        // reported latency leaves no phase.
        const auto step = std::polar (1.0, -twoPi * hz / sampleRate);
        // The rotation starts at e^{+j2πf·start/fs} and is multiplied by step on each sample.
        // Sample i is thus weighted by e^{-j2πf(i−start)/fs}, without calling polar for each
        // sample.
        auto rotation = std::polar (1.0, twoPi * hz * start / sampleRate);
        std::complex<double> sum;
        for (int i = 0; i < response.getNumSamples(); ++i, rotation *= step)
            sum += static_cast<double> (response.getSample (0, i)) * rotation;
        result.push_back (sum);
    }
    return result;
}

double sineGainDb (int mode, float amount, double hz, double levelDb, double sampleRate, Timing timing)
{
    // At least ten periods analysed, so the lowest frequencies are measured too.
    const auto analysed = samplesFor (juce::jmax (timing.analyseSeconds, 10.0 / hz), sampleRate);
    const auto settle = samplesFor (timing.settleSeconds, sampleRate);
    const auto output = renderThroughProcessor (sine (hz, levelDb, sampleRate, settle + analysed), sampleRate, mode, amount);
    // The output amplitude in dB minus the input's peak level: an amplitude of 0.25 from a -6 dB
    // input gives -12.04 + 6 = -6.04 dB.
    return toDb (amplitudeAt (output.getReadPointer (0, settle), analysed, hz, sampleRate)) - levelDb;
}

std::vector<double> logSpaced (double lowest, double highest, int pointsPerOctave)
{
    // The octave span is rounded up to whole steps. From 10 Hz to 22 kHz at 6 points per octave
    // this gives 67 steps, so 68 frequencies including both ends; highest must exceed lowest.
    const auto steps = static_cast<int> (std::ceil (std::log2 (highest / lowest) * pointsPerOctave));
    std::vector<double> frequencies;
    for (int i = 0; i <= steps; ++i)
        frequencies.push_back (lowest * std::pow (highest / lowest, static_cast<double> (i) / steps));
    return frequencies;
}

ToneSpectrum toneSpectrum (Oversampling oversampling, double hz, double levelDb, double sampleRate, int mode, float amount, double settleSeconds)
{
    constexpr int size = 1 << spectrumOrder;
    ToneSpectrum spectrum;
    // At 44.1 kHz each bin is about 2.69 Hz wide.
    spectrum.binHz = sampleRate / size;

    // An odd bin shares no factor with the power-of-two size, so no harmonic folds onto another.
    const auto toneBin = static_cast<int> (std::round (hz / spectrum.binHz)) | 1;
    // 13 kHz rounds to bin 4830, and the |1 makes it 4831, about 13003.4 Hz.
    spectrum.toneHz = toneBin * spectrum.binHz;

    const auto settle = samplesFor (settleSeconds, sampleRate);
    auto signal = sine (spectrum.toneHz, levelDb, sampleRate, settle + size);
    // The 2x chain is the whole processor with latency trimmed. The 1x chain processes the signal
    // in place at the host rate, and its delay does not matter because only magnitudes are read.
    if (oversampling == Oversampling::twoTimes)
        signal = renderThroughProcessor (signal, sampleRate, mode, amount);
    else
        PlainChain (sampleRate, mode, amount).process (signal);

    // A steady tone on a bin repeats exactly within the analysed stretch: no window needed,
    // and every component lands on its own bin without leaking.
    std::vector<float> transform (2 * size, 0.0f);
    // The analysed stretch starts after settling. The second half of the vector stays zero, since
    // the JUCE transform needs twice size floats.
    std::copy_n (signal.getReadPointer (0, settle), size, transform.begin());
    // With negative frequencies ignored, the magnitudes of bins 0 to size/2 land at the start of
    // the vector. They are unscaled, but dividing by the fundamental cancels the scale.
    juce::dsp::FFT (spectrumOrder).performFrequencyOnlyForwardTransform (transform.data(), true);

    const auto fundamental = static_cast<double> (transform[static_cast<size_t> (toneBin)]);
    // Each bin's level is expressed relative to the fundamental, which reads 0 dBc; there are 8193
    // bins from DC to half the rate.
    for (int bin = 0; bin <= size / 2; ++bin)
        spectrum.levelsDbc.push_back (toDb (static_cast<double> (transform[static_cast<size_t> (bin)]) / fundamental));

    std::vector<int> harmonicBins;
    // Harmonics that lie in band: for bin 2601 (about 7 kHz) these are 2601, 5202 and 7803, and
    // for bin 4831 only 4831 itself.
    for (long long harmonic = 1; harmonic * toneBin < size / 2; ++harmonic)
        harmonicBins.push_back (static_cast<int> (harmonic * toneBin));

    // If every alias is left out, the result stays at floorDb.
    spectrum.largestAliasDbc = floorDb;
    for (int harmonic = 1; harmonic <= maxHarmonic; ++harmonic)
    {
        const auto bin = foldedBin (static_cast<long long> (harmonic) * toneBin, size);
        // A harmonic whose bin lies beyond size/2 is above half the sample rate and is heard at
        // its folded bin.
        const auto aliased = static_cast<long long> (harmonic) * toneBin > size / 2;
        const auto nearHarmonic = std::any_of (harmonicBins.begin(), harmonicBins.end(),
                                               [bin] (int other) { return std::abs (bin - other) <= blendBins; });
        // An alias within blendBins of an in-band harmonic or of DC is skipped, because its level
        // could not be told apart. In-band harmonics are always kept.
        if (aliased && (nearHarmonic || bin <= blendBins))
            continue;

        const auto level = spectrum.levelsDbc[static_cast<size_t> (bin)];
        // heardAtHz is the folded bin's frequency; for harmonics in band it equals hz.
        spectrum.components.push_back ({ harmonic, harmonic * spectrum.toneHz, bin * spectrum.binHz, level, aliased });
        if (aliased)
            spectrum.largestAliasDbc = juce::jmax (spectrum.largestAliasDbc, level);
    }
    return spectrum;
}

BandGains compressorGains (const juce::AudioBuffer<float>& input, double sampleRate, int mode, float amount, double stepSeconds)
{
    // The crossover and compressors run at twice the input rate, as they do inside the plug-in.
    const auto rate = sampleRate * oversamplingFactor;
    const auto channels = 1;
    dsp::chooseTarget();

    HalfBandOversampler oversampler;
    oversampler.prepare (channels, hostBlockSize);
    Crossover crossover;
    crossover.prepare (rate);
    BandCompressors compressors;
    // The compressors get a block size of twice the host block, since each host block becomes
    // twice as many samples after upsampling.
    compressors.prepare (rate, hostBlockSize * oversamplingFactor);
    compressors.configure (voicing::voicingFor (mode, amount));

    const auto oversampledLength = input.getNumSamples() * oversamplingFactor;
    // Each band's signal over the whole oversampled length, before and after compression, so that
    // both can be windowed alike afterwards.
    std::array<juce::AudioBuffer<float>, 3> before, after;
    for (auto* bands : { &before, &after })
        for (auto& band : *bands)
            band.setSize (channels, oversampledLength);

    juce::AudioBuffer<float> block (channels, hostBlockSize);
    for (int start = 0; start < input.getNumSamples(); start += hostBlockSize)
    {
        // The last block may be short; only its first length samples are used from here on.
        const auto length = juce::jmin (hostBlockSize, input.getNumSamples() - start);
        block.copyFrom (0, 0, input, 0, start, length);
        // Only the valid part of the block is upsampled. Leftover samples from the previous block
        // never reach the oversampler.
        oversampler.processUp (juce::dsp::AudioBlock<float> (block).getSubBlock (0, static_cast<size_t> (length)));

        const auto oversampledStart = start * oversamplingFactor;
        const auto count = length * oversamplingFactor;
        juce::AudioBuffer<float> low (channels, count), mid (channels, count), high (channels, count);
        crossover.process (oversampler.upsampled(), low, mid, high, channels, count);
        for (size_t b = 0; b < 3; ++b)
            before[b].copyFrom (0, oversampledStart, std::array { &low, &mid, &high }[b]->getReadPointer (0), count);

        compressors.process (low, mid, high, channels, count);
        for (size_t b = 0; b < 3; ++b)
            after[b].copyFrom (0, oversampledStart, std::array { &low, &mid, &high }[b]->getReadPointer (0), count);
    }

    BandGains gains;
    // The step is measured in oversampled samples and is at least one: 1 ms at a 48 kHz input
    // would give 96.
    const auto step = juce::jmax (1, static_cast<int> (std::round (stepSeconds * rate)));
    // Only full steps are measured, and a trailing partial step is dropped.
    for (int start = 0; start + step <= oversampledLength; start += step)
        for (size_t b = 0; b < 3; ++b)
        {
            const auto in = rms (before[b].getReadPointer (0, start), step);
            const auto out = rms (after[b].getReadPointer (0, start), step);
            auto* series = std::array { &gains.low, &gains.mid, &gains.high }[b];
            // The ratio of the RMS after compression to the RMS before, in dB. A band whose RMS
            // before compression is 1e-4 or less gives NaN, which the Csv writes as an empty cell.
            series->push_back (in > silentBandRms ? toDb (out / in) : std::numeric_limits<double>::quiet_NaN());
        }
    return gains;
}
} // namespace kalvo::measure
