// SPDX-License-Identifier: AGPL-3.0-or-later
#include "BinaryData.h"
#include "lookandfeel/Geometry.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

namespace
{
/** What a PNG file declares: size, bit depth, colour type and its chunks in order. */
struct PngSummary
{
    // Without a readable IHDR the size stays 0 and the colour type stays -1, which matches no PNG
    // colour type, so a file that is not a PNG fails every size and layout check below.
    juce::uint32 width = 0, height = 0;
    int bitDepth = 0, colourType = -1;
    juce::StringArray chunks;
};

juce::uint32 bigEndian32 (const juce::uint8* p)
{
    // Combines four bytes, most significant first, because PNG stores chunk lengths and IHDR
    // fields big-endian; the caller must supply four readable bytes.
    return (juce::uint32 { p[0] } << 24) | (juce::uint32 { p[1] } << 16) | (juce::uint32 { p[2] } << 8) | p[3];
}

// Checks the eight-byte PNG signature, then steps through the chunks. Each chunk is a 4-byte
// length, a 4-byte type, the data and a 4-byte CRC. It records every type in file order and reads
// the size, bit depth and colour type from IHDR. CRCs are not checked.
PngSummary summarise (const juce::MemoryBlock& file)
{
    PngSummary s;
    const auto* bytes = static_cast<const juce::uint8*> (file.getData());
    const auto size = file.getSize();
    const juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };

    if (size < 8 || std::memcmp (bytes, signature, 8) != 0)
        return s;

    // Stops once fewer than the 12 bytes of a chunk's length, type and CRC remain, so a trailing
    // partial chunk is not listed.
    for (size_t pos = 8; pos + 12 <= size;)
    {
        const auto length = bigEndian32 (bytes + pos);
        const juce::String type (reinterpret_cast<const char*> (bytes + pos + 4), 4);
        s.chunks.add (type);

        if (type == "IHDR")
        {
            s.width = bigEndian32 (bytes + pos + 8);
            s.height = bigEndian32 (bytes + pos + 12);
            s.bitDepth = bytes[pos + 16];
            s.colourType = bytes[pos + 17];
        }

        // Skips the length, type, data and CRC, so the usual 13-byte IHDR advances pos by 25.
        pos += 12 + length;
    }

    return s;
}

namespace g = kalvo::geometry;

// These are the PNG standard's codes: 2 is truecolour without alpha and 6 is truecolour with
// alpha.
constexpr int rgb = 2, rgba = 6; // PNG colour types

struct OutputCase
{
    const char* file;
    // Used as the n in BinaryData's temp_binary_data_n. Resource 0 is the font, which has no entry
    // here.
    int resource;
    int width, height;
    int colourType;
};

const OutputCase outputCases[] = {
    { "ring-bg.png", 1, g::ringImageSize, g::ringImageSize, rgba },
    { "ring-active.png", 2, g::ringImageSize, g::ringImageSize, rgba },
    { "ring-pointer.png", 3, g::pointerFrameSize, g::pointerFrameSize * g::pointerFrameCount, rgba },
    { "background.png", 4, g::backgroundWidth, g::backgroundHeight, rgb },
    { "drop.png", 5, g::dropWidth, g::dropHeight, rgba },
    { "lens.png", 6, g::lensImageSize, g::lensImageSize, rgba },
    { "button-off.png", 7, g::buttonImageWidth, g::buttonImageHeight, rgba },
    { "button-on.png", 8, g::buttonImageWidth, g::buttonImageHeight, rgba },
};

class ArtGeneratorOutput : public testing::TestWithParam<OutputCase>
{
};

TEST_P (ArtGeneratorOutput, IsAPlainPngOfItsSizeAndLayout)
{
    const auto& c = GetParam();
    juce::MemoryBlock file;
    // Stops this case if the file cannot be read, and reports which file it was.
    ASSERT_TRUE (juce::File (KALVO_ART_DIR).getChildFile (c.file).loadFileAsData (file)) << c.file;

    const auto png = summarise (file);
    EXPECT_EQ (png.width, static_cast<juce::uint32> (c.width));
    EXPECT_EQ (png.height, static_cast<juce::uint32> (c.height));
    EXPECT_EQ (png.bitDepth, 8);
    EXPECT_EQ (png.colourType, c.colourType);

    // Plain: no ancillary chunks (gamma, colour profile, text, time).
    for (const auto& chunk : png.chunks)
        EXPECT_TRUE (chunk == "IHDR" || chunk == "IDAT" || chunk == "IEND") << c.file << ": " << chunk;

    // An out-of-range index on a JUCE StringArray yields an empty string, so a file with no chunks
    // fails here instead of crashing.
    EXPECT_EQ (png.chunks[png.chunks.size() - 1], "IEND");
}

TEST_P (ArtGeneratorOutput, IsEmbeddedAsItsResource)
{
    const auto& c = GetParam();
    juce::MemoryBlock file;
    ASSERT_TRUE (juce::File (KALVO_ART_DIR).getChildFile (c.file).loadFileAsData (file));

    int size = 0;
    // A resource of 3, for example, looks up "temp_binary_data_3".
    const auto* data = BinaryData::getNamedResource (("temp_binary_data_" + juce::String (c.resource)).toRawUTF8(), size);
    ASSERT_NE (data, nullptr);
    // The embedded bytes must match the file on disk exactly, not just decode to the same image.
    EXPECT_EQ (juce::MemoryBlock (data, static_cast<size_t> (size)), file);
}

// Turns names such as "ring-bg.png" into "ring_bg_png", because GoogleTest accepts only letters,
// digits and underscores in parameter names.
INSTANTIATE_TEST_SUITE_P (Images, ArtGeneratorOutput, testing::ValuesIn (outputCases),
                          [] (const testing::TestParamInfo<OutputCase>& param)
                          { return juce::File::createLegalFileName (param.param.file).replaceCharacters (".-", "__").toStdString(); });
} // namespace
