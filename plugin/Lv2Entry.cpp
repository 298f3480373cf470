// SPDX-License-Identifier: AGPL-3.0-or-later
// The LV2 entry point, in front of JUCE's. It hands JUCE's wrapper a cleaned-up feature
// list, so hosts with quirks can load the plug-in instead of crashing or failing it.

// The build renames JUCE's entry point for this target; this file defines the real one.
#undef lv2_descriptor
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>

#include <array>
#include <cstring>

extern "C" const LV2_Descriptor* juceLv2Descriptor (uint32_t index);

namespace
{
constexpr size_t maxHostFeatures = 64;

const LV2_Feature boundedBlockLength { LV2_BUF_SIZE__boundedBlockLength, nullptr };

/** Drops features without a URI (JUCE would pass them to strcmp). A host that gives a
    maximum block length but does not promise to keep to it is still safe: the processor
    takes longer blocks in chunks of the prepared size, so the promise is added. */
LV2_Handle instantiate (const LV2_Descriptor* descriptor, double sampleRate, const char* bundlePath, const LV2_Feature* const* hostFeatures)
{
    std::array<const LV2_Feature*, maxHostFeatures + 2> features {};
    size_t count = 0;
    bool bounded = false;

    for (auto feature = hostFeatures; feature != nullptr && *feature != nullptr && count < maxHostFeatures; ++feature)
    {
        if ((*feature)->URI == nullptr)
            continue;

        bounded = bounded || std::strcmp ((*feature)->URI, LV2_BUF_SIZE__boundedBlockLength) == 0;
        features[count++] = *feature;
    }

    if (! bounded)
        features[count++] = &boundedBlockLength;

    return juceLv2Descriptor (0)->instantiate (descriptor, sampleRate, bundlePath, features.data());
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    static const LV2_Descriptor descriptor = []
    {
        auto result = *juceLv2Descriptor (0);
        result.instantiate = instantiate;
        return result;
    }();

    return index == 0 ? &descriptor : nullptr;
}
