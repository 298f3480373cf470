// SPDX-License-Identifier: AGPL-3.0-or-later
// Arbitrary text typed into a host's parameter field, for both parameters.
#include "plugin/engine/Modes.h"
#include "plugin/state/Parameters.h"
#include "plugin/PluginProcessor.h"
#include "tests/fuzz/FuzzChecks.h"

#include <cstddef>
#include <cstdint>

namespace
{
constexpr std::size_t maxFieldLength = 8; // 0 means no limit

HarloAudioProcessor& processor()
{
    // Text conversion keeps no state, so one instance serves every input; it lives as long
    // as the process, since the fuzzer exits without unwinding.
    static auto* instance = new HarloAudioProcessor();
    return *instance;
}

/** Hosts hand over text as valid strings: each byte becomes one character, read as Latin-1. */
juce::String textFrom (const std::uint8_t* data, std::size_t size)
{
    juce::String text;
    text.preallocateBytes (2 * size);

    for (std::size_t i = 0; i < size; ++i)
        text += juce::String::charToString (static_cast<juce::juce_wchar> (data[i]));

    return text;
}

/** A "MODE" text is either exactly one of the choice names or the first choice. */
float expectedModeValue (const juce::String& text)
{
    const auto index = juce::jmax (0, kalvo::modes::indexOf (text.toRawUTF8()));
    return static_cast<float> (index) / static_cast<float> (kalvo::modes::count - 1);
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    juce::initialiseJuce_GUI();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = textFrom (data, size);

    auto& apvts = processor().apvts;

    for (auto* param : { apvts.getParameter (kalvo::params::amountId), apvts.getParameter (kalvo::params::modeId) })
    {
        const auto value = param->getValueForText (text);

        kalvo::fuzz::require (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "text gives a value within 0 to 1");

        // What the host shows for that value, cut to its field or not, reads back to the same.
        const auto fieldLength = static_cast<int> (size % maxFieldLength);
        const auto shown = param->getText (value, fieldLength);
        kalvo::fuzz::require (param->getText (param->getValueForText (shown), fieldLength) == shown, "shown text reads back stably");

        param->setValueNotifyingHost (value);
        kalvo::fuzz::requireParametersInRange (processor());
    }

    auto* mode = apvts.getParameter (kalvo::params::modeId);
    kalvo::fuzz::require (juce::exactlyEqual (mode->getValueForText (text), expectedModeValue (text)), "MODE text is an exact choice name or the first choice");
    return 0;
}
