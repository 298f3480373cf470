// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace kalvo
{
/** The leading decimal number of a text, read the same in every locale: leading spaces and
    a plus sign are skipped, a text that starts with no number (and "nan") reads as 0, a
    number too small for a double as 0 and one too large as an infinity. JUCE's own reader
    lets "nan" through and overflows an int on long exponents. */
double parseLeadingNumber (const juce::String& text);
} // namespace kalvo
