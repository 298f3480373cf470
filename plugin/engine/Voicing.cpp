// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/engine/Voicing.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace kalvo::voicing
{
BandVoicing voicingFor (int mode, float amount)
{
    // Modes other than extraMode index fixedVoicings with no bounds check, so only 0 to 3 are
    // valid here.
    if (mode != extraMode)
        return fixedVoicings[static_cast<size_t> (mode)];

    // The threshold scales linearly with the amount: -15.25 dB at 0.5, -30.5 dB at 1.
    const CompressorSettings extra { extraThresholdDbAtFullAmount * amount, extraRatio, extraAttackMs, extraReleaseMs };
    return { extra, extra, extra };
}

Drives drivesFor (int mode, float amount)
{
    // At amount 0.5 the extra drive is 9.95 dB, a gain of about 3.14; in other modes amount 1
    // gives outer 3.5 and mid 1.5.
    if (mode == extraMode)
        return { 1.0f, 1.0f, juce::Decibels::decibelsToGain (extraDriveDbAtFullAmount * amount) };

    return { 1.0f + outerDriveRange * amount, 1.0f + midDriveRange * amount, 1.0f };
}

void VoicingRule::reset() noexcept
{
    lastMode = -1;
    lastAmount = -1.0f;
}

bool VoicingRule::update (int mode, float amount) noexcept
{
    constexpr float extraAmountTolerance = 1.0e-6f;

    // The amount is recorded even for an invalid mode, so returning to a valid mode still counts
    // as a change.
    if (mode != lastMode)
    {
        lastMode = mode;
        lastAmount = amount;
        return mode >= 0 && mode <= extraMode;
    }

    // Outside Extra a moving amount never reconfigures, since the fixed voicings ignore it.
    if (mode == extraMode && std::abs (amount - lastAmount) >= extraAmountTolerance)
    {
        lastAmount = amount;
        return true;
    }

    return false;
}
} // namespace kalvo::voicing
