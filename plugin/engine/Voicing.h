// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/engine/Modes.h"

#include <array>

namespace kalvo::voicing
{
/** One band compressor's settings. */
struct CompressorSettings
{
    float thresholdDb;
    float ratio;
    float attackMs;
    float releaseMs;
};

struct BandVoicing
{
    CompressorSettings low, mid, high;
};

/** Saturation drives for one mode and amount. */
struct Drives
{
    float outer; // low and high band
    float mid;
    float extra; // on all three bands, "Extra" only
};

inline constexpr int extraMode = modes::indexOf ("Extra");

/** The fixed voicings of "Vocal", "Perc", "Bass" and "Pad", by mode index. */
inline constexpr std::array<BandVoicing, 4> fixedVoicings { {
    { { -20.0f, 6.0f, 10.0f, 80.0f }, { -12.0f, 3.0f, 25.0f, 120.0f }, { -15.0f, 4.0f, 15.0f, 100.0f } },
    { { -25.0f, 10.0f, 5.0f, 40.0f }, { -18.0f, 6.0f, 15.0f, 60.0f }, { -20.0f, 8.0f, 5.0f, 50.0f } },
    { { -15.0f, 3.0f, 30.0f, 150.0f }, { -10.0f, 2.0f, 15.0f, 100.0f }, { -12.0f, 2.5f, 20.0f, 80.0f } },
    { { -18.0f, 4.0f, 50.0f, 200.0f }, { -15.0f, 3.0f, 40.0f, 150.0f }, { -18.0f, 3.0f, 30.0f, 150.0f } },
} };

/** "Extra": every band alike, its threshold falling with the amount. */
inline constexpr float extraThresholdDbAtFullAmount = -30.5f;
inline constexpr float extraRatio = 4.0f;
inline constexpr float extraAttackMs = 1.0f;
inline constexpr float extraReleaseMs = 30.0f;
inline constexpr float extraDriveDbAtFullAmount = 19.9f;

/** Outside "Extra" the drives grow from 1 by these much at full amount. */
inline constexpr float outerDriveRange = 2.5f;
inline constexpr float midDriveRange = 0.5f;

/** The compressor settings of a mode index from 0 to 4 at an amount. */
BandVoicing voicingFor (int mode, float amount);

/** The drive targets: any mode index other than 4 drives like modes 0 to 3. */
Drives drivesFor (int mode, float amount);

/** When the band compressors take new settings: on a mode change to a valid mode, and in
    "Extra" on an amount move of at least 1e-6 from the value last used. */
struct VoicingRule
{
    /** The first call after a reset always asks for a configuration. */
    void reset() noexcept;

    /** Records the values and tells whether the compressors need voicingFor (mode, amount). */
    bool update (int mode, float amount) noexcept;

    int lastMode = -1;
    float lastAmount = -1.0f;
};
} // namespace kalvo::voicing
