#pragma once

#include "tools/render/BatchConsole.h"
#include "tools/render/CommandLine.h"

namespace kalvo::offline
{
/** Renders one file through the renderer into its output, never leaving a half-written
    file; the failure's message otherwise. */
juce::Result renderFile (OfflineRenderer& renderer, const FileJob& file, bool floatOutput, const ProgressCallback& progress);

/** Renders every file of the job, job.workers at a time, each worker with its own
    processor. A failed file is reported to the console and the others still render.
    Returns the number of files that failed. */
int renderBatch (const RenderJob& job, BatchConsole& console);
} // namespace kalvo::offline
