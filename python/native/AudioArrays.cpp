// SPDX-License-Identifier: AGPL-3.0-or-later
#include "python/native/AudioArrays.h"

#include <limits>

namespace kalvo::python
{
namespace
{
// This bounds the fixed pointer arrays in view and referTo as well as the channel check.
constexpr py::ssize_t maxChannels = 2;

// This formats the shape as Python prints its tuple, for error messages.
std::string shapeText (const py::array& audio)
{
    return py::str (py::tuple (audio.attr ("shape"))).cast<std::string>();
}
} // namespace

// The caller's dtype is kept so that inCallersForm can convert the result back to it.
AudioArray::AudioArray (const py::array& audio)
    : callersType (audio.dtype())
{
    const auto kind = audio.dtype().kind();
    const auto bytes = audio.dtype().itemsize();
    // Kind 'f' with 4 or 8 bytes admits float32 and float64 only; float16 and every integer type
    // are refused.
    if (kind != 'f' || (bytes != 4 && bytes != 8))
        throw py::value_error ("audio of dtype " + py::str (audio.dtype()).cast<std::string>()
                               + " is not accepted: pass float32 (or float64) samples from -1 to 1");

    if (audio.ndim() != 1 && audio.ndim() != 2)
        throw py::value_error ("audio of shape " + shapeText (audio) + " is not accepted: shape it (channels, samples), or (samples,) for mono");

    oneDimensional = audio.ndim() == 1;
    const auto rows = oneDimensional ? 1 : audio.shape (0);
    const auto columns = oneDimensional ? audio.shape (0) : audio.shape (1);

    // A (48000, 2) array has 48000 rows and 2 columns, so the message adds the audio.T hint; a (0,
    // n) array has 0 rows and is refused as well.
    if (rows < 1 || rows > maxChannels)
    {
        auto message = "audio of shape " + shapeText (audio) + " has " + std::to_string (rows) + " channels: KALVO takes mono or stereo, shaped (channels, samples)";
        if (columns >= 1 && columns <= maxChannels)
            message += "; for (samples, channels) pass audio.T";
        throw py::value_error (message);
    }

    // The sample count becomes an int below, which is what JUCE's buffer sizes use.
    if (columns > std::numeric_limits<int>::max())
        throw py::value_error ("audio of " + std::to_string (columns) + " samples is too long for one call: send it in chunks through kalvo.Processor");

    // A copy only where the samples are not already contiguous float32.
    samples = py::array_t<float, py::array::c_style | py::array::forcecast>::ensure (audio);
    // ensure returns a null array when it cannot convert.
    if (! samples)
        throw py::value_error ("audio could not be converted to float32");

    channels = static_cast<int> (rows);
    frames = static_cast<int> (columns);
}

juce::AudioBuffer<float> AudioArray::view() const
{
    // In the C-ordered block, channel ch begins ch * frames floats in; the const_cast is there
    // only because the buffer constructor takes float*.
    float* pointers[maxChannels] {};
    for (int ch = 0; ch < channels; ++ch)
        pointers[ch] = const_cast<float*> (samples.data()) + static_cast<std::ptrdiff_t> (ch) * frames;
    return juce::AudioBuffer<float> (pointers, channels, frames);
}

std::pair<py::array_t<float>, juce::AudioBuffer<float>> AudioArray::makeResult() const
{
    // The result is a new C-ordered float32 array, which is the layout referTo's row pointers rely
    // on.
    py::array_t<float> result ({ static_cast<py::ssize_t> (channels), static_cast<py::ssize_t> (frames) });
    auto buffer = referTo (result);
    return { std::move (result), std::move (buffer) };
}

py::array AudioArray::inCallersForm (const py::array_t<float>& result) const
{
    // A 1-D input gets a 1-D result; any other dtype, float64 in practice, goes through astype,
    // which returns a converted array.
    py::array shaped = oneDimensional ? py::array (result.attr ("reshape") (frames)) : py::array (result);
    if (callersType.equal (py::dtype::of<float>()))
        return shaped;
    return py::array (shaped.attr ("astype") (callersType));
}

// This expects shape (channels, samples) with at most maxChannels rows; mutable_data (ch) points
// at row ch, so writes to the buffer land in the array.
juce::AudioBuffer<float> referTo (py::array_t<float>& array)
{
    const auto channels = static_cast<int> (array.shape (0));
    float* pointers[maxChannels] {};
    for (int ch = 0; ch < channels; ++ch)
        pointers[ch] = array.mutable_data (ch);
    return juce::AudioBuffer<float> (pointers, channels, static_cast<int> (array.shape (1)));
}
} // namespace kalvo::python
