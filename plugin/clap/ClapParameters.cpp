// SPDX-License-Identifier: AGPL-3.0-or-later
#include "plugin/clap/ClapParameters.h"

#include "plugin/state/Parameters.h"

namespace kalvo::clap
{
namespace
{
/** An event that targets every note, port and channel: the only kind KALVO sends. */
template <typename Event>
Event globalEvent (uint16_t type, clap_id id)
{
    // Zeroed first, so any field not set below is zero.
    Event event {};
    event.header.size = sizeof (Event);
    event.header.time = 0;
    event.header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    event.header.type = type;
    event.header.flags = 0;
    event.param_id = id;
    // Value events have note, port, channel and key fields and gesture events do not, so this
    // check lets one template build both; -1 in each field addresses all of them.
    if constexpr (requires { event.note_id; })
    {
        event.note_id = -1;
        event.port_index = -1;
        event.channel = -1;
        event.key = -1;
    }
    return event;
}

// A zero size writes nothing; otherwise copyToUTF8 keeps the text and its terminator within size
// bytes.
void copyText (const juce::String& text, char* destination, uint32_t size)
{
    if (size > 0)
        text.copyToUTF8 (destination, size);
}
} // namespace

// The array's index is the CLAP id: AMOUNT at 0 and MODE at 1, matching amountId and modeId. The
// timer then passes host values on to listeners about every 33 ms.
ClapParameters::ClapParameters (juce::AudioProcessorValueTreeState& tree)
    : parameters { tree.getParameter (params::amountId), tree.getParameter (params::modeId) }
{
    for (auto* parameter : parameters)
        parameter->addListener (this);
    startTimerHz (editorUpdatesPerSecond);
}

// The timer stops before the listeners go, so no callback runs on a half-removed object.
ClapParameters::~ClapParameters()
{
    stopTimer();
    for (auto* parameter : parameters)
        parameter->removeListener (this);
}

// This must match the size of the parameters array, because ids run from 0 to count() - 1.
uint32_t ClapParameters::count() noexcept
{
    return 2;
}

// Every lookup by id goes through here, so an unknown id makes the caller return false rather than
// read past the array.
juce::RangedAudioParameter* ClapParameters::find (clap_id id) const noexcept
{
    return id < parameters.size() ? parameters[id] : nullptr;
}

bool ClapParameters::getInfo (uint32_t index, clap_param_info_t& info) const
{
    const auto* parameter = find (index);
    if (parameter == nullptr)
        return false;

    // Resetting the info clears the fields that are not set below.
    info = {};
    info.id = index;
    info.flags = CLAP_PARAM_IS_AUTOMATABLE;
    // Only AMOUNT is modulatable; MODE is a stepped enum of mode indices.
    if (index == amountId)
        info.flags |= CLAP_PARAM_IS_MODULATABLE;
    else
        info.flags |= CLAP_PARAM_IS_STEPPED | static_cast<clap_param_info_flags> (CLAP_PARAM_IS_ENUM);

    copyText (parameter->getName (CLAP_NAME_SIZE), info.name, CLAP_NAME_SIZE);
    const auto& range = parameter->getNormalisableRange();
    info.min_value = static_cast<double> (range.start);
    info.max_value = static_cast<double> (range.end);
    // The host works in plain values, so the normalised default is converted; the range's start
    // and end are already plain.
    info.default_value = static_cast<double> (parameter->convertFrom0to1 (parameter->getDefaultValue()));
    return true;
}

bool ClapParameters::getValue (clap_id id, double& plainValue) const
{
    const auto* parameter = find (id);
    if (parameter == nullptr)
        return false;

    plainValue = static_cast<double> (parameter->convertFrom0to1 (parameter->getValue()));
    return true;
}

bool ClapParameters::valueToText (clap_id id, double plainValue, char* text, uint32_t size) const
{
    const auto* parameter = find (id);
    if (parameter == nullptr || text == nullptr || ! std::isfinite (plainValue))
        return false;

    // getText takes a normalised value, so the host's plain value is converted first.
    const auto normalised = parameter->convertTo0to1 (static_cast<float> (plainValue));
    copyText (parameter->getText (normalised, static_cast<int> (size)), text, size);
    return true;
}

bool ClapParameters::textToValue (clap_id id, const char* text, double& plainValue) const
{
    const auto* parameter = find (id);
    if (parameter == nullptr || text == nullptr)
        return false;

    const auto typed = juce::String::fromUTF8 (text).trim();
    if (id == modeId)
    {
        // Only a mode's name: the framework would take any other text as the first mode.
        const auto index = parameter->getAllValueStrings().indexOf (typed, true);
        if (index < 0)
            return false;
        plainValue = index;
        return true;
    }

    // Text with no digit, such as an empty string or a word, is refused instead of being parsed.
    if (! typed.containsAnyOf ("0123456789"))
        return false;
    plainValue = static_cast<double> (parameter->convertFrom0to1 (parameter->getValueForText (typed)));
    return true;
}

void ClapParameters::applyHostValue (const clap_event_param_value_t& event) noexcept
{
    auto* parameter = find (event.param_id);
    if (parameter == nullptr || ! std::isfinite (event.value))
        return;

    const auto normalised = parameter->convertTo0to1 (static_cast<float> (event.value));
    // An unchanged value sets no bit, so listeners are not told of it again.
    if (juce::exactlyEqual (normalised, parameter->getValue()))
        return;

    parameter->setValue (normalised);
    // One bit per id; find() already bounds the id below 2, so the shift is at most 1. The release
    // pairs with the acquire in tellListenersOfHostValues.
    valuesFromHost.fetch_or (1u << event.param_id, std::memory_order_release);
}

void ClapParameters::timerCallback()
{
    tellListenersOfHostValues();
}

void ClapParameters::tellListenersOfHostValues()
{
    // The exchange takes every pending bit at once; a value the host sets after this sets its bit
    // again for the next call.
    const auto changed = valuesFromHost.exchange (0, std::memory_order_acquire);
    if (changed == 0)
        return;

    // Quiet, because these notifications reach this object's own parameterValueChanged, which
    // would otherwise send them back to the host as edits.
    changeQuietly ([&]
    {
        for (clap_id id = 0; id < parameters.size(); ++id)
            if ((changed & (1u << id)) != 0)
                parameters[id]->sendValueChangedMessageToListeners (parameters[id]->getValue());
    });
}

void ClapParameters::parameterValueChanged (int parameterIndex, float newValue)
{
    if (! quietOnThisThread)
        pushEdit (parameterIndex, EditKind::value, newValue);
}

void ClapParameters::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    if (! quietOnThisThread)
        pushEdit (parameterIndex, gestureIsStarting ? EditKind::gestureBegin : EditKind::gestureEnd, 0.0f);
}

// The framework's parameter index is mapped to a CLAP id by a search; an index that matches
// neither parameter is dropped.
void ClapParameters::pushEdit (int parameterIndex, EditKind kind, float normalisedValue)
{
    for (clap_id id = 0; id < parameters.size(); ++id)
    {
        if (parameters[id]->getParameterIndex() != parameterIndex)
            continue;

        const auto plain = parameters[id]->convertFrom0to1 (normalisedValue);
        // When all 64 slots wait unread, write(1) gives no slot and the edit is not stored, but
        // the host is still asked to flush.
        editFifo.write (1).forEach ([&] (int slot) { edits[static_cast<size_t> (slot)] = { id, kind, static_cast<double> (plain) }; });
        if (onEditWaiting != nullptr)
            onEditWaiting();
        return;
    }
}

void ClapParameters::sendEditsTo (const clap_output_events_t& out) noexcept
{
    // Every waiting edit is read in the order it was written, so a gesture's begin, values and end
    // reach the host in sequence.
    editFifo.read (editFifo.getNumReady()).forEach ([&] (int slot)
    {
        const auto& edit = edits[static_cast<size_t> (slot)];
        if (edit.kind == EditKind::value)
        {
            auto event = globalEvent<clap_event_param_value_t> (CLAP_EVENT_PARAM_VALUE, edit.id);
            event.value = edit.plainValue;
            out.try_push (&out, &event.header);
            return;
        }

        // Gesture events carry only the id, no value.
        const auto type = edit.kind == EditKind::gestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN : CLAP_EVENT_PARAM_GESTURE_END;
        auto event = globalEvent<clap_event_param_gesture_t> (static_cast<uint16_t> (type), edit.id);
        out.try_push (&out, &event.header);
    });
}
} // namespace kalvo::clap
