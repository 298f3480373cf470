/*
 * Gives each mode its band compressors and drive gains. The fixed modes take their table entries
 * whatever the amount and scale their first two drives by it. The extra mode uses one
 * amount-scaled compressor on all three bands and changes only the third drive.
 */
#include "plugin/Voicing.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace kalvo::voicing
{
BandVoicing voicingFor (int mode, float amount)
{
    if (mode != extraMode)
        return fixedVoicings[static_cast<size_t> (mode)];

    const CompressorSettings extra { extraThresholdDbAtFullAmount * amount, extraRatio, extraAttackMs, extraReleaseMs };
    return { extra, extra, extra };
}

Drives drivesFor (int mode, float amount)
{
    if (mode == extraMode)
        return { 1.0f, 1.0f, juce::Decibels::decibelsToGain (extraDriveDbAtFullAmount * amount) };

    return { 1.0f + outerDriveRange * amount, 1.0f + midDriveRange * amount, 1.0f };
}
} // namespace kalvo::voicing
