// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace kalvo
{
/** The host's bypass. While bypassed the output is the input delayed by the engine's
    latency, so the track stays in time with what the host compensated; switching either
    way crossfades between the engine's output and that delayed input, which are sample
    aligned. The engine keeps running while bypassed, so it resumes from live state.
    While not bypassed and not fading, the engine's output passes untouched, bit for bit. */
class Bypass
{
public:
    /** One fade, either way: a whole cycle of the lowest bass (33 Hz), so a switch does not
        thump, and still short enough to feel immediate when comparing. The same time as
        the parameters' smoothing. */
    static constexpr double fadeSeconds = 0.03;

    /** Sizes the delay for chunks of up to maxBlockSize samples and starts it silent. The
        stream then starts on whichever path its first block asks for, without a fade: there
        is nothing yet to fade from. */
    void prepare (double sampleRate, int maxBlockSize, int numChannels, int latencySamples);

    /** Runs processEngine on the buffer in chunks the delay can hold, makes each chunk's
        output what the host hears while bypassed or fading, then hands it to heard. */
    template <typename ProcessEngine, typename Heard>
    void process (juce::AudioBuffer<float>& buffer, bool bypassed, ProcessEngine&& processEngine, Heard&& heard) noexcept
    {
        if (chunkSize == 0)
        {
            processEngine (buffer);
            heard (buffer);
            return;
        }

        const auto total = buffer.getNumSamples();
        const auto channels = juce::jmin (buffer.getNumChannels(), history.getNumChannels());
        auto start = 0;

        do
        {
            const auto length = juce::jmin (chunkSize, total - start);
            juce::AudioBuffer<float> chunk (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            storeInput (chunk, channels);
            processEngine (chunk);
            mixDelayedInput (chunk, channels, bypassed);
            heard (chunk);
            start += length;
        } while (start < total);
    }

private:
    void storeInput (const juce::AudioBuffer<float>& chunk, int channels) noexcept;
    void mixDelayedInput (juce::AudioBuffer<float>& chunk, int channels, bool bypassed) noexcept;

    /** Per channel: the last `delay` input samples, then the current chunk's input. */
    juce::AudioBuffer<float> history;
    int delay = 0;
    int chunkSize = 0;

    /** Samples into the fade: 0 is the engine's output alone, fadeLength the delayed input alone. */
    int fadePosition = 0;
    int fadeLength = 1;
    bool streamStarted = false;
};
} // namespace kalvo
