// SPDX-License-Identifier: AGPL-3.0-or-later
// The built CLAP's process() as a host calls it on its audio thread, with the heap and the
// mutexes watched: parameter and modulation events in the middle of blocks cost no allocation
// and no lock, and neither does a block without events.
#include "AudioThreadWatch.h"
#include "clap/ClapHost.h"

#include <gtest/gtest.h>

#include <array>
#include <mutex>
#include <vector>

namespace
{
constexpr uint32_t blockSize = 256;
constexpr int blocks = 64;

/** Events made before the watch, handed to process() as a host's list. */
struct EventList
{
    std::vector<clap_event_param_value_t> events;
    clap_input_events_t list { this,
                               [] (const clap_input_events_t* l) { return static_cast<uint32_t> (static_cast<const EventList*> (l->ctx)->events.size()); },
                               [] (const clap_input_events_t* l, uint32_t index)
                               { return &static_cast<const EventList*> (l->ctx)->events[index].header; } };
};

clap_event_param_value_t event (uint32_t time, uint16_t type, clap_id id, double value)
{
    clap_event_param_value_t e {};
    e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
    e.param_id = id;
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
    e.value = value; // a modulation event's amount sits where a value event's value does
    return e;
}

/** What many blocks cost, each with events at three samples or with none. */
std::pair<int, int> watchBlocks (const clap_plugin_t& plugin, bool withEvents)
{
    std::array<std::vector<float>, 4> audio;
    for (auto& channel : audio)
        channel.assign (blockSize, 0.0f);
    for (uint32_t i = 0; i < blockSize; ++i)
        audio[0][i] = audio[1][i] = 0.3f * static_cast<float> ((int (i) % 64) - 32) / 32.0f;

    float* inputs[] { audio[0].data(), audio[1].data() };
    float* outputs[] { audio[2].data(), audio[3].data() };
    clap_audio_buffer_t input { inputs, nullptr, 2, 0, 0 }, output { outputs, nullptr, 2, 0, 0 };
    clap_output_events_t out { nullptr, [] (const clap_output_events_t*, const clap_event_header_t*) { return true; } };

    std::vector<EventList> lists (blocks);
    for (int block = 0; block < blocks; ++block)
        if (withEvents)
            lists[(size_t) block].events = { event (0, CLAP_EVENT_PARAM_VALUE, 1, block % 5),
                                             event (blockSize / 3, CLAP_EVENT_PARAM_VALUE, 0, (block % 17) / 16.0),
                                             event (blockSize / 2, CLAP_EVENT_PARAM_MOD, 0, (block % 3) * 0.1) };

    kalvo::test::AudioThreadWatch::reset();
    for (auto& list : lists)
    {
        clap_process_t process {};
        process.steady_time = -1;
        process.frames_count = blockSize;
        process.audio_inputs = &input;
        process.audio_outputs = &output;
        process.audio_inputs_count = process.audio_outputs_count = 1;
        process.in_events = &list.list;
        process.out_events = &out;

        const kalvo::test::AudioThreadWatch::Scope scope (true);
        EXPECT_EQ (plugin.process (&plugin, &process), CLAP_PROCESS_CONTINUE);
    }
    return { kalvo::test::AudioThreadWatch::heapCalls(), kalvo::test::AudioThreadWatch::locks() };
}

TEST (ClapProcessTest, EventsInTheMiddleOfBlocksCostNoAllocationAndNoLock)
{
    const kalvo::test::ClapLibrary library (KALVO_CLAP_BINARY);
    ASSERT_TRUE (library.isLoaded()) << library.error();
    kalvo::test::ClapHostedPlugin kalvo (library, "audio.kalvo.kalvo");
    ASSERT_NE (kalvo.plugin(), nullptr);
    ASSERT_TRUE (kalvo.activate (48000.0, blockSize));

    const auto [stillHeap, stillLocks] = watchBlocks (*kalvo.plugin(), false);
    const auto [movingHeap, movingLocks] = watchBlocks (*kalvo.plugin(), true);
    EXPECT_EQ (stillHeap, 0);
    EXPECT_EQ (stillLocks, 0);
    EXPECT_EQ (movingHeap, 0);
    EXPECT_EQ (movingLocks, 0);

    // The watch's proof that it sees what it counts.
    std::mutex mutex;
    kalvo::test::AudioThreadWatch::reset();
    {
        const kalvo::test::AudioThreadWatch::Scope scope (true);
        const std::lock_guard lock (mutex);
        int* volatile kept = new int (1);
        delete kept;
    }
    EXPECT_EQ (kalvo::test::AudioThreadWatch::locks(), 1);
    EXPECT_EQ (kalvo::test::AudioThreadWatch::heapCalls(), 2);
}
} // namespace
