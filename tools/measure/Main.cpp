// SPDX-License-Identifier: AGPL-3.0-or-later
// kalvo-measure: KALVO's curves as CSV files, for a producer's eye and for the tests.
#include "plugin/engine/Modes.h"
#include "plugin/engine/Voicing.h"
#include "plugin/engine/Crossover.h"
#include "tools/demo/DemoClip.h"
#include "tools/measure/Measurements.h"

#include <deque>
#include <iostream>

namespace
{
using namespace kalvo::measure;

/** How finely everything is measured: the full set for the pictures, a quick one for CI. */
struct Detail
{
    // Spacing of the input levels in static-curves.csv, which run from lowestCurveDb to
    // highestCurveDb: a step of 1 dB gives 67 levels and a step of 2 dB gives 34.
    double levelStepDb;
    // Passed straight to staticCurve and sineGainDb as the settle and analyse times of every
    // steady sine.
    Timing timing;
    // Points per octave between lowestHz and highestHz. At 24 the span of about 11.1 octaves takes
    // 267 steps, so 268 frequencies; at 6 it takes 67 steps, so 68 frequencies.
    int zeroAmountPointsPerOctave, responsePointsPerOctave;
    // Length of the drum clip in bars; the clip is cut or stretched to this many bars before its
    // compressor gains are measured.
    int dynamicsBars;
    // Spacing of the rows in dynamics.csv, used both for the input peak and for the RMS windows in
    // compressorGains.
    double dynamicsStepSeconds;
};

// The set used when --quick is absent; its fields follow the order of Detail's members.
constexpr Detail full { 1.0, { 0.4, 0.2 }, 24, 6, 2, 0.001 };
// The coarse set chosen by --quick: fewer levels, shorter settling, fewer frequencies, one bar and
// 5 ms steps.
constexpr Detail quick { 2.0, { 0.3, 0.1 }, 6, 2, 1, 0.005 };

constexpr double curveRate = 48000.0;
constexpr double lowestCurveDb = -60.0, highestCurveDb = 6.0;
// AMOUNT values plotted in static-curves.csv; each mode gets one curve per amount and per
// frequency in curveFrequencies.
constexpr std::array curveAmounts { 0.25f, 0.5f, 1.0f };
constexpr std::array curveFrequencies { 1000.0, 100.0 };
constexpr double lowestHz = 10.0, highestHz = 22000.0;
constexpr std::array responseLevelsDb { -40.0, -6.0 };
// The aliasing test uses a 44.1 kHz chain so that harmonics of the tones fold at 22.05 kHz. For
// example, the second harmonic of 13 kHz lies near 26 kHz and is heard near 18.1 kHz.
constexpr double aliasingRate = 44100.0, aliasingLevelDb = -1.0, aliasingSettleSeconds = 0.3;
constexpr std::array aliasingTones { 7000.0, 13000.0 };
/** AMOUNT of the loud measurements: the wet signal alone, and Extra's lowest threshold. */
constexpr float loudAmount = 1.0f;

/** A CSV file written row by row; numbers in fixed decimals so that runs compare byte for byte. */
class Csv
{
public:
    // Only the header is stored here; the file on disk is not touched until write() is called.
    Csv (const juce::File& folder, const char* name, const char* header)
        : file (folder.getChildFile (name))
    {
        text.append (header).append ("\n");
    }

    // Each argument is formatted by the matching cell overload. The fold expression adds the cells
    // in argument order, so the columns follow the header.
    template <typename... Cells>
    void row (const Cells&... cells)
    {
        juce::StringArray line;
        (line.add (cell (cells)), ...);
        text.append (line.joinIntoString (",").toStdString()).append ("\n");
    }

    // Replaces the whole file with plain text that has no byte-order mark and always uses "\n"
    // line endings, so the output is the same on every platform; returns false if the write fails.
    bool write() const { return file.replaceWithText (juce::String (text), false, false, "\n"); }
    juce::String path() const { return file.getFullPathName(); }

private:
    // Four decimals, so -6.0 is written as "-6.0000". NaN or infinite values become empty cells;
    // this covers compressorGains' silent bands and a zero magnitude in the flat response.
    static juce::String cell (double value) { return std::isfinite (value) ? juce::String (value, 4) : juce::String(); }
    static juce::String cell (float value) { return cell (static_cast<double> (value)); }
    static juce::String cell (int value) { return juce::String (value); }
    static juce::String cell (const char* value) { return value; }

    juce::File file;
    std::string text; // appending to a juce::String would copy the whole text each time

};

// Callers pass only modes from 0 to kalvo::modes::count - 1, which this function uses as an index
// into the table.
const char* modeName (int mode) { return kalvo::modes::table[static_cast<size_t> (mode)].name; }

// Builds every file in memory and writes nothing to disk. The files come back in the order they
// were created, and main writes and prints them in that order.
std::deque<Csv> measureEverything (const juce::File& folder, const Detail& detail)
{
    // emplace_back on a deque leaves references to earlier elements valid. The three aliasing
    // references are held together while rows are added to each of them.
    std::deque<Csv> files; // rows go into each file after later ones are added

    auto& design = files.emplace_back (folder, "design.csv", "mode,band,threshold_db,ratio,attack_ms,release_ms");
    for (int mode = 0; mode < kalvo::modes::count; ++mode)
    {
        // Every row records the voicing at loudAmount, the setting used by the loud response and
        // the aliasing measurements.
        const auto voicing = kalvo::voicing::voicingFor (mode, loudAmount);
        for (const auto& [band, settings] : { std::pair { "low", voicing.low }, std::pair { "mid", voicing.mid }, std::pair { "high", voicing.high } })
            design.row (modeName (mode), band, settings.thresholdDb, settings.ratio, settings.attackMs, settings.releaseMs);
    }

    auto& crossover = files.emplace_back (folder, "crossover.csv", "low_mid_hz,mid_high_hz,oversampling_factor");
    // The oversampling factor is written as a literal 2 and is not read from the engine.
    crossover.row (kalvo::Crossover::lowMidHz, kalvo::Crossover::midHighHz, 2);

    auto& latency = files.emplace_back (folder, "latency.csv", "sample_rate,reported_samples,impulse_peak_samples");
    // For each rate, the latency the processor reports is set beside the measured delay of the
    // impulse peak, so the two can be compared.
    for (const auto rate : { 44100.0, 48000.0, 96000.0 })
        latency.row (static_cast<int> (rate), reportedLatency (rate), impulsePeakDelay (rate));

    std::vector<double> levels;
    // The 1e-9 margin keeps the top level. Repeated addition of the step may land slightly above
    // 6.0, and without the margin that last level would be dropped.
    for (auto level = lowestCurveDb; level <= highestCurveDb + 1.0e-9; level += detail.levelStepDb)
        levels.push_back (level);

    auto& curves = files.emplace_back (folder, "static-curves.csv", "mode,amount,frequency_hz,input_dbfs,output_dbfs");
    // Rows are ordered by mode, then amount, then frequency, then input level. That gives count ×
    // 3 × 2 × levels rows.
    for (int mode = 0; mode < kalvo::modes::count; ++mode)
        for (const auto amount : curveAmounts)
            for (const auto hz : curveFrequencies)
                for (const auto& point : staticCurve (mode, amount, hz, levels, curveRate, detail.timing))
                    curves.row (modeName (mode), amount, hz, point.inputDb, point.outputDb);

    auto& flat = files.emplace_back (folder, "response-amount0.csv", "frequency_hz,magnitude_db,phase_deg");
    const auto frequencies = logSpaced (lowestHz, highestHz, detail.zeroAmountPointsPerOctave);
    const auto response = zeroAmountResponse (frequencies, curveRate);
    for (size_t i = 0; i < frequencies.size(); ++i)
        flat.row (frequencies[i], 20.0 * std::log10 (std::abs (response[i])), juce::radiansToDegrees (std::arg (response[i])));

    auto& loud = files.emplace_back (folder, "response-amount1.csv", "mode,input_dbfs,frequency_hz,gain_db");
    for (int mode = 0; mode < kalvo::modes::count; ++mode)
        for (const auto level : responseLevelsDb)
            for (const auto hz : logSpaced (lowestHz, highestHz, detail.responsePointsPerOctave))
                loud.row (modeName (mode), level, hz, sineGainDb (mode, loudAmount, hz, level, curveRate, detail.timing));

    auto& spectra = files.emplace_back (folder, "aliasing-spectrum.csv", "chain,tone_hz,frequency_hz,level_dbc");
    auto& components = files.emplace_back (folder, "aliasing-components.csv", "chain,tone_hz,harmonic,harmonic_hz,heard_at_hz,level_dbc,aliased");
    auto& summary = files.emplace_back (folder, "aliasing-summary.csv", "chain,tone_hz,largest_alias_dbc");
    // The 2x chain is the full processor, and the 1x chain is PlainChain at the host rate. Both
    // use Extra's voicing, so the two chains differ only in their oversampling.
    for (const auto& [chain, oversampling] : { std::pair { "2x", Oversampling::twoTimes }, std::pair { "1x", Oversampling::none } })
        for (const auto tone : aliasingTones)
        {
            const auto spectrum = toneSpectrum (oversampling, tone, aliasingLevelDb, aliasingRate, kalvo::voicing::extraMode, loudAmount, aliasingSettleSeconds);
            // Bin 0 is skipped, so the DC level never appears in the spectrum rows.
            for (size_t bin = 1; bin < spectrum.levelsDbc.size(); ++bin)
                spectra.row (chain, spectrum.toneHz, static_cast<double> (bin) * spectrum.binHz, spectrum.levelsDbc[bin]);
            for (const auto& c : spectrum.components)
                components.row (chain, spectrum.toneHz, c.harmonic, c.hz, c.heardAtHz, c.levelDbc, c.aliased ? 1 : 0);
            summary.row (chain, spectrum.toneHz, spectrum.largestAliasDbc);
        }

    auto& dynamics = files.emplace_back (folder, "dynamics.csv", "mode,amount,time_s,input_dbfs,low_db,mid_db,high_db");
    auto drums = kalvo::demo::synthesiseClip (kalvo::demo::ClipParts::drumsOnly);
    // Keeps only the first channel and sets the length to dynamicsBars whole bars.
    drums.setSize (1, detail.dynamicsBars * kalvo::demo::barSamples(), true);
    // The step is expressed in samples at the clip's rate, rounded; 1 ms at 44.1 kHz would give 44
    // samples.
    const auto stepSamples = static_cast<int> (std::round (detail.dynamicsStepSeconds * kalvo::demo::clipSampleRate));
    for (int mode = 0; mode < kalvo::modes::count; ++mode)
    {
        const auto gains = compressorGains (drums, kalvo::demo::clipSampleRate, mode, loudAmount, detail.dynamicsStepSeconds);
        // There is one row per full step that compressorGains produced; that function drops any
        // partial step at the end of the clip.
        for (size_t step = 0; step < gains.low.size(); ++step)
        {
            const auto start = static_cast<int> (step) * stepSamples;
            // The peak of the input over the same step as each gain. The length is clamped so that
            // the last window stays inside the clip.
            const auto peak = drums.getMagnitude (0, start, juce::jmin (stepSamples, drums.getNumSamples() - start));
            dynamics.row (modeName (mode), loudAmount, static_cast<double> (step) * detail.dynamicsStepSeconds,
                          20.0 * std::log10 (static_cast<double> (juce::jmax (peak, 1.0e-10f))), gains.low[step], gains.mid[step], gains.high[step]);
        }
    }

    return files;
}
} // namespace

int main (int argc, char** argv)
{
    // argv[0], the program's name, is left out.
    const juce::StringArray args (argv + 1, argc - 1);
    const auto isQuick = args.contains ("--quick");
    const auto folders = [&]
    {
        // removeString removes every "--quick", so any remaining argument counts as a folder.
        auto rest = args;
        rest.removeString ("--quick");
        return rest;
    }();

    // Exactly one folder is accepted, and an argument starting with "-" that is not --quick is
    // treated as an error.
    if (args.contains ("--help") || folders.size() != 1 || folders[0].startsWith ("-"))
    {
        std::cerr << "Usage: kalvo-measure OUTPUT-FOLDER [--quick]\n"
                     "Measures KALVO's static curves, frequency responses, aliasing, latency and\n"
                     "compressor gains into CSV files; --quick measures coarsely, for the tests.\n";
        // Asking for help succeeds, while wrong usage fails with exit status 1.
        return args.contains ("--help") ? 0 : 1;
    }

    // Keeps JUCE initialised for the rest of main, before any processor is constructed by the
    // measurements.
    const juce::ScopedJuceInitialiser_GUI juce;
    // A relative path is resolved against the working directory, and an absolute one is used as it
    // is.
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (folders[0]);
    // An existing folder counts as success, so runs may reuse and overwrite an output folder.
    if (! folder.createDirectory())
    {
        std::cerr << "kalvo-measure: cannot create " << folder.getFullPathName() << std::endl;
        return 1;
    }

    // All measurements finish before the first file is written. If a write fails the program
    // stops, and files already written stay on disk.
    for (const auto& csv : measureEverything (folder, isQuick ? quick : full))
    {
        if (! csv.write())
        {
            std::cerr << "kalvo-measure: cannot write " << csv.path() << std::endl;
            return 1;
        }
        // Prints each path only after its file has been written.
        std::cout << csv.path() << "\n";
    }
    return 0;
}
