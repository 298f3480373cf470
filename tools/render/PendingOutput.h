#pragma once

#include "tools/render/OutputFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <variant>

namespace kalvo::offline
{
/** An audio file written beside its target under a hidden name and renamed into place only
    when complete, so a failure never leaves a half-written file: dropped uncommitted, it
    deletes what it wrote. */
class PendingOutput
{
public:
    /** 24-bit integers or 32-bit floats at the given rate; or a message saying why not. */
    static std::variant<std::unique_ptr<PendingOutput>, juce::String> create (const juce::File& target, OutputFormat format, double sampleRate, int channels, bool floatSamples);

    juce::AudioFormatWriter& writer() { return *audioWriter; }

    /** Finishes the file and moves it into place. */
    juce::Result commit();

private:
    explicit PendingOutput (const juce::File& target);

    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> audioWriter;
};

/** Writes a whole signal through a PendingOutput. */
juce::Result writeAtomically (const juce::File& target, OutputFormat format, const juce::AudioBuffer<float>& audio, double sampleRate, bool floatSamples);
} // namespace kalvo::offline
