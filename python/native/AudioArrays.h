// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <pybind11/numpy.h>

#include <juce_audio_basics/juce_audio_basics.h>

namespace kalvo::python
{
namespace py = pybind11;

/** Audio handed in from Python, as KALVO takes it: float32 samples shaped (channels,
    samples), one or two channels, contiguous. A 1-D array is mono and float64 is
    converted; anything else is refused with a ValueError saying why. The caller's shape
    and dtype are kept for the result. */
class AudioArray
{
public:
    explicit AudioArray (const py::array& audio);

    int getNumChannels() const { return channels; }
    int getNumSamples() const { return frames; }

    /** A buffer referring to the samples, without copying them. Read it only. */
    juce::AudioBuffer<float> view() const;

    /** A new float32 (channels, samples) array, and a buffer referring to it. */
    std::pair<py::array_t<float>, juce::AudioBuffer<float>> makeResult() const;

    /** A result from makeResult() in the shape and dtype the caller handed in. */
    py::array inCallersForm (const py::array_t<float>& result) const;

private:
    py::array_t<float, py::array::c_style | py::array::forcecast> samples;
    py::dtype callersType;
    bool oneDimensional = false;
    int channels = 0;
    int frames = 0;
};

/** A buffer referring to a float32 (channels, samples) array's memory. */
juce::AudioBuffer<float> referTo (py::array_t<float>& array);
} // namespace kalvo::python
