// SPDX-License-Identifier: AGPL-3.0-or-later
// kalvo-render: renders audio files through KALVO offline.
#include "tools/render/BatchRender.h"

#include <iostream>
#include <unistd.h>

int main (int argc, char** argv)
{
    using namespace kalvo::offline;
    // Workers default to the CPU count the system reports.
    StopSignals stopSignals; // before any thread starts

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = parseCommandLine (args, juce::SystemStats::getNumCpus());

    if (std::holds_alternative<HelpRequest> (parsed))
    {
        std::cout << usageText;
        return 0;
    }

    if (std::holds_alternative<VersionRequest> (parsed))
    {
        std::cout << "kalvo-render " << JucePlugin_VersionString << '\n';
        return 0;
    }

    // An error message may span several lines, and each line is printed with the tool's name in
    // front of it.
    if (const auto* error = std::get_if<juce::String> (&parsed))
    {
        for (const auto& line : juce::StringArray::fromLines (*error))
            std::cerr << "kalvo-render: " << line << std::endl;
        return 1;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto& job = std::get<RenderJob> (parsed);
    // Live progress is asked for only when the run is not quiet and stderr is a terminal, so piped
    // or redirected stderr gets none of it.
    BatchConsole console (static_cast<int> (job.files.size()), ! job.quiet && isatty (STDERR_FILENO) != 0, job.quiet);
    const auto outcome = renderBatch (job, console, stopSignals);
    // The notice needs at least one rendered file and neither amount nor state set, so a quiet run
    // or one that rendered nothing prints no notice.
    if (outcome.renderedFiles > 0 && ! job.quiet && ! job.settings.amount.has_value() && ! job.settings.state.has_value())
        std::cerr << "kalvo-render: " << defaultAmountNotice << std::endl;
    // A stop signal that ended the run goes to stopSignals.endWith; otherwise the exit code is 1
    // if any file failed and 0 if none did.
    if (outcome.stopSignal != 0)
        stopSignals.endWith (outcome.stopSignal);
    return outcome.failedFiles == 0 ? 0 : 1;
}
