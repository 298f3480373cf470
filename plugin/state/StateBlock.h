// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace kalvo
{
/** The XML of a saved-state block (magic number, length, UTF-8 text, zero byte), or null
    when the block is not one. Text that is not valid UTF-8 or not well-formed XML (an
    attribute repeated in an element included) is refused before JUCE's parser could read
    past it or keep both copies, and so is a processing instruction after the declaration,
    on which JUCE's parser can hang. A length beyond the data is read as far as the data goes. */
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes);

/** The XML of a saved-state block whose root is the processor's parameter tree (its type
    compared without regard to case), or null: the state the processor accepts. */
std::unique_ptr<juce::XmlElement> parseSavedState (const void* data, int sizeInBytes);
} // namespace kalvo
