// SPDX-License-Identifier: AGPL-3.0-or-later
// Inputs a hostile or careless host can send, found by the fuzzers in tests/fuzz. Each test
// names the fault it pins down.
#include "plugin/state/Parameters.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using kalvo::params::amountId;
using kalvo::params::modeId;
juce::MemoryBlock stateBlockAround (const std::string& xmlText)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (xmlText.size()));
    out.write (xmlText.data(), xmlText.size());
    out.writeByte (0);
    out.flush();
    return block;
}

std::string xmlTextOf (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()) + 8, block.getSize() - 9);
}

bool isFiniteAfterNoise (HarloAudioProcessor& processor)
{
    processor.prepareToPlay (44100.0, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::Random noise (1);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (ch, i, 2.0f * noise.nextFloat() - 1.0f);

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;

    return true;
}

// JUCE's XML parser takes a byte from 0xf8 to 0xff as the start of a multi-byte character
// and skips the bytes after it, past the end of its string: a read out of bounds, which
// AddressSanitizer (build/asan) reports. Such text is no valid UTF-8 and must be refused.
class InvalidUtf8StateTest : public testing::TestWithParam<std::string>
{
};

TEST_P (InvalidUtf8StateTest, IsRefusedWithoutReadingPastTheBlock)
{

    HarloAudioProcessor processor;
    auto* amount = processor.apvts.getParameter (amountId);
    amount->setValueNotifyingHost (0.5f);

    const auto block = stateBlockAround (GetParam());
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (amount->getValue(), 0.5f);
}

INSTANTIATE_TEST_SUITE_P (HostileInput,
                          InvalidUtf8StateTest,
                          testing::Values (std::string ("<Parameters>\xff"),
                                           std::string ("<Parameters>\xc3\0</Parameters>", 27),
                                           std::string ("<Parameters a=\"\xff"),
                                           std::string ("<Parameters></Parameters\xff\xff\xff\xff\xff>")));

// JUCE's text to number reads "nan" as NaN, and the parameter's range lets NaN through.
TEST (HostileInputTest, AmountTextNanGivesAFiniteValue)
{

    HarloAudioProcessor processor;
    auto* amount = processor.apvts.getParameter (amountId);

    for (const auto* text : { "nan", "-NaN", " nan" })
    {
        const auto value = amount->getValueForText (text);
        EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << text << " gives " << value;
    }
}

// XML allows an attribute name only once per element, but JUCE's parser keeps each copy: the
// non-finite check reads the first "value", the next save writes the last.
// JUCE's number parser collects the exponent in an int, which overflows (undefined behaviour,
// reported by build/asan) past nine digits: the tiny number here reads as a huge one.
TEST (HostileInputTest, AmountTextWithALongExponentReadsAsItsValue)
{

    HarloAudioProcessor processor;
    EXPECT_EQ (processor.apvts.getParameter (amountId)->getValueForText ("1e-3000000000"), 0.0f);
}

class RepeatedAttributeStateTest : public testing::TestWithParam<std::string>
{
};

TEST_P (RepeatedAttributeStateTest, GetSetGetGivesIdenticalBytes)
{

    HarloAudioProcessor processor;
    const auto original = stateBlockAround (R"(<?xml version="1.0" encoding="UTF-8"?> )" + GetParam());
    processor.setStateInformation (original.getData(), static_cast<int> (original.getSize()));

    juce::MemoryBlock first, second;
    processor.getStateInformation (first);
    processor.setStateInformation (first.getData(), static_cast<int> (first.getSize()));
    processor.getStateInformation (second);
    EXPECT_TRUE (first == second) << xmlTextOf (first) << "\n" << xmlTextOf (second);
}

INSTANTIATE_TEST_SUITE_P (HostileInput,
                          RepeatedAttributeStateTest,
                          testing::Values (std::string (R"(<Parameters><PARAM id="AMOUNT" value="0.5" value="inf"/></Parameters>)"),
                                           std::string (R"(<Parameters><PARAM id="AMOUNT" value="-in<Parameters> value="d="MODE" value="inf"/></Par)")));

// JUCE's XML parser never returns from a malformed tag followed by a processing instruction:
// a host restoring such a block hangs.
TEST (XmlParserHangTest, ABadCharacterAfterATagNameIsRefusedAndReturns)
{

    HarloAudioProcessor processor;
    const auto block = stateBlockAround (R"(<Parameters><PARAM!i<?x?> d="1"/></Parameters>)");
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_EQ (processor.apvts.getParameter (amountId)->getValue(), 0.0f);
}

TEST (HostileInputTest, NonFiniteParameterValuesFromTheHostLeaveTheOutputFinite)
{

    for (const auto* id : { amountId, modeId })
    {
        HarloAudioProcessor processor;
        processor.apvts.getParameter (id)->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
        EXPECT_TRUE (isFiniteAfterNoise (processor)) << id;
    }
}
} // namespace
