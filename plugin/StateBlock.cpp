#include "plugin/StateBlock.h"

namespace kalvo
{
namespace
{
constexpr juce::uint32 xmlMagic = 0x21324356;
constexpr int headerSize = 8;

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
    if (! juce::CharPointer_UTF8::isValidString (bytes + headerSize, length))
        return {};

    auto xml = juce::parseXML (juce::String::fromUTF8 (bytes + headerSize, length));
    if (xml == nullptr || hasRepeatedAttribute (*xml))
        return {};

    return xml;
}
} // namespace kalvo
