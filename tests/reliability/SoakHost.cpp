// SPDX-License-Identifier: AGPL-3.0-or-later
// A JACK client hosting several instances of one plug-in, as a session with one on every track
// does, for runs too long for CI (scripts/soak.sh starts it). Each instance plays the demo
// clip from its own point, its automated parameters jump to random values at random times,
// and the first instance's editor can stay open or be opened and closed over and over.
// It prints a status line every minute and a summary at the end, and fails when any output
// is not finite or passes the ceiling, or when the server goes away.
//
// kalvo_soak_host --format LV2|VST3 --bundle PATH --server NAME --seconds N
//     [--instances N] [--automate NAME,NAME] [--ceiling PEAK] [--editor] [--editor-cycles N]
#include "tools/demo/DemoClip.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <jack/jack.h>

#include "tests/WindowManagerAtoms.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <sys/resource.h>

namespace
{
// Hosts several instances of one plug-in under a JACK client: JACK's process thread drives the
// audio while the main thread runs JUCE's message loop. The constructor connects, loads the
// bundle, creates and prepares one Track per instance and registers the callbacks. run then
// activates the client, warms up, resets the counters, and either cycles the first editor or
// prints a status line each interval. On each period, process fills every track from the clip,
// moves its automated parameters, times processBlock, checks the output and mixes it into two
// ports, using atomic counters that the message thread reads.
constexpr int maxPeriod = 8192;
constexpr int defaultInstances = 16;
// moveParameters turns this mean interval into a number of periods.
constexpr double meanAutomationSeconds = 0.1;
// Time and CPU figures start only after this warm-up, so loading and the first periods stay out of
// them.
constexpr double warmUpSeconds = 10.0;
constexpr double statusSeconds = 60.0;
constexpr double connectSeconds = 10.0;
// A quarter of this time is also served after the editor is destroyed on even cycles.
constexpr int editorOpenMilliseconds = 40;

// Set by the signal handler that main installs and polled through stopped(), so both loops end
// early and run still prints its summary.
std::atomic<bool> interrupted { false };

/** CPU time this process has used, on every thread. */
double cpuSeconds()
{
    // ru_utime and ru_stime are user and system time; RUSAGE_SELF counts every thread, JACK's
    // included.
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_usec) / 1.0e6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

double residentMegabytes()
{
    // Linux reports VmRSS in kB; if the line is missing, 0 is returned.
    std::ifstream status ("/proc/self/status");
    std::string key;
    double kilobytes = 0.0;

    // Skips whitespace-separated tokens until "VmRSS:" is followed by a number.
    while (status >> key)
        if (key == "VmRSS:" && status >> kilobytes)
            break;

    return kilobytes / 1024.0;
}

/** One track: its instance, its buffer, its place in the clip and what it measured. */
struct Track
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::vector<juce::AudioProcessorParameter*> automated;
    // Allocated at maxPeriod so process can shrink it to the period without reallocating on the
    // audio thread.
    juce::AudioBuffer<float> buffer { 2, maxPeriod };
    int clipPosition = 0;
    // Starts at 0, so the first period already moves the parameters.
    int periodsToNextMove = 0;
    juce::Random random;

    // Written by the process thread, then read and reset by the message thread.
    std::atomic<std::int64_t> processNanoseconds { 0 };
    std::atomic<std::int64_t> worstNanoseconds { 0 };
};

class SoakHost
{
public:
    SoakHost (const juce::ArgumentList& args)
        : clip (kalvo::demo::synthesiseClip()),
          ceiling (args.containsOption ("--ceiling") ? args.getValueForOption ("--ceiling").getFloatValue() : 0.0f)
    {
        const auto serverName = args.getValueForOption ("--server");
        client = connect (serverName);

        if (client == nullptr)
            fail ("cannot connect to the JACK server \"" + serverName + "\"");

        sampleRate = jack_get_sample_rate (client);
        // Track buffers hold at most maxPeriod samples, hence the check below.
        period = static_cast<int> (jack_get_buffer_size (client));

        if (period > maxPeriod)
            fail ("period longer than " + juce::String (maxPeriod));

        auto format = makeFormat (args.getValueForOption ("--format"));
        juce::OwnedArray<juce::PluginDescription> types;
        format->findAllTypesForFile (types, args.getValueForOption ("--bundle"));

        if (types.isEmpty())
            fail ("no plug-in in " + args.getValueForOption ("--bundle"));

        const auto instances = args.containsOption ("--instances") ? args.getValueForOption ("--instances").getIntValue() : defaultInstances;
        // Names are compared with getName (100); a name that matches no parameter automates
        // nothing.
        const auto automatedNames = juce::StringArray::fromTokens (args.getValueForOption ("--automate"), ",", {});

        for (int i = 0; i < instances; ++i)
        {
            auto& track = *tracks.add (new Track());
            juce::String error;
            track.instance = format->createInstanceFromDescription (*types[0], sampleRate, period, error);

            if (track.instance == nullptr)
                fail ("cannot create an instance: " + error);

            track.instance->prepareToPlay (sampleRate, period);
            // Spreads start points evenly: with 4 instances and a 48000-sample clip they are 0,
            // 12000, 24000 and 36000.
            track.clipPosition = (i * clip.getNumSamples()) / instances;
            // Seeds 1 to N give each track its own repeatable sequence.
            track.random.setSeed (i + 1);

            for (const auto& name : automatedNames)
                for (auto* param : track.instance->getParameters())
                    if (param->getName (100) == name)
                        track.automated.push_back (param);
        }

        // Declared before tracks, so it is destroyed after them and outlives every instance it
        // created.
        formatKeptAlive = std::move (format);

        for (const auto* name : { "out_1", "out_2" })
            outputs.push_back (jack_port_register (client, name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0));

        // Captureless lambdas convert to the C callbacks JACK takes; this comes back as their
        // argument.
        jack_set_process_callback (client, [] (jack_nframes_t frames, void* self) { return static_cast<SoakHost*> (self)->process (static_cast<int> (frames)); }, this);
        jack_set_xrun_callback (client, [] (void* self) { ++static_cast<SoakHost*> (self)->xruns; return 0; }, this);
        // Setting serverGone stops both loops and makes run fail.
        jack_on_shutdown (client, [] (void* self) { static_cast<SoakHost*> (self)->serverGone = true; }, this);
    }

    ~SoakHost()
    {
        if (client != nullptr)
        {
            // Deactivating first stops the process callbacks before the instances are released.
            jack_deactivate (client);
            jack_client_close (client);
        }

        for (auto* track : tracks)
            track->instance->releaseResources();
    }

    /** Runs for the given time, or opens and closes the first editor the given number of
        times, and answers whether every output stayed finite and within the ceiling. */
    bool run (double seconds, bool keepEditorOpen, int editorCycles)
    {
        // No process callback runs before activation.
        jack_activate (client);
        std::printf ("soak: %d instances, %.0f Hz, period %d, realtime %s\n", tracks.size(), sampleRate, period,
                     jack_is_realtime (client) ? "yes" : "no");

        std::unique_ptr<juce::AudioProcessorEditor> editor;

        if (keepEditorOpen)
            editor = openEditor();

        runFor (warmUpSeconds);
        const auto startMegabytes = residentMegabytes();
        const auto startXruns = xruns.load();
        const auto startCpuSeconds = cpuSeconds();
        // Only timing and the period count are reset, while xruns and CPU are taken as baselines;
        // largestPeak and nonFiniteSamples keep the warm-up, so pass or fail covers it too.
        resetMeasurements();
        const auto started = juce::Time::getMillisecondCounterHiRes();
        auto elapsed = [started] { return (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0; };

        if (editorCycles > 0)
        {
            for (int cycle = 0; cycle < editorCycles && ! stopped(); ++cycle)
            {
                auto cycling = openEditor();
                runFor (editorOpenMilliseconds / 1000.0);

                // Sometimes the host destroys the editor at once, sometimes after events are served.
                cycling.reset();
                // Even cycles serve events for 10 ms after the editor is destroyed; odd cycles
                // open the next one straight away.
                if (cycle % 2 == 0)
                    runFor (editorOpenMilliseconds / 4000.0);

                if ((cycle + 1) % 500 == 0)
                    printStatus ("editor cycles " + juce::String (cycle + 1), startXruns);
            }
        }
        else
        {
            // Each pass runs to the next multiple of statusSeconds, capped at seconds: 150 s gives
            // stops at 60, 120 and 150.
            for (double next = statusSeconds; elapsed() < seconds && ! stopped(); next += statusSeconds)
            {
                // Subtracting elapsed() absorbs the time taken by printing, so the stops stay on
                // the grid.
                runFor (juce::jmin (next, seconds) - elapsed());
                printStatus ("t " + juce::String (juce::roundToInt (elapsed())) + " s", startXruns);
            }
        }

        // Closing the editor first means the end memory figure excludes it.
        editor.reset();
        const auto endMegabytes = residentMegabytes();
        std::printf ("summary: seconds %.0f, xruns %d, whole process %.1f %% of one core, resident MB %.1f at the start "
                     "and %.1f at the end, largest output peak %.3f, non-finite samples %lld%s\n",
                     elapsed(), xruns.load() - startXruns, 100.0 * (cpuSeconds() - startCpuSeconds) / elapsed(),
                     startMegabytes, endMegabytes, static_cast<double> (largestPeak.load()),
                     static_cast<long long> (nonFiniteSamples.load()), serverGone ? ", the server went away" : "");
        // Xruns are only reported; they never fail the run.
        return nonFiniteSamples.load() == 0 && ! beyondCeiling.load() && ! serverGone.load();
    }

private:
    static void fail (const juce::String& why)
    {
        std::fprintf (stderr, "soak: %s\n", why.toRawUTF8());
        // Exit code 2 tells a setup failure apart from a failed soak, which returns 1.
        std::exit (2);
    }

    static std::unique_ptr<juce::AudioPluginFormat> makeFormat (const juce::String& name)
    {
        if (name == "LV2")
            return std::make_unique<juce::LV2PluginFormat>();
        if (name == "VST3")
            return std::make_unique<juce::VST3PluginFormat>();

        fail ("--format must be LV2 or VST3");
        return nullptr;
    }

    /** The server may still be starting: tries again until it answers. */
    static jack_client_t* connect (const juce::String& serverName)
    {
        // JackNoStartServer never launches a server; JackServerName makes jack_client_open use the
        // name passed last.
        const auto options = static_cast<jack_options_t> (JackNoStartServer | JackServerName);

        // Tries every 200 ms until connectSeconds have passed.
        for (auto deadline = juce::Time::getMillisecondCounterHiRes() + connectSeconds * 1000.0;
             juce::Time::getMillisecondCounterHiRes() < deadline;
             juce::Thread::sleep (200))
        {
            jack_status_t status {};
            if (auto* c = jack_client_open ("kalvo-soak", options, &status, serverName.toRawUTF8()))
                return c;
        }

        return nullptr;
    }

    bool stopped() const { return interrupted.load() || serverGone.load(); }

    void runFor (double seconds)
    {
        // The remaining time can be zero or negative once the loop has overrun its target, and
        // such calls are skipped.
        if (seconds > 0.0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (juce::roundToInt (seconds * 1000.0));
    }

    std::unique_ptr<juce::AudioProcessorEditor> openEditor()
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (tracks[0]->instance->createEditorIfNeeded());

        if (editor == nullptr)
            fail ("the plug-in has no editor");

        // Style flags 0 give a bare top-level window.
        editor->addToDesktop (0);
        editor->setVisible (true);
        return editor;
    }

    void resetMeasurements()
    {
        for (auto* track : tracks)
        {
            track->processNanoseconds = 0;
            track->worstNanoseconds = 0;
        }

        periods = 0;
    }

    void printStatus (const juce::String& when, int startXruns)
    {
        std::int64_t total = 0, worst = 0;

        for (const auto* track : tracks)
        {
            total += track->processNanoseconds.load();
            worst = std::max (worst, track->worstNanoseconds.load());
        }

        // For example, 64 frames at 48000 Hz give about 1333 us.
        const auto periodMicroseconds = 1.0e6 * period / sampleRate;
        // Mean processBlock time per instance per period, in us: 3.2e9 ns over 1000 periods and 16
        // tracks gives 200 us.
        const auto perInstance = periods.load() > 0 ? static_cast<double> (total) / 1000.0 / static_cast<double> (periods.load() * tracks.size()) : 0.0;
        std::printf ("%s: xruns %d, DSP load %.1f %%, per instance %.2f us a period (%.2f %% of one core), "
                     "worst %.0f us, resident MB %.1f, largest peak %.3f, non-finite %lld\n",
                     when.toRawUTF8(), xruns.load() - startXruns, static_cast<double> (jack_cpu_load (client)), perInstance,
                     100.0 * perInstance / periodMicroseconds, static_cast<double> (worst) / 1000.0, residentMegabytes(),
                     static_cast<double> (largestPeak.load()), static_cast<long long> (nonFiniteSamples.load()));
        // Flushing lets soak.sh see each line as it comes when stdout is a pipe.
        std::fflush (stdout);
    }

    int process (int frames)
    {
        std::array<float*, 2> out {};
        for (size_t ch = 0; ch < out.size(); ++ch)
        {
            out[ch] = static_cast<float*> (jack_port_get_buffer (outputs[ch], static_cast<jack_nframes_t> (frames)));
            // Zeroed because each track is added into the ports below.
            std::fill_n (out[ch], frames, 0.0f);
        }

        // With N tracks at full scale, the 1/N gain keeps the mix at full scale.
        const auto gain = 1.0f / static_cast<float> (tracks.size());
        juce::MidiBuffer midi;

        for (auto* track : tracks)
        {
            auto& buffer = track->buffer;
            // Keeps the existing allocation: the size only shrinks or grows within maxPeriod.
            buffer.setSize (2, frames, false, false, true);
            fillFromClip (*track, frames);
            moveParameters (*track);

            const auto before = std::chrono::steady_clock::now();
            track->instance->processBlock (buffer, midi);
            const auto took = std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now() - before).count();
            track->processNanoseconds += took;
            // Only the process thread writes this, so the separate load and store cannot race with
            // another writer.
            if (took > track->worstNanoseconds.load())
                track->worstNanoseconds = took;

            // Checked before the 1/N gain, so each track's own peak is compared with the ceiling.
            check (buffer);

            for (size_t ch = 0; ch < out.size(); ++ch)
                juce::FloatVectorOperations::addWithMultiply (out[ch], buffer.getReadPointer (static_cast<int> (ch)), gain, frames);
        }

        ++periods;
        return 0;
    }

    void fillFromClip (Track& track, int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                track.buffer.setSample (ch, i, clip.getSample (ch, track.clipPosition));

            // Wraps to the start of the clip.
            track.clipPosition = (track.clipPosition + 1) % clip.getNumSamples();
        }
    }

    /** Each automated parameter jumps to a random value, on average every meanAutomationSeconds. */
    void moveParameters (Track& track)
    {
        // Counts down one period per call; parameters move only when it reaches zero.
        if (--track.periodsToNextMove > 0)
            return;

        for (auto* param : track.automated)
            param->setValue (track.random.nextFloat());

        const auto meanPeriods = meanAutomationSeconds * sampleRate / period;
        // Draws 1 to round (2 × mean) periods: 0.1 s at 48000 Hz with a 256-frame period gives a
        // mean of 18.75, so the draw is 1 to 38.
        track.periodsToNextMove = 1 + track.random.nextInt (juce::jmax (1, juce::roundToInt (2.0 * meanPeriods)));
    }

    void check (const juce::AudioBuffer<float>& buffer)
    {
        float peak = 0.0f;

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto sample = buffer.getSample (ch, i);

                if (! std::isfinite (sample))
                    ++nonFiniteSamples;
                else
                    peak = std::max (peak, std::abs (sample));
            }
        }

        // Only the process thread writes largestPeak, so this check-then-store keeps the maximum.
        if (peak > largestPeak.load())
            largestPeak = peak;

        if (ceiling > 0.0f && peak > ceiling)
            beyondCeiling = true;
    }

    const juce::AudioBuffer<float> clip;
    const float ceiling;
    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> outputs;
    double sampleRate = 0.0;
    int period = 0;
    std::unique_ptr<juce::AudioPluginFormat> formatKeptAlive;
    juce::OwnedArray<Track> tracks;

    std::atomic<int> xruns { 0 };
    std::atomic<bool> serverGone { false };
    std::atomic<std::int64_t> periods { 0 };
    std::atomic<std::int64_t> nonFiniteSamples { 0 };
    std::atomic<float> largestPeak { 0.0f };
    std::atomic<bool> beyondCeiling { false };
};
} // namespace

int main (int argc, char** argv)
{
    const juce::ArgumentList args (argc, argv);
    const kalvo::test::WindowManagerAtoms atoms;
    const juce::ScopedJuceInitialiser_GUI juceRuntime;

    for (const auto number : { SIGINT, SIGTERM })
        std::signal (number, [] (int) { interrupted = true; });

    const auto seconds = args.getValueForOption ("--seconds").getDoubleValue();
    // An absent option reads as 0, which selects the timed run.
    const auto editorCycles = args.getValueForOption ("--editor-cycles").getIntValue();
    SoakHost host (args);
    return host.run (seconds, args.containsOption ("--editor"), editorCycles) ? 0 : 1;
}
