// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace kalvo::offline
{
/** The renderer's stderr while a batch runs: one progress bar for all files, and failures
    and warnings reported by file name. Workers report from their own threads; the bar is drawn only
    when redraw() is called. */
class BatchConsole
{
public:
    /** Quiet, warnings are counted and summed up in one line at the end. */
    BatchConsole (int files, bool showProgress, bool quiet);

    /** Lock-free: called by a worker for every block it renders. */
    void setProgress (int file, double fraction);

    /** A line about one input: a failure. */
    void report (const juce::File& input, const juce::String& message);

    /** What the user should know of one input's good render: a line each, unless quiet. */
    void warn (const juce::File& input, const juce::StringArray& warnings);

    /** Draws the bar again if its percentage changed. */
    void redraw();

    /** Draws the final state of the bar and ends its line; quiet, sums up the warnings. */
    void finish();

private:
    void drawBar (int percent);

    const int files;
    const bool showProgress;
    const bool quiet;
    int filesWithWarnings = 0;
    std::unique_ptr<std::atomic<float>[]> fractions;
    std::mutex output;
    int lastPercent = -1;
};
} // namespace kalvo::offline
