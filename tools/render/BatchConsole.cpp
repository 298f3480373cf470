// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/render/BatchConsole.h"

#include "tools/render/Counted.h"

#include <iostream>

namespace kalvo::offline
{
namespace
{
// Width of the bar in characters, not counting its brackets and percentage.
constexpr int progressBarWidth = 40;
// A carriage return, then the terminal escape that erases from the cursor to the end of the line.
constexpr auto eraseLine = "\r\033[K";
} // namespace

BatchConsole::BatchConsole (int fileCount, bool show, bool beQuiet)
    : files (fileCount), showProgress (show), quiet (beQuiet), fractions (new std::atomic<float>[static_cast<size_t> (fileCount)])
{
    // Each file starts at zero, so the bar starts at 0%.
    for (int i = 0; i < files; ++i)
        fractions[static_cast<size_t> (i)] = 0.0f;
}

void BatchConsole::setProgress (int file, double fraction)
{
    // Relaxed, since the value is only read for display and orders no other data.
    fractions[static_cast<size_t> (file)].store (static_cast<float> (fraction), std::memory_order_relaxed);
}

void BatchConsole::report (const juce::File& input, const juce::String& message)
{
    // One mutex guards every write to stderr and lastPercent, so worker messages and the main
    // thread's bar never interleave.
    const std::scoped_lock lock (output);
    if (showProgress && lastPercent >= 0)
    {
        std::cerr << eraseLine;
        lastPercent = -1; // the next redraw brings the bar back below the message
    }
    std::cerr << "kalvo-render: " << input.getFullPathName() << ": " << message << std::endl;
}

void BatchConsole::warn (const juce::File& input, const juce::StringArray& warnings)
{
    if (warnings.isEmpty())
        return;

    if (quiet)
    {
        const std::scoped_lock lock (output);
        // Counted under the lock because several workers may call warn at once.
        ++filesWithWarnings;
        return;
    }

    for (const auto& warning : warnings)
        report (input, warning);
}

void BatchConsole::redraw()
{
    if (! showProgress)
        return;

    // Sums the fractions without the lock; each load is atomic, and the sum may mix older and
    // newer values.
    double done = 0.0;
    for (int i = 0; i < files; ++i)
        done += static_cast<double> (fractions[static_cast<size_t> (i)].load (std::memory_order_relaxed));

    const std::scoped_lock lock (output);
    // The mean fraction as a percentage: three files at 1.0, 0.5 and 0.0 give 50.
    const auto percent = juce::roundToInt (100.0 * done / files);
    if (percent != lastPercent)
        drawBar (percent);
}

void BatchConsole::finish()
{
    // Runs first, so the bar shows every file's final fraction before its line is ended.
    redraw();
    const std::scoped_lock lock (output);
    if (showProgress && lastPercent >= 0)
        std::cerr << std::endl;
    if (filesWithWarnings > 0)
        std::cerr << "kalvo-render: " << counted (filesWithWarnings, "file") << " rendered with warnings (samples clipped, or an input that ends early): "
                  << "leave out --quiet to see them" << std::endl;
}

void BatchConsole::drawBar (int percent)
{
    lastPercent = percent;
    // Integer division rounds down: 37% fills 40 * 37 / 100 = 14 of the 40 characters.
    const auto filled = progressBarWidth * percent / 100;
    std::cerr << "\r[" << std::string (static_cast<size_t> (filled), '#') << std::string (static_cast<size_t> (progressBarWidth - filled), '-')
              << "] " << percent << "%" << std::flush;
}
} // namespace kalvo::offline
