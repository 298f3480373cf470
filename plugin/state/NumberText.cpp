// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/state/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace kalvo
{
double parseLeadingNumber (const juce::String& text)
{
    // from_chars reads narrow characters, so the text is first turned into UTF-8 bytes.
    const auto utf8 = text.toStdString();
    const auto* begin = utf8.data();
    const auto* end = begin + utf8.size();

    while (begin < end && juce::CharacterFunctions::isWhitespace (static_cast<juce::juce_wchar> (*begin)))
        ++begin;

    // from_chars accepts a minus sign but not a plus sign, so a single leading plus is dropped
    // here.
    if (begin < end && *begin == '+')
        ++begin;

    double value = 0.0;
    // from_chars ignores the locale and stops at the first character that cannot continue the
    // number, so "0.25 dB" reads 0.25.
    const auto [last, error] = std::from_chars (begin, end, value, std::chars_format::general);

    if (error == std::errc::invalid_argument)
        return 0.0;

    // last marks the end of the number that matched: "1e-400" gives 0 and "-1e400" gives minus
    // infinity.
    if (error == std::errc::result_out_of_range)
    {
        // The value is left unset: a negative exponent means too small, anything else too large.
        const std::string_view number (begin, static_cast<size_t> (last - begin));
        const auto exponent = number.find_first_of ("eE");
        if (exponent != std::string_view::npos && exponent + 1 < number.size() && number[exponent + 1] == '-')
            return 0.0;

        return number.front() == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }

    // "nan" parses as NaN and is mapped to 0; "inf" gets through as an infinity.
    return std::isnan (value) ? 0.0 : value;
}
} // namespace kalvo
