// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tests/plugin/EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using kalvo::params::amountId;
using kalvo::params::modeId;
using kalvo::test::setRaw;

// Every expected XML text starts with this declaration, including its trailing space.
constexpr auto declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";

juce::MemoryBlock saveState (HarloAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// The block's size is narrowed to int because that is what setStateInformation takes.
void restoreState (HarloAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
}

/** A block as the framework's envelope lays it out, with the length field free to lie. */
juce::MemoryBlock makeBlock (const juce::String& xmlText, juce::uint32 magic = 0x21324356u, std::optional<juce::int32> declaredLength = {})
{
    // Not appending, so the stream writes from the start of the empty block.
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    // The magic and then the 32-bit length, both written little-endian, ahead of the text.
    out.writeInt (static_cast<int> (magic));
    out.writeInt (declaredLength.value_or (static_cast<juce::int32> (xmlText.getNumBytesAsUTF8())));
    out.write (xmlText.toRawUTF8(), xmlText.getNumBytesAsUTF8());
    // A terminating zero byte that the length does not count.
    out.writeByte (0);
    // Flushed so the block holds every written byte before it is returned by value.
    out.flush();
    return block;
}

juce::MemoryBlock makeBlockFromBody (const juce::String& body)
{
    return makeBlock (declaration + body);
}

juce::String xmlTextOf (const juce::MemoryBlock& block)
{
    // Skips the 8 header bytes and drops 9 in all, the header plus the trailing zero, so a
    // 100-byte block yields 91 bytes of text.
    return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, static_cast<int> (block.getSize()) - 9);
}

float rawValue (HarloAudioProcessor& processor, const char* id)
{
    return processor.apvts.getRawParameterValue (id)->load();
}

// A fresh processor holds both parameters at 0, written with one decimal place.
TEST (SavedStateTest, FreshInstanceWritesTheExactBytes)
{
    HarloAudioProcessor processor;
    const auto block = saveState (processor);

    const std::string xml = std::string (declaration)
                            + R"(<Parameters><PARAM id="AMOUNT" value="0.0"/><PARAM id="MODE" value="0.0"/></Parameters>)";

    // The magic's bytes as they lie in memory, followed by the length, least significant byte
    // first.
    std::vector<unsigned char> expected { 0x56, 0x43, 0x32, 0x21 };
    const auto length = static_cast<juce::uint32> (xml.size());
    for (int shift = 0; shift < 32; shift += 8)
        expected.push_back (static_cast<unsigned char> ((length >> shift) & 0xffu));
    expected.insert (expected.end(), xml.begin(), xml.end());
    expected.push_back (0);

    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    EXPECT_EQ (std::vector<unsigned char> (bytes, bytes + block.getSize()), expected);
    // The length field equals the block size minus the 8 header bytes and the trailing zero.
    EXPECT_EQ (length, block.getSize() - 9);
}

TEST (SavedStateTest, SavingReplacesTheDestinationsContents)
{
    HarloAudioProcessor processor;
    // A zero-filled 4096-byte destination: the saved state must replace these bytes rather than
    // append to them.
    juce::MemoryBlock block (4096, true);
    processor.getStateInformation (block);

    EXPECT_EQ (block, saveState (processor));
}

TEST (SavedStateTest, RoundTripsAmountAndMode)
{
    HarloAudioProcessor source;
    setRaw (source, amountId, 0.5f);
    setRaw (source, modeId, 3.0f);
    const auto block = saveState (source);

    // Raw values are written as "0.5" and "3.0", in parameter order.
    EXPECT_TRUE (xmlTextOf (block).contains (R"(<PARAM id="AMOUNT" value="0.5"/><PARAM id="MODE" value="3.0"/>)"));

    HarloAudioProcessor target;
    restoreState (target, block);

    EXPECT_EQ (rawValue (target, amountId), 0.5f);
    EXPECT_EQ (rawValue (target, modeId), 3.0f);
    // A restored processor saves back exactly the bytes it was given.
    EXPECT_EQ (saveState (target), block);
}

TEST (SavedStateTest, RestoringNotifiesTheHostOfChangedParameters)
{
    struct Listener final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.push_back (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::vector<int> changed;
    } listener;

    HarloAudioProcessor processor;
    processor.addListener (&listener);
    restoreState (processor, makeBlockFromBody (R"(<Parameters><PARAM id="AMOUNT" value="0.0"/><PARAM id="MODE" value="2.0"/></Parameters>)"));
    processor.removeListener (&listener);

    // Amount keeps its default of 0 and only the mode moves from 0 to 2, so exactly one
    // notification is expected, with index 1.
    EXPECT_EQ (listener.changed, std::vector<int> { 1 });
}

struct BadBlockCase
{
    const char* name;
    juce::MemoryBlock block;

    friend void PrintTo (const BadBlockCase& c, std::ostream* os) { *os << c.name; }
};

class BadBlockTest : public testing::TestWithParam<BadBlockCase>
{
};

// Non-default values are set first, so a restore that silently resets to defaults also fails.
TEST_P (BadBlockTest, ChangesNothing)
{
    HarloAudioProcessor processor;
    setRaw (processor, amountId, 0.25f);
    setRaw (processor, modeId, 1.0f);
    const auto before = saveState (processor);

    const auto& block = GetParam().block;
    processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_EQ (rawValue (processor, amountId), 0.25f);
    EXPECT_EQ (rawValue (processor, modeId), 1.0f);
    // Beyond the two values, the whole saved state must stay byte for byte as it was.
    EXPECT_EQ (saveState (processor), before);
}

const juce::String validBody = R"(<Parameters><PARAM id="AMOUNT" value="0.9"/><PARAM id="MODE" value="4.0"/></Parameters>)";

juce::MemoryBlock firstBytes (const juce::MemoryBlock& block, size_t count)
{
    // A block holding only the first count bytes; count must not exceed the source size.
    return { block.getData(), count };
}

// Each case damages one layer: the envelope (empty, header only, wrong or byte-swapped magic, zero
// or negative length, no header), the XML, or the root. A length of 60 minus the 39-byte
// declaration leaves 21 bytes, cutting inside the first PARAM tag.
INSTANTIATE_TEST_SUITE_P (
    Blocks,
    BadBlockTest,
    testing::Values (
        BadBlockCase { "Empty", {} },
        BadBlockCase { "HeaderOnly", firstBytes (makeBlockFromBody (validBody), 8) },
        BadBlockCase { "WrongMagic", makeBlock (declaration + validBody, 0x21324357u) },
        BadBlockCase { "ByteSwappedMagic", makeBlock (declaration + validBody, 0x56433221u) },
        BadBlockCase { "ZeroLength", makeBlock (declaration + validBody, 0x21324356u, 0) },
        BadBlockCase { "NegativeLength", makeBlock (declaration + validBody, 0x21324356u, -5) },
        BadBlockCase { "NotXml", makeBlock ("this is not xml at all") },
        BadBlockCase { "UnclosedXml", makeBlock (declaration + juce::String (R"(<Parameters><PARAM id="AMOUNT" value="0.9"/>)")) },
        BadBlockCase { "TruncatedByLength", makeBlock (declaration + validBody, 0x21324356u, 60) },
        BadBlockCase { "ForeignRoot", makeBlockFromBody (R"(<Settings><PARAM id="AMOUNT" value="0.9"/></Settings>)") },
        BadBlockCase { "RawXmlWithoutHeader", juce::MemoryBlock (validBody.toRawUTF8(), validBody.getNumBytesAsUTF8()) },
        // A character reference cut short by the end of the text: nothing may be read past it.
        BadBlockCase { "HexReferenceCutByTheEndInText", makeBlockFromBody ("<Parameters>&#x4") },
        BadBlockCase { "HexReferenceCutByTheEndInAttribute", makeBlockFromBody (R"(<Parameters><PARAM id="AMOUNT" value="&#x4)") }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

// A length of 100000 far beyond the data still restores, reading only the text that is present.
TEST (SavedStateTest, LengthBeyondTheDataIsReadAsFarAsItGoes)
{
    HarloAudioProcessor processor;
    restoreState (processor, makeBlock (declaration + validBody, 0x21324356u, 100000));

    // Approximate, since 0.9 has no exact float.
    EXPECT_NEAR (rawValue (processor, amountId), 0.9f, 1.0e-6f);
    EXPECT_EQ (rawValue (processor, modeId), 4.0f);
}

// A lowercase root is accepted and written back in lowercase on the next save.
TEST (SavedStateTest, RootTagMatchesWithoutRegardToCaseAndIsKept)
{
    HarloAudioProcessor processor;
    restoreState (processor, makeBlockFromBody (R"(<parameters><PARAM id="AMOUNT" value="0.5"/><PARAM id="MODE" value="2.0"/></parameters>)"));

    EXPECT_EQ (rawValue (processor, amountId), 0.5f);
    EXPECT_EQ (rawValue (processor, modeId), 2.0f);
    EXPECT_TRUE (xmlTextOf (saveState (processor)).startsWith (declaration + juce::String ("<parameters>")));
}

// A child absent from the restored text falls back to its default, 0, not to the 0.5 set before,
// and is written after the children that were present.
TEST (SavedStateTest, MissingChildGetsItsDefaultAndIsAppended)
{
    HarloAudioProcessor processor;
    setRaw (processor, amountId, 0.5f);
    restoreState (processor, makeBlockFromBody (R"(<Parameters><PARAM id="MODE" value="3.0"/></Parameters>)"));

    EXPECT_EQ (rawValue (processor, amountId), 0.0f);
    EXPECT_EQ (rawValue (processor, modeId), 3.0f);
    EXPECT_EQ (xmlTextOf (saveState (processor)),
               declaration + juce::String (R"(<Parameters><PARAM id="MODE" value="3.0"/><PARAM id="AMOUNT" value="0.0"/></Parameters>)"));
}

// Unknown attributes and children come back verbatim, in their original order.
TEST (SavedStateTest, UnknownChildrenAndAttributesSurviveTheNextSave)
{
    HarloAudioProcessor processor;
    restoreState (processor,
                  makeBlockFromBody (R"(<Parameters extra="1"><PARAM id="AMOUNT" value="0.5" note="x"/><PARAM id="MODE" value="1.0"/><Other a="b"/></Parameters>)"));

    EXPECT_EQ (xmlTextOf (saveState (processor)),
               declaration
                   + juce::String (R"(<Parameters extra="1"><PARAM id="AMOUNT" value="0.5" note="x"/><PARAM id="MODE" value="1.0"/><Other a="b"/></Parameters>)"));
}

// A null value text leaves the value attribute out entirely.
struct ValueCase
{
    const char* name;
    const char* amountValue;
    const char* modeValue;
    float amount;
    float mode;

    friend void PrintTo (const ValueCase& c, std::ostream* os) { *os << c.name; }
};

class StoredValueTest : public testing::TestWithParam<ValueCase>
{
};

TEST_P (StoredValueTest, PassesThroughTheParameterRange)
{
    const auto& c = GetParam();
    HarloAudioProcessor processor;
    setRaw (processor, amountId, 0.25f);
    setRaw (processor, modeId, 1.0f);

    const auto attribute = [] (const char* value) { return value == nullptr ? juce::String() : " value=\"" + juce::String (value) + "\""; };
    restoreState (processor,
                  makeBlockFromBody ("<Parameters><PARAM id=\"AMOUNT\"" + attribute (c.amountValue) + "/><PARAM id=\"MODE\"" + attribute (c.modeValue)
                                     + "/></Parameters>"));

    const auto amount = rawValue (processor, amountId);
    const auto mode = rawValue (processor, modeId);
    // Fatal, so no near-comparison runs on a NaN or infinite value.
    ASSERT_TRUE (std::isfinite (amount));
    ASSERT_TRUE (std::isfinite (mode));
    EXPECT_NEAR (amount, c.amount, 1.0e-6f);
    EXPECT_EQ (mode, c.mode);

    // Every parameter's normalised value must be finite too, not only the two checked above.
    for (auto* param : processor.getParameters())
        EXPECT_TRUE (std::isfinite (param->getValue()));
}

// Out-of-range values clamp to the parameter range: amount 0..1 on a 0.001 step (0.3337 becomes
// 0.334), mode whole numbers 0..4 (2.4 becomes 2). Missing, non-numeric and NaN values give 0,
// positive infinity or overflow gives the top of the range, and negative infinity the bottom.
INSTANTIATE_TEST_SUITE_P (Values,
                          StoredValueTest,
                          testing::Values (ValueCase { "InRange", "0.5", "3.0", 0.5f, 3.0f },
                                           ValueCase { "OffGrid", "0.3337", "2.4", 0.334f, 2.0f },
                                           ValueCase { "AboveRange", "1.7", "9", 1.0f, 4.0f },
                                           ValueCase { "BelowRange", "-3", "-1", 0.0f, 0.0f },
                                           ValueCase { "MissingValue", nullptr, nullptr, 0.0f, 0.0f },
                                           ValueCase { "NotANumber", "loud", "Bass", 0.0f, 0.0f },
                                           ValueCase { "Nan", "nan", "NaN", 0.0f, 0.0f },
                                           ValueCase { "NegativeNan", "-nan", "-nan", 0.0f, 0.0f },
                                           ValueCase { "Infinity", "inf", "inf", 1.0f, 4.0f },
                                           ValueCase { "SpelledInfinity", "Infinity", "Infinity", 1.0f, 4.0f },
                                           ValueCase { "NegativeInfinity", "-inf", "-inf", 0.0f, 0.0f },
                                           ValueCase { "Overflow", "1e999", "-1e999", 1.0f, 0.0f }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace
