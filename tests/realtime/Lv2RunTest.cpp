// SPDX-License-Identifier: AGPL-3.0-or-later
// The built LV2's run() as a host calls it on its audio thread, with the heap and the mutexes
// watched: a host moving AMOUNT and MODE through their control ports must cost no allocation and
// no lock beyond those of a block where nothing moves. The wrapper's own callback lock, taken
// once a block, is the framework's and is the same in both.
#include "AudioThreadWatch.h"

#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr uint32_t blockSize = 256;
constexpr uint32_t atomCapacity = 16384;
constexpr double sampleRate = 48000.0;
// KALVO's ports: four audio ports, then the framework's, then the parameters'.
constexpr uint32_t atomInPort = 4, atomOutPort = 5, latencyPort = 6, enabledPort = 7, amountPort = 8, modePort = 9;
constexpr int blocks = 64;

struct Uris
{
    LV2_URID map (const char* uri) { return ids.emplace (uri, static_cast<LV2_URID> (ids.size() + 1)).first->second; }
    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle h, const char* uri) { return static_cast<Uris*> (h)->map (uri); } };
    std::map<std::string, LV2_URID> ids;
};

/** One instance of the built LV2, with every port connected, activated and run once. */
class Lv2Instance
{
public:
    Lv2Instance()
    {
        library = dlopen (KALVO_LV2_BINARY, RTLD_NOW | RTLD_LOCAL);
        const auto entry = library != nullptr ? reinterpret_cast<LV2_Descriptor_Function> (dlsym (library, "lv2_descriptor")) : nullptr;
        descriptor = entry != nullptr ? entry (0) : nullptr;
        if (descriptor == nullptr)
            return;

        const LV2_Feature map { LV2_URID__map, &uris.feature };
        const LV2_Feature options { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (optionList.data()) };
        const LV2_Feature bounded { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const std::array<const LV2_Feature*, 4> features { &map, &options, &bounded, nullptr };
        handle = descriptor->instantiate (descriptor, sampleRate, "", features.data());
        if (handle == nullptr)
            return;

        for (uint32_t port = 0; port < 4; ++port)
            descriptor->connect_port (handle, port, audio[port].data());
        descriptor->connect_port (handle, atomInPort, atomIn.data());
        descriptor->connect_port (handle, atomOutPort, atomOut.data());
        for (auto [port, value] : { std::pair { latencyPort, &latency }, std::pair { enabledPort, &enabled },
                                    std::pair { amountPort, &amount }, std::pair { modePort, &mode } })
            descriptor->connect_port (handle, port, value);

        descriptor->activate (handle);
        run (false);
    }

    ~Lv2Instance()
    {
        if (handle != nullptr)
        {
            descriptor->deactivate (handle);
            descriptor->cleanup (handle);
        }
        // The library stays loaded: the framework's message thread may still be ending.
    }

    bool isReady() const { return handle != nullptr; }

    /** One block of a low tone, as a host's audio thread runs it. */
    void run (bool watch)
    {
        for (uint32_t i = 0; i < blockSize; ++i)
            audio[0][i] = audio[1][i] = 0.3f * static_cast<float> ((i % 64) - 32) / 32.0f;

        auto* in = reinterpret_cast<LV2_Atom_Sequence*> (atomIn.data());
        in->atom = { static_cast<uint32_t> (sizeof (LV2_Atom_Sequence_Body)), uris.map (LV2_ATOM__Sequence) };
        in->body = { 0, 0 };
        auto* out = reinterpret_cast<LV2_Atom_Sequence*> (atomOut.data());
        out->atom = { atomCapacity * 8 - static_cast<uint32_t> (sizeof (LV2_Atom)), uris.map (LV2_ATOM__Chunk) };

        const kalvo::test::AudioThreadWatch::Scope scope (watch);
        descriptor->run (handle, blockSize);
    }

    float amount = 0.0f, mode = 0.0f;

private:
    Uris uris;
    const int32_t maxBlock = blockSize;
    const std::array<LV2_Options_Option, 2> optionList {
        LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, uris.map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), uris.map (LV2_ATOM__Int), &maxBlock },
        LV2_Options_Option { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr }
    };
    void* library = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
    LV2_Handle handle = nullptr;
    std::array<std::vector<float>, 4> audio { std::vector<float> (blockSize), std::vector<float> (blockSize),
                                              std::vector<float> (blockSize), std::vector<float> (blockSize) };
    std::vector<uint64_t> atomIn = std::vector<uint64_t> (atomCapacity), atomOut = std::vector<uint64_t> (atomCapacity);
    float latency = 0.0f, enabled = 1.0f;
};

struct Counts
{
    int heapCalls, locks;
};

/** What the runs of many blocks cost, with the ports moved before each block or left alone. */
Counts watchBlocks (Lv2Instance& instance, bool movePorts)
{
    kalvo::test::AudioThreadWatch::reset();

    for (int block = 0; block < blocks; ++block)
    {
        if (movePorts)
        {
            instance.amount = static_cast<float> (block % 17) / 16.0f;
            instance.mode = static_cast<float> (block % 5);
        }
        instance.run (true);
    }

    return { kalvo::test::AudioThreadWatch::heapCalls(), kalvo::test::AudioThreadWatch::locks() };
}

TEST (Lv2RunTest, MovingTheParametersPortsCostsNoAllocationAndNoLock)
{
    Lv2Instance instance;
    ASSERT_TRUE (instance.isReady()) << KALVO_LV2_BINARY;

    const auto still = watchBlocks (instance, false);
    const auto moving = watchBlocks (instance, true);

    EXPECT_EQ (still.heapCalls, 0);
    EXPECT_EQ (moving.heapCalls, 0);
    EXPECT_EQ (moving.locks, still.locks) << "moving the ports took locks of its own";
    EXPECT_EQ (still.locks, blocks) << "the framework's callback lock, once a block, is the watch's proof that it sees locks";
}
} // namespace
