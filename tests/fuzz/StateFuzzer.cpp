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
// One block shows the restored settings in the sound: the engine reads them at the start of
// a block, and preparing after the restore starts its smoothers at them without a ramp.
constexpr int blockSize = 64;

juce::MemoryBlock saveState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

void restoreState (juce::AudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

/** One processor serves every input, as building one costs far more than the checks. Each
    input starts from the defaults and a fresh preparation, so nothing of an earlier input is
    left behind: an input breaks the target alone or not at all. */
struct Fixture
{
    Fixture()
    {
        juce::Random random (1);

        for (int ch = 0; ch < noise.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                noise.setSample (ch, i, 2.0f * random.nextFloat() - 1.0f);
    }

    HarloAudioProcessor processor;
    const juce::MemoryBlock defaults = saveState (processor);
    juce::AudioBuffer<float> noise { 2, blockSize };
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;
};

Fixture* fixture = nullptr;

void requireFiniteOutputFromNoise (Fixture& f)
{
    f.processor.prepareToPlay (sampleRate, blockSize);
    f.buffer.makeCopyOf (f.noise, true);
    f.processor.processBlock (f.buffer, f.midi);

    for (int ch = 0; ch < f.buffer.getNumChannels(); ++ch)
        for (int i = 0; i < blockSize; ++i)
            kalvo::fuzz::require (std::isfinite (f.buffer.getSample (ch, i)), "finite output after a restore");
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // The parameter tree's timer needs a message manager; this thread plays its part. JUCE
    // and the fixture stay up until the process ends, as the fuzzer exits without unwinding.
    juce::initialiseJuce_GUI();
    fixture = new Fixture();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return -1;

    auto& processor = fixture->processor;
    restoreState (processor, fixture->defaults);
    processor.setStateInformation (data, static_cast<int> (size));
    kalvo::fuzz::requireParametersInRange (processor);

    const auto saved = saveState (processor);
    restoreState (processor, saved);
    kalvo::fuzz::requireParametersInRange (processor);
    kalvo::fuzz::require (saveState (processor) == saved, "get, set, get gives identical bytes");

    requireFiniteOutputFromNoise (*fixture);
    return 0;
}
