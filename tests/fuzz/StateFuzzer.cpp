// SPDX-License-Identifier: AGPL-3.0-or-later
// Arbitrary bytes as a saved state, as a host restoring a damaged, old or foreign project
// would hand them over. Whatever is accepted must leave a processor that saves the same
// bytes it restores and still makes finite sound.
#include "plugin/PluginProcessor.h"
#include "tests/fuzz/FuzzChecks.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 64;
constexpr int noiseBlocks = 4;

juce::MemoryBlock saveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void requireFiniteOutputFromNoise (juce::AudioProcessor& processor)
{
    processor.prepareToPlay (sampleRate, blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    juce::Random noise (1);

    for (int block = 0; block < noiseBlocks; ++block)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, 2.0f * noise.nextFloat() - 1.0f);

        processor.processBlock (buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                kalvo::fuzz::require (std::isfinite (buffer.getSample (ch, i)), "finite output after a restore");
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The parameter tree's timer needs a message manager; this thread plays its part. JUCE
    // stays up until the process ends, as the fuzzer exits without unwinding.
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return -1;

    HarloAudioProcessor processor;
    processor.setStateInformation (data, static_cast<int> (size));
    kalvo::fuzz::requireParametersInRange (processor);

    const auto saved = saveState (processor);
    processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    kalvo::fuzz::requireParametersInRange (processor);
    kalvo::fuzz::require (saveState (processor) == saved, "get, set, get gives identical bytes");

    requireFiniteOutputFromNoise (processor);
    return 0;
}
