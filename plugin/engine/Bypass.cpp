// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/engine/Bypass.h"

#include "plugin/engine/NonFiniteInput.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <cstring>

namespace kalvo
{
void Bypass::prepare (double sampleRate, int maxBlockSize, int numChannels, int latencySamples)
{
    delay = juce::jmax (0, latencySamples);
    chunkSize = juce::jmax (1, maxBlockSize);
    history.setSize (juce::jmax (1, numChannels), delay + chunkSize);
    history.clear();

    fadeLength = juce::jmax (1, static_cast<int> (std::lround (fadeSeconds * sampleRate)));
    fadePosition = 0;
    streamStarted = false;
}

void Bypass::storeInput (const juce::AudioBuffer<float>& chunk, int channels) noexcept
{
    const auto length = chunk.getNumSamples();

    for (int ch = 0; ch < channels; ++ch)
        history.copyFrom (ch, delay, chunk, ch, 0, length);

    // Played as the engine takes it: non-finite input is silence on both paths.
    replaceNonFiniteSamples (juce::dsp::AudioBlock<float> (history).getSubBlock (static_cast<size_t> (delay), static_cast<size_t> (length)));
}

void Bypass::mixDelayedInput (juce::AudioBuffer<float>& chunk, int channels, bool bypassed) noexcept
{
    const auto length = chunk.getNumSamples();
    const auto target = bypassed ? fadeLength : 0;

    if (! streamStarted)
    {
        fadePosition = target;
        streamStarted = true;
    }

    if (fadePosition == target)
    {
        // Not fading: the engine's output as it is, or the delayed input alone.
        if (bypassed)
            for (int ch = 0; ch < channels; ++ch)
                chunk.copyFrom (ch, 0, history, ch, 0, length);
    }
    else
    {
        const auto step = bypassed ? 1 : -1;
        auto endPosition = fadePosition;

        for (int ch = 0; ch < channels; ++ch)
        {
            const auto* dry = history.getReadPointer (ch);
            auto* out = chunk.getWritePointer (ch);
            auto position = fadePosition;

            for (int i = 0; i < length; ++i)
            {
                if (position != target)
                    position += step;

                // Exactly the one path at either end of the fade.
                const auto dryShare = static_cast<float> (position) / static_cast<float> (fadeLength);
                out[i] = out[i] * (1.0f - dryShare) + dry[i] * dryShare;
            }

            endPosition = position;
        }

        fadePosition = endPosition;
    }

    // The last `delay` samples of input stay for the next chunk.
    for (int ch = 0; ch < history.getNumChannels(); ++ch)
    {
        auto* samples = history.getWritePointer (ch);
        std::memmove (samples, samples + length, static_cast<size_t> (delay) * sizeof (float));
    }
}
} // namespace kalvo
