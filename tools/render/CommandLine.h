#pragma once

#include "tools/render/OfflineRender.h"

#include <variant>

namespace kalvo::offline
{
/** A parsed command line of the renderer. */
struct RenderJob
{
    juce::File input;
    juce::File output;
    RenderSettings settings;
    bool floatOutput = false;
};

struct HelpRequest
{
};

/** The job, a request for help, or a one-line error message. */
using ParsedCommandLine = std::variant<RenderJob, HelpRequest, juce::String>;

ParsedCommandLine parseCommandLine (const juce::StringArray& args);

extern const char* const usageText;
} // namespace kalvo::offline
