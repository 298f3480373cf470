// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "tools/render/OutputFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <variant>

namespace kalvo::offline
{
class CheckedFileStream;
class SoundFileWriter;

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

    /** The system's reason for a failed write, as "No space left on device"; empty if none. */
    juce::String failureReason() const;

    /** Says that writing failed, and why. */
    juce::String writeFailure() const;

private:
    explicit PendingOutput (const juce::File& target);

    juce::File target;
    juce::TemporaryFile temporary;
    std::unique_ptr<juce::AudioFormatWriter> audioWriter;
    // Whichever of these audioWriter writes through, kept to ask for the reason of a failure.
    CheckedFileStream* wavStream = nullptr;
    SoundFileWriter* soundFileWriter = nullptr;
};

/** Fails for an existing target that is read-only, unless replaceReadOnly says to replace it. */
juce::Result refuseReadOnlyTarget (const juce::File& target, bool replaceReadOnly);

/** Makes the target's folder and those above it where missing. */
juce::Result makeFolderOf (const juce::File& target);

/** Writes a whole signal through a PendingOutput. */
juce::Result writeAtomically (const juce::File& target, OutputFormat format, const juce::AudioBuffer<float>& audio, double sampleRate, bool floatSamples);
} // namespace kalvo::offline
