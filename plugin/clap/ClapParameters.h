// SPDX-License-Identifier: AGPL-3.0-or-later
#pragma once

#include "plugin/clap/MissingExtensions.h"

#include <clap/events.h>
#include <clap/ext/params.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

namespace kalvo::clap
{
/** AMOUNT and MODE as a CLAP host sees them, in plain values (MODE's mode index 0 to 4), with
    the texts the other formats show; and their traffic both ways. A host's values are applied
    on the audio thread without a lock and told to the editor later on the message thread; the
    editor's edits wait, with their gestures, until the host collects them as output events. */
class ClapParameters final : private juce::AudioProcessorParameter::Listener,
                             private juce::Timer
{
public:
    explicit ClapParameters (juce::AudioProcessorValueTreeState& tree);
    ~ClapParameters() override;

    static uint32_t count() noexcept;
    bool getInfo (uint32_t index, clap_param_info_t& info) const;
    bool getValue (clap_id id, double& plainValue) const;
    bool valueToText (clap_id id, double plainValue, char* text, uint32_t size) const;
    bool textToValue (clap_id id, const char* text, double& plainValue) const;

    /** Applies a host's value event; modulation events are the caller's. Audio thread, or the
        main thread while inactive. */
    void applyHostValue (const clap_event_param_value_t& event) noexcept;

    /** Moves the editor's edits waiting since the last call into the host's output events. */
    void sendEditsTo (const clap_output_events_t& out) noexcept;

    /** Tells the parameters' listeners (the editor, the saved state's tree) of the values the
        host set on the audio thread since the last call. A timer calls it; so does a save, so
        that the state holds what plays. */
    void tellListenersOfHostValues();

    /** Called on the message thread when an edit of the editor's waits for the host. */
    std::function<void()> onEditWaiting;

    /** Runs a change of the parameters (a state being loaded) without telling the host of it
        as edits. */
    template <typename Change>
    void changeQuietly (Change&& change)
    {
        const juce::ScopedValueSetter<bool> quiet (quietOnThisThread, true);
        change();
    }

    /** The id of AMOUNT, the one parameter a host may modulate. */
    static constexpr clap_id amountId = 0;
    static constexpr clap_id modeId = 1;

private:
    enum class EditKind : uint16_t { gestureBegin, value, gestureEnd };

    struct Edit
    {
        clap_id id = 0;
        EditKind kind = EditKind::value;
        double plainValue = 0.0;
    };

    juce::RangedAudioParameter* find (clap_id id) const noexcept;
    void pushEdit (int parameterIndex, EditKind kind, float normalisedValue);

    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void timerCallback() override;

    std::array<juce::RangedAudioParameter*, 2> parameters;

    // Host values applied on the audio thread, one bit per id, for the message thread to tell.
    std::atomic<uint32_t> valuesFromHost { 0 };

    // The editor's edits, from the message thread to the thread that collects them.
    static constexpr int editCapacity = 64;
    juce::AbstractFifo editFifo { editCapacity };
    std::array<Edit, editCapacity> edits {};

    // Set while this thread changes parameters that must not return to the host as edits.
    static inline thread_local bool quietOnThisThread = false;

    static constexpr int editorUpdatesPerSecond = 30;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapParameters)
};
} // namespace kalvo::clap
