// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/PendingOutput.h"

#include "tools/render/CheckedFileStream.h"
#include "tools/render/SoundFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace kalvo::offline
{
namespace
{
// Bit depths for the WAV writer: 24 for integer output and 32 for float.
constexpr int integerBits = 24;
constexpr int floatBits = 32;

/** WAV keeps the framework's writer, whose files earlier versions wrote byte for byte and
    which turns into RF64 past 4 GB by itself. */
std::unique_ptr<juce::AudioFormatWriter> createWavWriter (std::unique_ptr<CheckedFileStream>& stream, double sampleRate, int channels, bool floatSamples)
{
    juce::WavAudioFormat wav;
    // createWriterFor gets a raw pointer. If it returns null, the caller's unique_ptr still owns
    // the stream and frees it.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, static_cast<unsigned int> (channels), floatSamples ? floatBits : integerBits, {}, 0));
    if (writer != nullptr)
        stream.release(); // the writer owns it now
    return writer;
}

#ifdef _WIN32
constexpr auto anyoneMayWrite = S_IWUSR; // Windows' C runtime knows one write permission
#else
// A file with any of the owner, group or other write bits counts as writable by its permissions.
constexpr auto anyoneMayWrite = S_IWUSR | S_IWGRP | S_IWOTH;
#endif

/** Read-only by its permissions even to the superuser, who may write anything. */
bool isReadOnly (const juce::File& file)
{
    struct stat info {};
    // A file that cannot be examined, such as a missing target, is not read-only, so nothing is
    // refused.
    if (stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    // access alone succeeds for the superuser, so the mode bits are checked as well. A file with
    // no write bit at all counts as read-only even when access succeeds.
    return access (file.getFullPathName().toRawUTF8(), W_OK) != 0 || (info.st_mode & anyoneMayWrite) == 0;
}

juce::String systemReason()
{
    // Reads errno, so it must run right after the failing call, before anything else can change
    // it.
    return std::strerror (errno);
}
} // namespace

// The hidden temporary file sits in the target's own folder, so the later rename stays within one
// directory.
PendingOutput::PendingOutput (const juce::File& targetFile)
    : target (targetFile), temporary (targetFile, juce::TemporaryFile::useHiddenFile)
{
}

std::variant<std::unique_ptr<PendingOutput>, juce::String> PendingOutput::create (const juce::File& target, OutputFormat format, double sampleRate, int channels, bool floatSamples)
{
    const auto parent = target.getParentDirectory();
    // A missing folder is refused here rather than made.
    if (! parent.isDirectory())
        return "output folder " + parent.getFullPathName() + " does not exist";

    // The constructor is private, which puts it out of reach of make_unique, hence new.
    std::unique_ptr<PendingOutput> output (new PendingOutput (target));
    const auto& file = output->temporary.getFile();

    // Opened here for every format, so that a failure comes with the system's reason.
    auto stream = std::make_unique<CheckedFileStream> (file);
    // Returning drops output, and the TemporaryFile removes whatever was created.
    if (! stream->openedOk())
        return "cannot write to " + parent.getFullPathName() + ": " + stream->failure();

    if (format == OutputFormat::wav)
    {
        // A non-owning pointer taken before the writer takes the stream, so failureReason can
        // still ask it for its failure later.
        output->wavStream = stream.get();
        output->audioWriter = createWavWriter (stream, sampleRate, channels, floatSamples);
    }
    else
    {
        // For AIFF and FLAC the probe stream is closed before SoundFileWriter opens the same file
        // by name.
        stream.reset();
        auto writer = SoundFileWriter::open (file, format, sampleRate, channels, floatSamples);
        output->soundFileWriter = writer.get();
        output->audioWriter = std::move (writer);
    }

    // A null writer from either path ends here, and the temporary file goes with output.
    if (output->audioWriter == nullptr)
        return "cannot write to " + parent.getFullPathName();

    return output;
}

juce::String PendingOutput::failureReason() const
{
    // At most one pointer is set, matching the path create took. Both are null after commit, which
    // gives an empty reason.
    if (wavStream != nullptr)
        return wavStream->failure();
    if (soundFileWriter != nullptr)
        return soundFileWriter->errorText();
    return {};
}

juce::String PendingOutput::writeFailure() const
{
    return "writing " + target.getFullPathName() + " failed: " + failureReason();
}

juce::Result PendingOutput::commit()
{
    // The framework's WAV writer reports no failure of its last write: its stream does.
    const auto flushed = audioWriter->flush() && (wavStream == nullptr || wavStream->close())
                         && (soundFileWriter == nullptr || soundFileWriter->finish());
    if (! flushed)
        return juce::Result::fail (writeFailure());

    audioWriter.reset(); // closes the file
    // These pointed at objects owned by the writer just reset, so they are cleared.
    wavStream = nullptr;
    soundFileWriter = nullptr;

    // On POSIX systems rename replaces an existing target in one step, so readers see either the
    // old file or the complete new one.
    if (std::rename (temporary.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        return juce::Result::fail ("cannot move the result into place at " + target.getFullPathName() + ": " + systemReason());

    return juce::Result::ok();
}

// A missing target passes, because isReadOnly is false when stat fails.
juce::Result refuseReadOnlyTarget (const juce::File& target, bool replaceReadOnly)
{
    // Renaming into place would go around the file's permissions.
    if (! replaceReadOnly && isReadOnly (target))
        return juce::Result::fail (target.getFullPathName() + " is read-only: give --overwrite to replace it");
    return juce::Result::ok();
}

juce::Result makeFolderOf (const juce::File& target)
{
    std::error_code error;
    // An existing folder is no error. The error_code form reports a failure instead of throwing.
    std::filesystem::create_directories (target.getParentDirectory().getFullPathName().toStdString(), error);
    if (error)
        return juce::Result::fail ("cannot make the folder " + target.getParentDirectory().getFullPathName() + ": " + error.message());
    return juce::Result::ok();
}

juce::Result writeAtomically (const juce::File& target, OutputFormat format, const juce::AudioBuffer<float>& audio, double sampleRate, bool floatSamples)
{
    // The channel count comes from the audio itself, and a failed create returns before anything
    // is written.
    auto created = PendingOutput::create (target, format, sampleRate, audio.getNumChannels(), floatSamples);
    if (const auto* error = std::get_if<juce::String> (&created))
        return juce::Result::fail (*error);

    auto& output = *std::get<std::unique_ptr<PendingOutput>> (created);
    // On a failed write, output is dropped on return and its temporary file removed, so no partial
    // target appears.
    if (! output.writer().writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        return juce::Result::fail (output.writeFailure());

    // commit's result is passed on as is, including a failed rename.
    return output.commit();
}
} // namespace kalvo::offline
