// SPDX-License-Identifier: AGPL-3.0-or-later
// The four Linkwitz-Riley filters of a channel as the lanes of one vector, one sample per
// step. The mid lowpass lane takes the mid highpass lane's output of two steps before, so
// it runs two steps behind; two last steps per block let it catch up.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "plugin/engine/dsp/CrossoverKernel.cpp"
#include <hwy/foreach_target.h>

#include <hwy/highway.h>

#include "plugin/engine/dsp/KernelTable.h"

#include "plugin/engine/dsp/FourLanes-inl.h"
#include "plugin/engine/dsp/Kernels.h"

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace kalvo::dsp::HWY_NAMESPACE
{
/** Lane roles, in the order of CrossoverLanes. */
constexpr float midLowpassLane = 3.0f;
constexpr float lowLowpassLane = 0.0f;

/** How many steps the mid lowpass lane runs behind the mid highpass output it takes.
    With one, every step would wait for the whole of the step before; with two, a step
    waits only for the states of the step before, and two steps overlap. */
constexpr size_t midLowpassLag = 2;

/** States under this magnitude are flushed after each block, as the framework's filter does. */
constexpr float snapThreshold = 1.0e-8f;

struct Lanes
{
    V4 g, h, r2PlusG, s1, s2, s3, s4;
    // The results of the last two steps: the mid lowpass lane's input is beforeLast's mid highpass lane.
    V4 last, beforeLast;

    // Written out so that it is compiled for the target: GCC gives an implicit constructor
    // the file's own options, and on ARM then cannot inline the vectors' constructors.
    Lanes() {}

    void load (D4 d, const CrossoverLanes& state)
    {
        g = hn::Load (d, state.g);
        h = hn::Load (d, state.h);
        r2PlusG = hn::Load (d, state.r2PlusG);
        s1 = hn::Load (d, state.s1);
        s2 = hn::Load (d, state.s2);
        s3 = hn::Load (d, state.s3);
        s4 = hn::Load (d, state.s4);
        last = beforeLast = hn::Set (d, 0.0f);
    }

    void store (D4 d, CrossoverLanes& state) const
    {
        const auto snap = [d] (V4 s)
        {
            const auto keep = hn::Or (hn::Lt (s, hn::Set (d, -snapThreshold)), hn::Gt (s, hn::Set (d, snapThreshold)));
            return hn::IfThenElseZero (keep, s);
        };
        hn::Store (snap (s1), d, state.s1);
        hn::Store (snap (s2), d, state.s2);
        hn::Store (snap (s3), d, state.s3);
        hn::Store (snap (s4), d, state.s4);
    }

    /** One sample through both stages of every lane; lanes outside update keep their state. */
    template <bool masked>
    HWY_INLINE V4 step (V4 input, M4 lowpass, M4 update)
    {
        const auto yH = hn::Mul (hn::Sub (hn::Sub (input, hn::Mul (r2PlusG, s1)), s2), h);
        const auto yB = hn::Add (hn::Mul (g, yH), s1);
        const auto n1 = hn::Add (hn::Mul (g, yH), yB);
        const auto yL = hn::Add (hn::Mul (g, yB), s2);
        const auto n2 = hn::Add (hn::Mul (g, yB), yL);

        const auto second = hn::IfThenElse (lowpass, yL, yH);
        const auto yH2 = hn::Mul (hn::Sub (hn::Sub (second, hn::Mul (r2PlusG, s3)), s4), h);
        const auto yB2 = hn::Add (hn::Mul (g, yH2), s3);
        const auto n3 = hn::Add (hn::Mul (g, yH2), yB2);
        const auto yL2 = hn::Add (hn::Mul (g, yB2), s4);
        const auto n4 = hn::Add (hn::Mul (g, yB2), yL2);

        if constexpr (masked)
        {
            s1 = hn::IfThenElse (update, n1, s1);
            s2 = hn::IfThenElse (update, n2, s2);
            s3 = hn::IfThenElse (update, n3, s3);
            s4 = hn::IfThenElse (update, n4, s4);
        }
        else
        {
            s1 = n1;
            s2 = n2;
            s3 = n3;
            s4 = n4;
        }

        const auto result = hn::IfThenElse (lowpass, yL2, yH2);
        beforeLast = last;
        last = result;
        return result;
    }

    HWY_INLINE V4 inputOf (float sample, M4 midLowpass) const
    {
        return hn::IfThenElse (midLowpass, hn::Broadcast<1> (beforeLast), hn::Set (D4 {}, sample));
    }
};

template <size_t numChannels>
void crossoverChannels (CrossoverLanes* const* states, const float* const* input, float* const* low, float* const* mid, float* const* high, size_t numSamples)
{
    const D4 d;
    const auto lane = hn::Iota (d, 0.0f);
    const auto midLowpass = hn::Eq (lane, hn::Set (d, midLowpassLane));
    const auto lowpass = hn::Or (hn::Eq (lane, hn::Set (d, lowLowpassLane)), midLowpass);
    const auto firstThree = hn::Not (midLowpass);
    const auto none = hn::And (firstThree, midLowpass);

    Lanes lanes[numChannels];
    alignas (16) float out[4];

    for (size_t ch = 0; ch < numChannels; ++ch)
        lanes[ch].load (d, *states[ch]);

    // At the edges of a block only some lanes step: the first three while there is input,
    // the mid lowpass once its input has been made.
    const auto edgeStep = [&] (size_t i)
    {
        const auto fresh = i < numSamples;
        const auto lagging = i >= midLowpassLag;
        const auto update = hn::Or (fresh ? firstThree : none, lagging ? midLowpass : none);

        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            auto& l = lanes[ch];
            hn::Store (l.template step<true> (l.inputOf (fresh ? input[ch][i] : 0.0f, midLowpass), lowpass, update), d, out);

            if (fresh)
            {
                low[ch][i] = out[0];
                high[ch][i] = out[2];
            }

            if (lagging)
                mid[ch][i - midLowpassLag] = out[3];
        }
    };

    const auto mainStart = std::min (numSamples, midLowpassLag);

    for (size_t i = 0; i < mainStart; ++i)
        edgeStep (i);

    for (size_t i = mainStart; i < numSamples; ++i)
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            auto& l = lanes[ch];
            hn::Store (l.template step<false> (l.inputOf (input[ch][i], midLowpass), lowpass, midLowpass), d, out);
            low[ch][i] = out[0];
            high[ch][i] = out[2];
            mid[ch][i - midLowpassLag] = out[3];
        }

    // Steps with neither lane moving still pass the results along.
    for (size_t i = numSamples; i < numSamples + midLowpassLag; ++i)
        edgeStep (i);

    for (size_t ch = 0; ch < numChannels; ++ch)
        lanes[ch].store (d, *states[ch]);
}

void crossover (CrossoverLanes* const* states, const float* const* input, float* const* low, float* const* mid, float* const* high, size_t numChannels, size_t numSamples)
{
    if (numSamples == 0)
        return;

    if (numChannels == 2)
    {
        crossoverChannels<2> (states, input, low, mid, high, numSamples);
        return;
    }

    for (size_t ch = 0; ch < numChannels; ++ch)
        crossoverChannels<1> (states + ch, input + ch, low + ch, mid + ch, high + ch, numSamples);
}
} // namespace kalvo::dsp::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace kalvo::dsp
{
KALVO_KERNEL_TABLE (crossover);

void crossover (CrossoverLanes* const* states, const float* const* input, float* const* low, float* const* mid, float* const* high, size_t numChannels, size_t numSamples) noexcept
{
    KALVO_DISPATCH (crossover) (states, input, low, mid, high, numChannels, numSamples);
}
} // namespace kalvo::dsp
#endif
