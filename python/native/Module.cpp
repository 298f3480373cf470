// SPDX-License-Identifier: AGPL-3.0-or-later
// _kalvo: KALVO's processor on numpy arrays and audio files, through the renderer's own code.
#include "python/native/AudioArrays.h"
#include "python/native/StreamProcessor.h"

#include "plugin/engine/Modes.h"
#include "tools/render/BatchRender.h"
#include "tools/render/PendingOutput.h"
#include "tools/render/SoundFileReader.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace py = pybind11;
using namespace py::literals;

namespace kalvo::python
{
namespace
{
// The default comes from a default RenderSettings, so Python's block size matches the renderer's.
const int defaultBlockSize = offline::RenderSettings {}.blockSize;
constexpr unsigned int maxChannels = 2;

// error_already_set tells pybind11 that a Python error is already pending, so the OSError set here
// is the one Python sees.
[[noreturn]] void throwOSError (const juce::String& message)
{
    PyErr_SetString (PyExc_OSError, message.toRawUTF8());
    throw py::error_already_set();
}

// A relative path is resolved against the current working directory.
juce::File fileAt (const std::filesystem::path& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (path.string().c_str()));
}

// modeNamed returns either the mode index or the reason the name is refused; that reason becomes a
// ValueError.
int modeIndex (const std::string& name)
{
    const auto mode = offline::modeNamed (juce::String::fromUTF8 (name.c_str()));
    if (const auto* error = std::get_if<juce::String> (&mode))
        throw py::value_error (error->toStdString());
    return std::get<int> (mode);
}

// NaN and the infinities are refused first, since every comparison with NaN is false and would
// slip through the range test; 1.5 fails the range test.
float checkedAmount (double amount)
{
    if (! std::isfinite (amount))
        throw py::value_error ("amount " + py::repr (py::float_ (amount)).cast<std::string>() + " is not a number");
    if (amount < 0.0 || amount > 1.0)
        throw py::value_error ("amount " + py::repr (py::float_ (amount)).cast<std::string>() + " is out of range: use 0 to 1");
    return static_cast<float> (amount);
}

// The bytes are copied into a MemoryBlock and must pass the renderer's own state check.
juce::MemoryBlock checkedState (const py::bytes& bytes)
{
    const std::string text = bytes;
    juce::MemoryBlock state (text.data(), text.size());
    if (! offline::isAcceptableState (state))
        throw py::value_error ("state is not a KALVO state (bytes from Processor.state or a saved plug-in state)");
    return state;
}

// This refuses NaN, the infinities, zero and negative rates; callers use it only for the
// exception.
double checkedRate (double sampleRate)
{
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0)
        throw py::value_error ("sample rate " + py::repr (py::float_ (sampleRate)).cast<std::string>() + " is not a positive number of hertz");
    return sampleRate;
}

/** The settings of one call; the state first, then mode and amount override it, as on the renderer's command line. */
offline::RenderSettings settingsFrom (const std::optional<std::string>& mode, std::optional<double> amount, const std::optional<py::bytes>& state, int blockSize)
{
    // Fields keep RenderSettings' defaults unless an argument is given. Checks run in the order
    // state, mode, amount, block size, so the first bad argument in that order is the one
    // reported.
    offline::RenderSettings settings;
    if (state.has_value())
        settings.state = checkedState (*state);
    if (mode.has_value())
        settings.mode = modeIndex (*mode);
    if (amount.has_value())
        settings.amount = checkedAmount (*amount);
    // The block size is always checked, because every binding passes one.
    if (blockSize < 1 || blockSize > offline::maxBlockSize)
        throw py::value_error ("block size " + std::to_string (blockSize) + " must be from 1 to " + std::to_string (offline::maxBlockSize));
    settings.blockSize = blockSize;
    return settings;
}

/** The format to write a file in: the one named, else the one its extension stands for. */
offline::OutputFormat formatFor (const juce::File& target, const std::optional<std::string>& format, bool floatSamples)
{
    // A folder is refused before its name is looked at, so a folder called "out.wav" is not taken
    // as a target.
    if (target.isDirectory())
        throw py::value_error (target.getFullPathName().toStdString() + " is a folder: pass the output file's name");
    // A named format is used whatever extension the target has.
    const auto chosen = format.has_value() ? offline::formatNamed (juce::String::fromUTF8 (format->c_str())) : offline::formatOfFile (target);
    if (! chosen.has_value())
        throw py::value_error (format.has_value() ? "unknown format '" + *format + "': use " + offline::formatNames
                                                  : offline::noFormatReason (target, "format=").toStdString());
    // The message uses the format's extension without its first character and in capitals.
    if (floatSamples && ! offline::holdsFloatSamples (*chosen))
        throw py::value_error (offline::extensionOf (*chosen).substring (1).toUpperCase().toStdString()
                               + " holds integer samples only: pass float_samples=False");
    return *chosen;
}

py::array process (const py::array& audio, double sampleRate, const std::optional<std::string>& mode, std::optional<double> amount, const std::optional<py::bytes>& state, int blockSize, bool trimLatency)
{
    // The array is validated before the settings, and the rate after them, which sets which error
    // a call with several faults reports.
    const AudioArray input (audio);
    auto settings = settingsFrom (mode, amount, state, blockSize);
    settings.trimLatency = trimLatency;
    // Called only for its exception; the rate is passed on unchanged.
    checkedRate (sampleRate);

    // The result array is created while the GIL is held, since making a numpy array needs it.
    auto [result, output] = input.makeResult();
    {
        // Other Python threads run during the render; the block uses only JUCE buffers over numpy
        // memory, which input and result keep alive.
        const py::gil_scoped_release released;
        offline::OfflineRenderer renderer (settings);
        renderer.render (input.view(), output, sampleRate);
    }
    return input.inCallersForm (result);
}

// Python's wording for renderFile's hints: the argument that asks for float samples, and a note on
// rendering many files, which ignores the file it is given.
const offline::HintWording pythonWording {
    "float_samples=True",
    [] (const juce::File&) { return juce::String ("render_file takes one file; kalvo.distributed.render_files renders many"); }
};

/** Renders one file as kalvo-render does; returns what kalvo-render would warn of it. */
std::vector<std::string> renderFileWarnings (const std::filesystem::path& source, const std::filesystem::path& target, const std::optional<std::string>& mode, std::optional<double> amount, const std::optional<py::bytes>& state, int blockSize, bool trimLatency, bool floatSamples, const std::optional<std::string>& format)
{
    auto settings = settingsFrom (mode, amount, state, blockSize);
    settings.trimLatency = trimLatency;
    // The job starts with no format; formatFor fills it in next, after checking the target.
    offline::FileJob job { fileAt (source), fileAt (target), {} };
    job.format = formatFor (job.output, format, floatSamples);

    juce::Result result = juce::Result::ok();
    juce::StringArray warnings;
    {
        const py::gil_scoped_release released;
        offline::OfflineRenderer renderer (settings);
        // The outcome is stored and acted on only after the GIL is taken back, since raising needs
        // it.
        result = offline::renderFile (renderer, job, floatSamples, pythonWording, {}, warnings);
    }
    if (result.failed())
        throwOSError (job.input.getFullPathName() + ": " + result.getErrorMessage());

    std::vector<std::string> named;
    for (const auto& warning : warnings)
        named.push_back ((job.input.getFileName() + ": " + warning).toStdString());
    return named;
}

// Warnings are issued only after the file has been rendered. PyErr_WarnEx returns nonzero when a
// warnings filter turns the warning into an error, and that exception is then propagated.
void renderFile (const std::filesystem::path& source, const std::filesystem::path& target, const std::optional<std::string>& mode, std::optional<double> amount, const std::optional<py::bytes>& state, int blockSize, bool trimLatency, bool floatSamples, const std::optional<std::string>& format)
{
    // What kalvo-render prints of a good render (overs clipped, an input cut short).
    for (const auto& warning : renderFileWarnings (source, target, mode, amount, state, blockSize, trimLatency, floatSamples, format))
        if (PyErr_WarnEx (PyExc_UserWarning, warning.c_str(), 1) != 0)
            throw py::error_already_set();
}

py::tuple readFile (const std::filesystem::path& path)
{
    const auto file = fileAt (path);
    // A folder and a missing file are checked before opening, so each gets its own message.
    if (file.isDirectory())
        throwOSError (file.getFullPathName() + ": is a folder: read takes one file");
    if (! file.existsAsFile())
        throwOSError (file.getFullPathName() + ": does not exist");

    auto opened = offline::SoundFileReader::open (file);
    if (const auto* error = std::get_if<juce::String> (&opened))
        throwOSError (file.getFullPathName() + ": " + *error);

    auto& reader = *std::get<std::unique_ptr<offline::SoundFileReader>> (opened);
    if (reader.numChannels < 1 || reader.numChannels > maxChannels)
        throwOSError (file.getFullPathName() + ": has " + juce::String (reader.numChannels) + " channels: KALVO reads mono and stereo");
    // lengthInSamples is 64-bit, while the buffer and the read take int frame counts.
    if (reader.lengthInSamples > std::numeric_limits<int>::max())
        throwOSError (file.getFullPathName() + ": too long to read at once: render it with render_file()");

    // A negative length gives an empty array rather than a negative shape.
    const auto frames = static_cast<int> (std::max<juce::int64> (0, reader.lengthInSamples));
    // The array is allocated while the GIL is held, then filled without it through a buffer over
    // its memory.
    py::array_t<float> audio ({ static_cast<py::ssize_t> (reader.numChannels), static_cast<py::ssize_t> (frames) });
    auto buffer = referTo (audio);
    bool ok = true;
    {
        const py::gil_scoped_release released;
        // The renderer's own read, so the samples are the ones it renders.
        ok = reader.read (&buffer, 0, frames, 0, true, true);
    }
    if (! ok)
        throwOSError (file.getFullPathName() + ": reading failed");
    // Returns (array, sample rate), in the order the read binding documents.
    return py::make_tuple (audio, reader.sampleRate);
}

void writeFile (const std::filesystem::path& path, const py::array& audio, double sampleRate, bool floatSamples, const std::optional<std::string>& format)
{
    // AudioArray refuses a bad array and converts float64 to float32 before anything is written.
    const AudioArray samples (audio);
    checkedRate (sampleRate);
    const auto target = fileAt (path);
    const auto chosen = formatFor (target, format, floatSamples);

    juce::Result result = juce::Result::ok();
    {
        const py::gil_scoped_release released;
        // The view only reads the caller's samples.
        result = offline::writeAtomically (target, chosen, samples.view(), sampleRate, floatSamples);
    }
    if (result.failed())
        throwOSError (target.getFullPathName() + ": " + result.getErrorMessage());
}

/** Plans a batch with the renderer's own command line: outputs are named, and collisions
    refused, exactly as kalvo-render --out-dir does. Paths must be absolute. */
py::list planBatch (const std::vector<std::string>& inputs, const std::string& outDir, const std::optional<std::string>& format, bool floatSamples, bool keepFolders, const std::optional<std::string>& relativeTo)
{
    // The arguments are rebuilt as kalvo-render's command line (inputs, --out-dir, then optional
    // flags), so naming and collision checks come from the parser itself.
    juce::StringArray args;
    for (const auto& input : inputs)
        args.add (juce::String::fromUTF8 (input.c_str()));
    args.add ("--out-dir");
    args.add (juce::String::fromUTF8 (outDir.c_str()));
    if (keepFolders)
        args.add ("--keep-folders");
    if (relativeTo.has_value())
    {
        args.add ("--relative-to");
        args.add (juce::String::fromUTF8 (relativeTo->c_str()));
    }
    if (format.has_value())
    {
        args.add ("--format");
        args.add (juce::String::fromUTF8 (format->c_str()));
    }
    if (floatSamples)
        args.add ("--float");

    const auto parsed = offline::parseCommandLine (args, 1);
    // Parser errors, collisions included, become ValueError with the parser's own text.
    if (const auto* error = std::get_if<juce::String> (&parsed))
        throw py::value_error (error->toStdString());

    py::list plan;
    // Each planned file becomes (input path, output path, extension without its first character).
    for (const auto& file : std::get<offline::RenderJob> (parsed).files)
        plan.append (py::make_tuple (file.input.getFullPathName().toStdString(), file.output.getFullPathName().toStdString(),
                                     offline::extensionOf (file.format).substring (1).toStdString()));
    return plan;
}

std::string modeName (int index)
{
    // The index is clamped to the table, so -1 names the first mode and modes::count names the
    // last.
    return modes::table[static_cast<size_t> (juce::jlimit (0, modes::count - 1, index))].name;
}

/** Runs a call with the interpreter's lock released: the processor's own lock may make it wait. */
template <typename Call>
auto unlocked (Call&& call)
{
    // The GIL comes back when the guard is destroyed, before the caller's lambda builds Python
    // objects from the result; the call itself must not touch Python objects.
    const py::gil_scoped_release released;
    return call();
}

void bindProcessor (py::module_& module)
{
    // Processor wraps a StreamProcessor; every call that may wait on it releases the GIL.
    py::class_<StreamProcessor> (module, "Processor", R"(KALVO fed chunk by chunk, keeping its state between calls, as in a host.

The output is delayed by latency_samples, as a host's would be. mode, amount and
state may be changed between chunks. One instance used from several threads runs
their calls one after another.)")
        .def (py::init (
                  [] (double sampleRate, const std::optional<std::string>& mode, std::optional<double> amount, const std::optional<py::bytes>& state, int blockSize)
                  {
                      // Arguments are checked while the GIL is held, because a ValueError needs
                      // it; only the construction runs without it.
                      const auto settings = settingsFrom (mode, amount, state, blockSize);
                      checkedRate (sampleRate);
                      const py::gil_scoped_release released;
                      return std::make_unique<StreamProcessor> (sampleRate, settings);
                  }),
              "sample_rate"_a, "mode"_a = py::none(), "amount"_a = py::none(), "state"_a = py::none(), "block_size"_a = defaultBlockSize)
        .def (
            "process",
            [] (StreamProcessor& self, const py::array& chunk)
            {
                // The chunk is copied into a new result array and processed there, so the caller's
                // array is never changed.
                const AudioArray input (chunk);
                auto [result, output] = input.makeResult();
                {
                    const py::gil_scoped_release released;
                    const auto view = input.view();
                    for (int ch = 0; ch < output.getNumChannels(); ++ch)
                        output.copyFrom (ch, 0, view, ch, 0, view.getNumSamples());
                    self.process (output); // a changed channel count is a ValueError
                }
                return input.inCallersForm (result);
            },
            "chunk"_a, "Processes the next chunk, shaped like kalvo.process's audio; returns a new array.")
        .def ("reset", &StreamProcessor::reset, py::call_guard<py::gil_scoped_release>(), "Forgets the audio heard so far; the settings stay.")
        .def_property_readonly ("latency_samples", [] (StreamProcessor& self) { return unlocked ([&] { return self.getLatencySamples(); }); })
        .def_property_readonly ("block_size", &StreamProcessor::getBlockSize)
        .def_property_readonly ("sample_rate", &StreamProcessor::getSampleRate)
        .def_property (
            "mode",
            [] (StreamProcessor& self) { return modeName (unlocked ([&] { return self.getMode(); })); },
            [] (StreamProcessor& self, const std::string& name)
            {
                // The name is turned into an index while the GIL is held, because modeIndex may
                // raise.
                const auto index = modeIndex (name);
                unlocked ([&] { self.setMode (index); });
            })
        .def_property (
            "amount",
            [] (StreamProcessor& self) { return static_cast<double> (unlocked ([&] { return self.getAmount(); })); },
            [] (StreamProcessor& self, double amount)
            {
                // Checked while the GIL is held, then set without it.
                const auto value = checkedAmount (amount);
                unlocked ([&] { self.setAmount (value); });
            })
        .def_property (
            "state",
            [] (StreamProcessor& self)
            {
                // The state is fetched without the GIL and copied into Python bytes once the GIL
                // is back.
                const auto state = unlocked ([&] { return self.getState(); });
                return py::bytes (static_cast<const char*> (state.getData()), state.getSize());
            },
            [] (StreamProcessor& self, const py::bytes& bytes)
            {
                // The bytes are checked while the GIL is held; setState then runs without it.
                const auto state = checkedState (bytes);
                unlocked ([&] { self.setState (state); });
            });
}
} // namespace
} // namespace kalvo::python

PYBIND11_MODULE (_kalvo, module)
{
    using namespace kalvo::python;

    // The framework's message manager, as kalvo-render sets it up. Never shut down: Python
    // unloads extensions at exit in no set order, with threads that may still use it.
    new juce::ScopedJuceInitialiser_GUI();

    // MODES follows table order, so MODES[i] names mode index i.
    py::tuple modeNames (kalvo::modes::count);
    for (int index = 0; index < kalvo::modes::count; ++index)
        modeNames[static_cast<size_t> (index)] = modeName (index);
    module.attr ("MODES") = modeNames;

    // Defaults match the renderer: no mode, amount or state given, the default block size, and the
    // latency trimmed.
    module.def ("process", &process, "audio"_a, "sample_rate"_a, "mode"_a = py::none(), "amount"_a = py::none(), "state"_a = py::none(),
                "block_size"_a = defaultBlockSize, "trim_latency"_a = true,
                R"(Renders audio through KALVO as kalvo-render renders a file, returning a new array.

audio is float32 (or float64), shaped (channels, samples) with one or two channels, or
1-D for mono; the result has its shape and dtype. The output lines up with the input
unless trim_latency is False. state takes saved state bytes; mode and amount override it.)");

    module.def ("render_file", &renderFile, "source"_a, "target"_a, "mode"_a = py::none(), "amount"_a = py::none(), "state"_a = py::none(),
                "block_size"_a = defaultBlockSize, "trim_latency"_a = true, "float_samples"_a = false, "format"_a = py::none(),
                R"(Renders one audio file into another exactly as kalvo-render does.

The format is the one named (wav, aiff or flac) or the target's extension; samples are
24-bit, or 32-bit float with float_samples. The target is written whole or not at all.
Raises OSError naming the file and the reason.)");

    // The underscore binding returns the warning strings as a list instead of raising Python
    // warnings.
    module.def ("_render_file", &renderFileWarnings, "source"_a, "target"_a, "mode"_a = py::none(), "amount"_a = py::none(), "state"_a = py::none(),
                "block_size"_a = defaultBlockSize, "trim_latency"_a = true, "float_samples"_a = false, "format"_a = py::none(),
                "render_file, returning its warnings instead of issuing them.");

    module.def ("read", &readFile, "path"_a,
                "Reads a mono or stereo audio file as the renderer reads it: (float32 array shaped (channels, samples), sample rate).");

    module.def ("write", &writeFile, "path"_a, "audio"_a, "sample_rate"_a, "float_samples"_a = false, "format"_a = py::none(),
                "Writes audio as the renderer writes its outputs: whole or not at all, 24-bit or 32-bit float.");

    // Runs settingsFrom only for its ValueErrors; the settings built are discarded.
    module.def (
        "_check_settings",
        [] (const std::optional<std::string>& mode, std::optional<double> amount, const std::optional<py::bytes>& state, int blockSize)
        { settingsFrom (mode, amount, state, blockSize); },
        "mode"_a = py::none(), "amount"_a = py::none(), "state"_a = py::none(), "block_size"_a = defaultBlockSize);

    // Returns the plan as a list of tuples and writes nothing.
    module.def ("_plan_batch", &planBatch, "inputs"_a, "out_dir"_a, "format"_a = py::none(), "float_samples"_a = false, "keep_folders"_a = false,
                "relative_to"_a = py::none());

    // Processor is bound after the module-level functions.
    bindProcessor (module);
}
