// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "tools/render/OfflineRender.h"
#include "tools/render/OutputFormat.h"

#include <variant>
#include <vector>

namespace kalvo::offline
{
/** One file to render and where its result goes. */
struct FileJob
{
    juce::File input;
    juce::File output;
    OutputFormat format = OutputFormat::wav;
    bool makeFolders = false;     // create the output's folder, as mkdir -p would
    bool replaceReadOnly = false; // replace an existing output even if it is read-only
};

/** A parsed command line of the renderer. */
struct RenderJob
{
    std::vector<FileJob> files;
    RenderSettings settings;
    bool floatOutput = false;
    int workers = 1;
    bool quiet = false;
};


struct HelpRequest
{
};

struct VersionRequest
{
};

/** The job, a request for help or the version, or a one-line error message. */
using ParsedCommandLine = std::variant<RenderJob, HelpRequest, VersionRequest, juce::String>;

/** The largest host block size the renderer takes. */
inline constexpr int maxBlockSize = 65536;

/** The index of the mode a name stands for, in any case; or a message naming the modes. */
std::variant<int, juce::String> modeNamed (const juce::String& name);

/** Reads the arguments; workers defaults to defaultWorkers. */
ParsedCommandLine parseCommandLine (const juce::StringArray& args, int defaultWorkers);

extern const char* const usageText;

/** Said after a render when neither --amount nor --state set AMOUNT. */
extern const char* const defaultAmountNotice;
} // namespace kalvo::offline
