// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "tools/render/BatchConsole.h"
#include "tools/render/CommandLine.h"
#include "tools/render/StopSignals.h"

namespace kalvo::offline
{
/** How the caller's users ask for what the hints of failures and warnings suggest. */
struct HintWording
{
    juce::String floatOption;                                   // keeps samples beyond full scale
    std::function<juce::String (const juce::File&)> folderHint; // how to render the files in a folder
};

/** The command line's: --float, and a folder's files given with --out-dir. */
extern const HintWording commandLineWording;

/** Renders one file through the renderer into its output, never leaving a half-written
    file; the failure's message otherwise. What the user should know of a good render
    (overs clipped, an input cut short) is added to warnings. */
juce::Result renderFile (OfflineRenderer& renderer, const FileJob& file, bool floatOutput, const HintWording& wording, const ProgressCallback& progress, juce::StringArray& warnings);

struct BatchOutcome
{
    int failedFiles = 0;
    int renderedFiles = 0;
    int stopSignal = 0; // the signal that stopped the batch, or 0
};

/** Renders every file of the job, job.workers at a time, each worker with its own
    processor. A failed file is reported to the console and the others still render.
    A stop signal ends every render between two blocks and removes its unfinished file. */
BatchOutcome renderBatch (const RenderJob& job, BatchConsole& console, StopSignals& stopSignals);
} // namespace kalvo::offline
