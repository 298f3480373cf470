// SPDX-License-Identifier: AGPL-3.0-or-later
// Each vector stage beside the framework class (or scalar loop) it replaced, stereo, host
// block 512 at 48 kHz (1024 oversampled samples), in one run; the vector stages once per
// SIMD target, forced. Counters as in BenchCounters.h, per second of host audio.
#include "BenchCounters.h"
#include "plugin/engine/BandCompressors.h"
#include "plugin/engine/Crossover.h"
#include "plugin/engine/HalfBandOversampler.h"
#include "tests/plugin/engine/Saturation.h"
#include "plugin/engine/dsp/Dispatch.h"
#include "plugin/engine/dsp/Kernels.h"

#include <benchmark/benchmark.h>

#include <functional>

namespace
{
// Every stage is fed data at the oversampled rate (2 × 48000) in blocks of 1024. The counters are
// still set from hostBlock and hostRate, so rtf and ms_per_s count one 512-sample host block per
// iteration.
constexpr double hostRate = 48000.0;
constexpr int channels = 2;
constexpr int hostBlock = 512;
constexpr int oversampledBlock = 2 * hostBlock;

// The fixed seed makes every call with the same size return the same samples. This is why input,
// the band copies and the saturation buffers all start from identical noise.
juce::AudioBuffer<float> noiseBlock (int numSamples)
{
    juce::AudioBuffer<float> buffer (channels, numSamples);
    juce::Random random (1);
    kalvo::bench::fillNoise (buffer, random);
    return buffer;
}

/** One host block of noise up to twice the rate and down again, per iteration. */
template <typename UpAndDown>
void timeUpAndDown (benchmark::State& state, UpAndDown&& upAndDown)
{
    // The buffer is not refilled between iterations. Up and down sampling returns it to host size
    // in place, so each iteration works on the previous iteration's output.
    auto buffer = noiseBlock (hostBlock);
    juce::dsp::AudioBlock<float> block (buffer);

    for (auto _ : state)
    {
        upAndDown (block);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    kalvo::bench::setAudioCounters (state, hostBlock, hostRate);
}

void frameworkOversampler (benchmark::State& state)
{
    // A factor of 1 means one 2× stage with equiripple half-band FIR filters, maximum quality and
    // no integer-latency rounding.
    juce::dsp::Oversampling<float> oversampling (channels, 1, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, true, false);
    // initProcessing takes the largest host block it will see, here exactly the block that is
    // timed.
    oversampling.initProcessing (hostBlock);
    timeUpAndDown (state, [&] (juce::dsp::AudioBlock<float>& block)
                   {
                       oversampling.processSamplesUp (block);
                       oversampling.processSamplesDown (block);
                   });
}

void kernelOversampler (benchmark::State& state)
{
    kalvo::HalfBandOversampler oversampler;
    oversampler.prepare (channels, hostBlock);
    timeUpAndDown (state, [&] (juce::dsp::AudioBlock<float>& block)
                   {
                       oversampler.processUp (block);
                       oversampler.processDown (block);
                   });
}

// Three bands from four Linkwitz-Riley filters: low is a lowpass at lowMidHz, mid is a highpass at
// lowMidHz followed by a lowpass at midHighHz, and high is a highpass at midHighHz.
void frameworkCrossover (benchmark::State& state)
{
    using Filter = juce::dsp::LinkwitzRileyFilter<float>;
    using Type = juce::dsp::LinkwitzRileyFilterType;
    Filter lowLowpass, midHighpass, midLowpass, highHighpass;
    for (auto [filter, type, cutoff] : { std::tuple { &lowLowpass, Type::lowpass, kalvo::Crossover::lowMidHz },
                                         std::tuple { &midHighpass, Type::highpass, kalvo::Crossover::lowMidHz },
                                         std::tuple { &midLowpass, Type::lowpass, kalvo::Crossover::midHighHz },
                                         std::tuple { &highHighpass, Type::highpass, kalvo::Crossover::midHighHz } })
    {
        // Each filter is prepared at the oversampled rate and block size.
        filter->prepare ({ 2.0 * hostRate, oversampledBlock, channels });
        filter->setType (type);
        filter->setCutoffFrequency (cutoff);
    }

    const auto input = noiseBlock (oversampledBlock);
    auto low = input, mid = input, high = input;
    juce::dsp::AudioBlock<float> lowBlock (low), midBlock (mid), highBlock (high);
    using Context = juce::dsp::ProcessContextReplacing<float>;

    for (auto _ : state)
    {
        // The framework filters process in place, so each band is restored from input inside the
        // timed loop. The copying is therefore part of the measured cost.
        for (auto* band : { &low, &mid, &high })
            band->makeCopyOf (input, true);
        lowLowpass.process (Context (lowBlock));
        midHighpass.process (Context (midBlock));
        // The mid band passes through two filters in series, both on the same block.
        midLowpass.process (Context (midBlock));
        highHighpass.process (Context (highBlock));
        benchmark::DoNotOptimize (mid.getReadPointer (0));
    }

    kalvo::bench::setAudioCounters (state, hostBlock, hostRate);
}

void kernelCrossover (benchmark::State& state)
{
    kalvo::Crossover crossover;
    crossover.prepare (2.0 * hostRate);
    const auto input = noiseBlock (oversampledBlock);
    auto low = input, mid = input, high = input;

    for (auto _ : state)
    {
        // The kernel crossover reads input and writes all three bands in one call, so it needs no
        // copy step.
        crossover.process (input, low, mid, high, channels, oversampledBlock);
        benchmark::DoNotOptimize (mid.getReadPointer (0));
    }

    kalvo::bench::setAudioCounters (state, hostBlock, hostRate);
}

/** "Perc" at full amount: the lowest thresholds, so most samples are compressed. */
const auto compressorVoicing = kalvo::voicing::voicingFor (1, 1.0f);

void frameworkCompressors (benchmark::State& state)
{
    std::array<juce::dsp::Compressor<float>, 3> compressors;
    // Each of the three compressors gets the threshold, ratio, attack and release of its own band
    // in the shared voicing.
    for (auto [compressor, settings] : { std::pair { &compressors[0], compressorVoicing.low },
                                         std::pair { &compressors[1], compressorVoicing.mid },
                                         std::pair { &compressors[2], compressorVoicing.high } })
    {
        compressor->prepare ({ 2.0 * hostRate, oversampledBlock, channels });
        compressor->setThreshold (settings.thresholdDb);
        compressor->setRatio (settings.ratio);
        compressor->setAttack (settings.attackMs);
        compressor->setRelease (settings.releaseMs);
    }

    const auto input = noiseBlock (oversampledBlock);
    std::array<juce::AudioBuffer<float>, 3> bands { input, input, input };

    for (auto _ : state)
    {
        for (size_t band = 0; band < bands.size(); ++band)
        {
            // Like the filters, each compressor works in place, so its band is refilled from input
            // and the copy is timed.
            bands[band].makeCopyOf (input, true);
            juce::dsp::AudioBlock<float> block (bands[band]);
            compressors[band].process (juce::dsp::ProcessContextReplacing<float> (block));
        }
        benchmark::DoNotOptimize (bands[1].getReadPointer (0));
    }

    kalvo::bench::setAudioCounters (state, hostBlock, hostRate);
}

void kernelCompressors (benchmark::State& state)
{
    kalvo::BandCompressors compressors;
    // prepare comes before configure, which then applies the same voicing the framework
    // compressors use.
    compressors.prepare (2.0 * hostRate, oversampledBlock);
    compressors.configure (compressorVoicing);
    const auto input = noiseBlock (oversampledBlock);
    std::array<juce::AudioBuffer<float>, 3> bands { input, input, input };

    for (auto _ : state)
    {
        for (auto& band : bands)
            band.makeCopyOf (input, true);
        compressors.process (bands[0], bands[1], bands[2], channels, oversampledBlock);
        benchmark::DoNotOptimize (bands[1].getReadPointer (0));
    }

    kalvo::bench::setAudioCounters (state, hostBlock, hostRate);
}

// Both saturation runs take the same inputs. The three per-sample control arrays hold one constant
// each across the whole block.
struct SaturationInput
{
    juce::AudioBuffer<float> bands = noiseBlock (oversampledBlock);
    juce::AudioBuffer<float> mix = noiseBlock (oversampledBlock);
    std::vector<float> outer = std::vector<float> (oversampledBlock, 3.5f);
    std::vector<float> middle = std::vector<float> (oversampledBlock, 1.5f);
    std::vector<float> wet = std::vector<float> (oversampledBlock, 0.7f);
};

// Calls the scalar function once per sample, passing half and quarter copies of the band sample as
// its second and third inputs. The mix is read and then overwritten, so each iteration mixes into
// the previous iteration's result.
void scalarSaturation (benchmark::State& state)
{
    SaturationInput in;

    for (auto _ : state)
    {
        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* band = in.bands.getReadPointer (ch);
            auto* mix = in.mix.getWritePointer (ch);
            for (size_t i = 0; i < oversampledBlock; ++i)
                mix[i] = kalvo::saturateAndMixSample (band[i], band[i] * 0.5f, band[i] * 0.25f, mix[i], in.outer[i], in.middle[i], in.wet[i]);
        }
        benchmark::DoNotOptimize (in.mix.getReadPointer (0));
    }

    kalvo::bench::setAudioCounters (state, hostBlock, hostRate);
}

void kernelSaturation (benchmark::State& state)
{
    SaturationInput in;
    // 1 - ch only names a valid channel while channels is 2: channel 0 reads half's channel 1, and
    // channel 1 reads half's channel 0.
    const auto half = noiseBlock (oversampledBlock);

    for (auto _ : state)
    {
        for (int ch = 0; ch < channels; ++ch)
            kalvo::dsp::saturateAndMix (in.bands.getReadPointer (ch), half.getReadPointer (ch), half.getReadPointer (1 - ch), in.mix.getWritePointer (ch),
                                        in.outer.data(), in.middle.data(), in.wet.data(), oversampledBlock);
        benchmark::DoNotOptimize (in.mix.getReadPointer (0));
    }

    kalvo::bench::setAudioCounters (state, hostBlock, hostRate);
}

void registerAll()
{
    // Each stage pairs a name with its framework or scalar function and its kernel function.
    const std::array<std::tuple<std::string, void (*) (benchmark::State&), void (*) (benchmark::State&)>, 4> stages { {
        { "oversampler", frameworkOversampler, kernelOversampler },
        { "crossover", frameworkCrossover, kernelCrossover },
        { "compressors", frameworkCompressors, kernelCompressors },
        { "saturation", scalarSaturation, kernelSaturation },
    } };

    for (const auto& [name, framework, kernel] : stages)
    {
        // Gives names such as "stage/crossover/framework", plus one
        // "stage/crossover/kernel/<target name>" for each target this machine can dispatch to.
        benchmark::RegisterBenchmark (("stage/" + name + "/framework").c_str(), framework);

        for (const auto target : kalvo::dsp::availableTargets())
            benchmark::RegisterBenchmark (("stage/" + name + "/kernel/" + kalvo::dsp::targetName (target)).c_str(),
                                          [target, run = kernel] (benchmark::State& state)
                                          {
                                              // The target is forced only around the run: set
                                              // before it and set to 0 after it.
                                              kalvo::dsp::forceTarget (target);
                                              run (state);
                                              kalvo::dsp::forceTarget (0);
                                          });
    }
}

// The comma expression runs registerAll during static initialisation, before main calls
// RunSpecifiedBenchmarks, and stores 0.
const int registered = (registerAll(), 0);
} // namespace
