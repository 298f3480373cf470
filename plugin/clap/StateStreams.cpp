// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/clap/StateStreams.h"

#include <array>

namespace kalvo::clap
{
// Loops because a host's stream may take fewer bytes than offered, and each call resumes at the
// first byte not yet taken. An empty block writes nothing and succeeds.
bool writeAll (const clap_ostream_t& stream, const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    size_t written = 0;
    while (written < bytes.getSize())
    {
        const auto result = stream.write (&stream, data + written, bytes.getSize() - written);
        // Zero counts as failure too, so a stream that stops taking bytes ends the loop instead of
        // spinning forever.
        if (result <= 0)
            return false;
        written += static_cast<size_t> (result);
    }
    return true;
}

std::optional<juce::MemoryBlock> readAll (const clap_istream_t& stream)
{
    juce::MemoryBlock bytes;
    std::array<char, 4096> part {};
    for (;;)
    {
        const auto result = stream.read (&stream, part.data(), part.size());
        if (result < 0)
            return std::nullopt;
        if (result == 0)
            return bytes;
        // The size is checked before appending, so a stream over maxStateBytes is refused without
        // the block growing past it.
        if (bytes.getSize() + static_cast<size_t> (result) > maxStateBytes)
            return std::nullopt;
        bytes.append (part.data(), static_cast<size_t> (result));
    }
}
} // namespace kalvo::clap
