// SPDX-License-Identifier: AGPL-3.0-or-later
// kalvo-demo: renders a synthesised clip through every mode and draws an overview.
#include "plugin/engine/Modes.h"
#include "tools/demo/DemoClip.h"
#include "tools/demo/OverviewPlot.h"
#include "tools/render/OfflineRender.h"
#include "tools/render/PendingOutput.h"

#include <iostream>

namespace
{
// Every mode is rendered once at each of these amounts; names show them with one decimal place, as
// 0.5 and 1.0.
constexpr std::array<float, 2> amounts { 0.5f, 1.0f };

int fail (const juce::String& message)
{
    std::cerr << "kalvo-demo: " << message << std::endl;
    return 1;
}
} // namespace

int main (int argc, char** argv)
{
    // Exactly one argument that is not an option is accepted. "--help" prints the usage and exits
    // with 0, and any other option or argument count exits with 1.
    if (argc != 2 || juce::String (argv[1]).startsWith ("-"))
    {
        std::cerr << "Usage: kalvo-demo OUTPUT-FOLDER\n"
                     "Writes input.wav, one WAV per mode at amounts 0.5 and 1, and overview.png.\n";
        return argc == 2 && juce::String (argv[1]) == "--help" ? 0 : 1;
    }

    // JUCE is initialised here, before the plot draws text and images.
    const juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is resolved against the working directory.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[1]));
    if (! folder.createDirectory())
        return fail ("cannot create " + folder.getFullPathName());

    const auto rate = kalvo::demo::clipSampleRate;
    // The input comes first: every render reads tracks.front(), and plotOverview draws the first
    // row as the input.
    std::vector<kalvo::demo::Track> tracks { { "input", kalvo::demo::synthesiseClip() } };

    for (int mode = 0; mode < kalvo::modes::count; ++mode)
    {
        for (const auto amount : amounts)
        {
            kalvo::offline::RenderSettings settings;
            settings.mode = mode;
            settings.amount = amount;
            // The render finishes before push_back runs, so the reference to the input's audio is
            // not used after the vector grows.
            tracks.push_back ({ juce::String (kalvo::modes::table[static_cast<size_t> (mode)].name) + " " + juce::String (amount, 1),
                                kalvo::offline::OfflineRenderer (settings).render (tracks.front().audio, rate) });
        }
    }

    for (const auto& track : tracks)
    {
        // Names are lowercased with spaces turned into hyphens, so "input" is written as
        // input.wav.
        const auto file = folder.getChildFile (track.name.toLowerCase().replace (" ", "-") + ".wav");
        // The first failed write ends the run with exit code 1, and files already written are left
        // in place.
        if (const auto written = kalvo::offline::writeAtomically (file, kalvo::offline::OutputFormat::wav, track.audio, rate, false); written.failed())
            return fail (written.getErrorMessage());
        std::cout << file.getFullPathName() << "\n";
    }

    const auto png = folder.getChildFile ("overview.png");
    juce::FileOutputStream stream (png);
    juce::PNGImageFormat format;
    // Seeking to 0 and truncating ensures that an older, longer overview.png leaves no trailing
    // bytes after the new image.
    if (! stream.openedOk() || ! stream.setPosition (0) || ! stream.truncate().wasOk()
        || ! format.writeImageToStream (kalvo::demo::plotOverview (tracks, rate), stream))
        return fail ("cannot write " + png.getFullPathName());

    std::cout << png.getFullPathName() << "\n";
    return 0;
}
