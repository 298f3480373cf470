// SPDX-License-Identifier: AGPL-3.0-or-later
#include "tools/demo/DemoClip.h"

#include <cmath>

namespace kalvo::demo
{
namespace
{
constexpr double tempoBpm = 112.0;
constexpr int bars = 4;
constexpr double twoPi = juce::MathConstants<double>::twoPi;

// One bar of sixteenths: kick, snare and hi-hat hits; bass notes as MIDI numbers (0 rests).
constexpr std::array<bool, 16> kickSteps { 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0 };
constexpr std::array<bool, 16> snareSteps { 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1 };
constexpr std::array<int, 16> bassNotes { 36, 0, 36, 0, 0, 39, 0, 36, 43, 0, 41, 0, 39, 0, 36, 0 };
// The voice sings one held note per bar.
constexpr std::array<int, bars> voiceNotes { 60, 63, 58, 62 };
// Vowel formants (Hz) the voice moves through: "a", "o", "e".
constexpr std::array<std::array<double, 3>, 3> vowels { { { 800, 1150, 2900 }, { 450, 800, 2830 }, { 400, 2000, 2550 } } };

double noteHz (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); }

/** A two-pole resonator, for the voice's formants. */
struct Resonator
{
    double process (double x, double hz, double bandwidth, double rate)
    {
        const auto r = std::exp (-juce::MathConstants<double>::pi * bandwidth / rate);
        const auto out = (1.0 - r) * x + 2.0 * r * std::cos (twoPi * hz / rate) * y1 - r * r * y2;
        y2 = y1;
        y1 = out;
        return out;
    }

    double y1 = 0.0, y2 = 0.0;
};
} // namespace

int barSamples()
{
    return static_cast<int> (clipSampleRate * 60.0 / tempoBpm / 4.0) * 16;
}

juce::AudioBuffer<float> synthesiseClip (ClipParts parts)
{
    const auto rate = clipSampleRate;
    const auto stepSamples = barSamples() / 16;
    const auto length = barSamples() * bars;
    const auto others = parts == ClipParts::all ? 1.0 : 0.0;

    juce::AudioBuffer<float> clip (2, length);
    clip.clear();
    juce::Random random (20261212);

    double bassPhase = 0.0, bassLowpass = 0.0, voicePhase = 0.0;
    std::array<Resonator, 3> formants {};

    for (int i = 0; i < length; ++i)
    {
        const auto step = (i / stepSamples) % 16;
        const auto bar = i / (stepSamples * 16);
        const auto inStep = static_cast<double> (i % stepSamples) / rate;

        // Kick: a falling sine with a click; snare: a tone and noise; hats every eighth.
        double drums = 0.0;
        if (kickSteps[static_cast<size_t> (step)])
            drums += 0.9 * std::exp (-inStep * 18.0) * std::sin (twoPi * (45.0 * inStep + 90.0 * (1.0 - std::exp (-inStep * 30.0)) / 30.0));
        if (snareSteps[static_cast<size_t> (step)])
            drums += std::exp (-inStep * 25.0) * (0.25 * std::sin (twoPi * 190.0 * inStep) + 0.35 * (2.0 * random.nextDouble() - 1.0));
        if (step % 2 == 0)
            drums += 0.12 * std::exp (-inStep * 90.0) * (2.0 * random.nextDouble() - 1.0);

        // Bass: a low-passed saw, plucked on each note.
        double bass = 0.0;
        if (const auto note = bassNotes[static_cast<size_t> (step)]; note != 0)
        {
            bassPhase = std::fmod (bassPhase + noteHz (note) / rate, 1.0);
            const auto saw = 2.0 * bassPhase - 1.0;
            bassLowpass += (0.08 + 0.2 * std::exp (-inStep * 12.0)) * (saw - bassLowpass);
            bass = 0.45 * bassLowpass * std::exp (-inStep * 3.0);
        }

        // Voice: a glottal pulse train with vibrato through three moving formants.
        const auto t = static_cast<double> (i) / rate;
        const auto vibrato = 1.0 + 0.012 * std::sin (twoPi * 5.3 * t);
        voicePhase += noteHz (voiceNotes[static_cast<size_t> (bar)]) * vibrato / rate;
        const auto pulse = voicePhase >= 1.0 ? 1.0 : 0.0;
        voicePhase = std::fmod (voicePhase, 1.0);
        const auto vowelPosition = std::fmod (t * 0.8, static_cast<double> (vowels.size()));
        const auto from = vowels[static_cast<size_t> (vowelPosition)];
        const auto to = vowels[(static_cast<size_t> (vowelPosition) + 1) % vowels.size()];
        const auto blend = vowelPosition - std::floor (vowelPosition);
        double voice = 0.0;
        for (size_t f = 0; f < formants.size(); ++f)
            voice += formants[f].process (pulse, from[f] + blend * (to[f] - from[f]), 80.0 + 40.0 * static_cast<double> (f), rate);
        voice *= 2.5 * (0.6 + 0.4 * std::sin (juce::MathConstants<double>::pi * std::fmod (t, 2.0) / 2.0));

        // Drums and bass in the middle, the voice a little to the right.
        const auto centre = drums + others * bass;
        clip.setSample (0, i, static_cast<float> (0.7 * (centre + others * 0.8 * voice)));
        clip.setSample (1, i, static_cast<float> (0.7 * (centre + others * 1.2 * voice)));
    }

    return clip;
}
} // namespace kalvo::demo
