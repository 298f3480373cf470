/*
 * Turns a saved-state blob into XML and refuses anything doubtful. The blob needs an eight-byte
 * header: a tag word, then a little-endian length. The text must be valid UTF-8, may hold no
 * processing instruction after its declaration, and no element may repeat an attribute. Any
 * failure returns null.
 */
#include "plugin/StateBlock.h"

namespace kalvo
{
namespace
{
constexpr juce::uint32 xmlMagic = 0x21324356;
constexpr int headerSize = 8;

/** JUCE's XML parser can loop for ever on a malformed tag followed by a processing
    instruction. A saved state holds none after its declaration, so such text is refused. */
bool hasProcessingInstructionAfterDeclaration (const juce::String& text)
{
    const auto body = text.trimStart();
    const auto declarationEnd = body.startsWith ("<?xml") ? body.indexOf ("?>") : -1;
    // Searches from just past the declaration's "?>", or from the start when there is none. For
    // example, "<?xml version="1.0"?><A/>" is searched from index 21.
    return body.indexOf (declarationEnd < 0 ? 0 : declarationEnd + 2, "<?") >= 0;
}

// Checks each element and, recursively, all of its children, comparing every pair of attribute
// names.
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

    // Reads the smaller of the bytes present and the declared length. For example, a 100-byte blob
    // declaring 500 reads 92.
    const auto length = juce::jmin (sizeInBytes - headerSize, declaredLength);
    if (! juce::CharPointer_UTF8::isValidString (bytes + headerSize, length))
        return {};

    const auto text = juce::String::fromUTF8 (bytes + headerSize, length);
    if (hasProcessingInstructionAfterDeclaration (text))
        return {};

    auto xml = juce::parseXML (text);
    if (xml == nullptr || hasRepeatedAttribute (*xml))
        return {};

    return xml;
}
} // namespace kalvo
