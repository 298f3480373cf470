// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <complex>
#include <vector>

/** Measurements of KALVO's sound: the processor driven as kalvo-render drives it, with
    steady test signals, and what comes out analysed. */
namespace kalvo::measure
{
/** How long each steady signal plays: first long enough for the compressors and the
    smoothers to settle, then the stretch that is analysed. */
struct Timing
{
    double settleSeconds;
    double analyseSeconds;
};

/** A mono sine of this peak level in dBFS. */
juce::AudioBuffer<float> sine (double hz, double levelDb, double sampleRate, int samples);

/** The processor's output, lined up with the input (the latency trimmed), as kalvo-render
    writes it. */
juce::AudioBuffer<float> renderThroughProcessor (const juce::AudioBuffer<float>& input, double sampleRate, int mode, float amount);

/** The latency the processor reports to the host at this rate, in samples. */
int reportedLatency (double sampleRate);

/** Where the largest sample of the processor's raw output lies after an impulse at AMOUNT 0,
    in samples after the impulse. */
int impulsePeakDelay (double sampleRate);

struct CurvePoint
{
    double inputDb, outputDb;
};

/** Output level against input level for a settled sine: the output's RMS as the peak level
    of a sine with that RMS, in dBFS. */
std::vector<CurvePoint> staticCurve (int mode, float amount, double hz, const std::vector<double>& inputLevelsDb,
                                     double sampleRate, Timing timing);

/** The response at AMOUNT 0, where the chain is linear: the spectrum of the raw impulse
    response at each frequency, with the reported latency taken out as a pure delay. */
std::vector<std::complex<double>> zeroAmountResponse (const std::vector<double>& frequencies, double sampleRate);

/** Gain in dB of the fundamental of a settled sine of this level. */
double sineGainDb (int mode, float amount, double hz, double levelDb, double sampleRate, Timing timing);

/** Frequencies spaced evenly on a log scale, both ends included. */
std::vector<double> logSpaced (double lowest, double highest, int pointsPerOctave);

/** Whether the chain runs at twice the host rate, as the plug-in does, or at the host rate. */
enum class Oversampling
{
    twoTimes,
    none
};

/** One harmonic of a tone, where it is heard after folding about half the sample rate. */
struct ToneComponent
{
    int harmonic;
    double hz, heardAtHz, levelDbc;
    bool aliased; // above half the sample rate, folded back into the band
};

struct ToneSpectrum
{
    double toneHz; // on an analysis bin, near the requested frequency
    double binHz;
    std::vector<double> levelsDbc; // per bin from 0 to half the sample rate
    std::vector<ToneComponent> components;
    double largestAliasDbc;
};

/** The settled output spectrum of one loud sine, harmonics and their aliases marked. The
    tone sits exactly on an analysis bin, so every harmonic and alias does too. */
ToneSpectrum toneSpectrum (Oversampling oversampling, double hz, double levelDb, double sampleRate, int mode, float amount,
                           double settleSeconds);

/** The gain each band's compressor applies, in dB, one value per step: the engine's own
    oversampler, crossovers and compressors on the input, the RMS of each compressed band
    over the RMS of the band before compression; not a number where a band is near silent. */
struct BandGains
{
    std::vector<double> low, mid, high;
};

BandGains compressorGains (const juce::AudioBuffer<float>& input, double sampleRate, int mode, float amount, double stepSeconds);
} // namespace kalvo::measure
