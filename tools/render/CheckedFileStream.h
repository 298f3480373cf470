// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace kalvo::offline
{
/** A file written straight through to the system that keeps the reason of its first failure.
    The framework's own stream loses it when a full disk cuts a write short, and misses a
    failure of its last write altogether. */
class CheckedFileStream final : public juce::OutputStream
{
public:
    /** Creates the file, or empties it. */
    explicit CheckedFileStream (const juce::File& file);
    ~CheckedFileStream() override;

    bool openedOk() const { return descriptor >= 0; }

    /** The system's reason for the first failure, as "No space left on device"; empty if none. */
    const juce::String& failure() const { return firstFailure; }

    /** Closes the file; false if that or anything before it failed. */
    bool close();

    void flush() override {}
    bool setPosition (juce::int64 newPosition) override;
    juce::int64 getPosition() override { return position; }
    bool write (const void* data, size_t bytes) override;

private:
    bool fail();

    int descriptor = -1;
    juce::int64 position = 0;
    juce::String firstFailure;

    JUCE_DECLARE_NON_COPYABLE (CheckedFileStream)
};
} // namespace kalvo::offline
