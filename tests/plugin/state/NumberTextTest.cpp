// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/state/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
struct NumberCase
{
    const char* text;
    double value;

    friend void PrintTo (const NumberCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }
};

class ParseLeadingNumberTest : public testing::TestWithParam<NumberCase>
{
};

TEST_P (ParseLeadingNumberTest, ReadsTheLeadingNumber)
{
    // Each case pairs an input text with the value expected from parsing its leading number.
    const auto [text, expected] = GetParam();
    const auto value = kalvo::parseLeadingNumber (text);

    // Infinities are compared exactly; every finite expectation allows a few units in the last
    // place.
    if (std::isinf (expected))
        EXPECT_EQ (value, expected);
    else
        EXPECT_DOUBLE_EQ (value, expected);
}

constexpr auto infinity = std::numeric_limits<double>::infinity();

// The cases show that leading blanks and a plus sign are accepted, trailing text is ignored, a
// comma ends the number, an underflowing exponent reads as 0, an overflowing one as a signed
// infinity, "inf" as infinity, and NaN spellings, words and empty text as 0.
INSTANTIATE_TEST_SUITE_P (Texts,
                          ParseLeadingNumberTest,
                          testing::Values (NumberCase { "0.5", 0.5 },
                                           NumberCase { "  +0.25 wet", 0.25 },
                                           NumberCase { "-0.3", -0.3 },
                                           NumberCase { ".5", 0.5 },
                                           NumberCase { "1,5", 1.0 }, // the same in every locale
                                           NumberCase { "3e-1", 0.3 },
                                           NumberCase { "1e-3000000000", 0.0 },
                                           NumberCase { "1e999", infinity },
                                           NumberCase { "-1e999", -infinity },
                                           NumberCase { "inf", infinity },
                                           NumberCase { "nan", 0.0 },
                                           NumberCase { "-nan", 0.0 },
                                           NumberCase { "wet", 0.0 },
                                           NumberCase { "", 0.0 }));
} // namespace
