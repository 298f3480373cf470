#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace kalvo::offline
{
/** Writes a WAV beside the target and renames it into place, so a failure never leaves a
    half-written file. Bits: 24 for integers, 32 for floats. */
juce::Result writeWavAtomically (const juce::File& target, const juce::AudioBuffer<float>& audio, double sampleRate, int bitsPerSample);
} // namespace kalvo::offline
