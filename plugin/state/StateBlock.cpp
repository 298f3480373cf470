// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/state/StateBlock.h"

#include "plugin/state/Parameters.h"

namespace kalvo
{
namespace
{
constexpr juce::uint32 xmlMagic = 0x21324356;
constexpr int headerSize = 8;

/** Strict UTF-8: every lead byte followed by exactly its continuation bytes (10xxxxxx).
    JUCE's own check lets a lead byte before a zero byte through, and its decoder then reads
    past the end of the string. */
bool isStrictUtf8 (const char* text, int length)
{
    for (int i = 0; i < length;)
    {
        const auto lead = static_cast<juce::uint8> (text[i]);
        const auto extra = lead < 0x80 ? 0 : (lead >= 0xc2 && lead <= 0xdf ? 1 : (lead >= 0xe0 && lead <= 0xef ? 2 : (lead >= 0xf0 && lead <= 0xf4 ? 3 : -1)));

        if (extra < 0 || i + extra >= length)
            return false;

        for (int k = 1; k <= extra; ++k)
            if ((static_cast<juce::uint8> (text[i + k]) & 0xc0) != 0x80)
                return false;

        i += extra + 1;
    }

    return true;
}

/** JUCE's XML parser can loop for ever on a malformed tag followed by a processing
    instruction. A saved state holds none after its declaration, so such text is refused. */
bool hasProcessingInstructionAfterDeclaration (const juce::String& text)
{
    const auto body = text.trimStart();
    const auto declarationEnd = body.startsWith ("<?xml") ? body.indexOf ("?>") : -1;
    return body.indexOf (declarationEnd < 0 ? 0 : declarationEnd + 2, "<?") >= 0;
}

bool hasRepeatedAttribute (const juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        for (int j = i + 1; j < element.getNumAttributes(); ++j)
            if (element.getAttributeName (i) == element.getAttributeName (j))
                return true;

    for (const auto* child : element.getChildIterator())
        if (hasRepeatedAttribute (*child))
            return true;

    return false;
}
} // namespace

std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerSize || juce::ByteOrder::littleEndianInt (data) != xmlMagic)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    const auto declaredLength = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (declaredLength <= 0)
        return {};

    const auto length = juce::jmin (sizeInBytes - headerSize, declaredLength);
    if (! isStrictUtf8 (bytes + headerSize, length))
        return {};

    const auto text = juce::String::fromUTF8 (bytes + headerSize, length);
    if (hasProcessingInstructionAfterDeclaration (text))
        return {};

    auto xml = juce::parseXML (text);
    if (xml == nullptr || hasRepeatedAttribute (*xml))
        return {};

    return xml;
}

std::unique_ptr<juce::XmlElement> parseSavedState (const void* data, int sizeInBytes)
{
    auto xml = parseStateBlock (data, sizeInBytes);

    // Compared without regard to case; XmlElement::hasTagName would assert on a mismatch.
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (params::stateType))
        return {};

    return xml;
}
} // namespace kalvo
