// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <clap/stream.h>
#include <juce_core/juce_core.h>

#include <optional>

namespace kalvo::clap
{
/** Writes all of the bytes to a host's stream, which may take them a part at a time; false
    when it fails or takes nothing. */
bool writeAll (const clap_ostream_t& stream, const juce::MemoryBlock& bytes);

/** Everything a host's stream holds, read a part at a time until its end; nothing when it
    fails, or holds more than any saved state of KALVO's could. */
std::optional<juce::MemoryBlock> readAll (const clap_istream_t& stream);

/** The most a state may hold: KALVO's is some 150 bytes. */
inline constexpr size_t maxStateBytes = 1 << 20;
} // namespace kalvo::clap
