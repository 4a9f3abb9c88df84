// The loaders of the two track slots, driven as the playback thread drives them but without an
// output: the current slot's ring fills and nobody takes from it, the next slot's loader waits for
// the decoder. Waiting loaders must sleep, not look again every few milliseconds, and must still
// end at once when told to stop, as a seek or a skip does.
#include "engine/TrackSlots.h"
#include "tests/engine/PlaybackTestHarness.h"
#include "tests/engine/ScriptedSlot.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace sonavel {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A stop or a hand-over that takes longer than this was not woken: the waits' own bound is a second.
constexpr milliseconds kPrompt{600};

std::set<pid_t> Threads()
{
    std::set<pid_t> threads;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        threads.insert(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    }
    return threads;
}

std::string TaskFile(pid_t thread, const char* name)
{
    return "/proc/self/task/" + std::to_string(thread) + "/" + name;
}

// How many times the thread was put on a CPU so far.
uint64_t Runs(pid_t thread)
{
    std::ifstream in(TaskFile(thread, "schedstat"));
    uint64_t onCpu = 0;
    uint64_t waiting = 0;
    uint64_t runs = 0;
    in >> onCpu >> waiting >> runs;
    return runs;
}

bool Sleeping(pid_t thread)
{
    std::ifstream in(TaskFile(thread, "stat"));
    std::string line;
    std::getline(in, line);
    const auto name = line.rfind(')');
    return name != std::string::npos && line.compare(name, 3, ") S") == 0;
}

class TrackLoaderTest : public ::testing::Test {
protected:
    TrackLoaderTest()
    {
        // Twenty seconds: more than the eight a slot's ring holds.
        harness_.AddWave("long.wav", 44100, 16, 44100 * 20, 1);
    }

    // Starts a loader in the loading slot and returns its thread.
    pid_t StartLoader()
    {
        const std::set<pid_t> before = Threads();
        EXPECT_TRUE(slots_.OpenInSlot(0, false));
        EXPECT_TRUE(slots_.StartLoader());
        std::set<pid_t> started;
        EXPECT_TRUE(test::Eventually([&] {
            started.clear();
            for (const pid_t thread : Threads()) {
                if (before.count(thread) == 0) {
                    started.insert(thread);
                }
            }
            return started.size() == 1;
        }));
        return started.empty() ? 0 : *started.begin();
    }

    // Once asleep, the loader is not woken while nothing changes: over a third of a second it runs
    // a few times at most, where a look every few milliseconds would run dozens of times.
    static void ExpectStaysAsleep(pid_t loader)
    {
        ASSERT_TRUE(test::Eventually([&] { return Sleeping(loader); }));
        const uint64_t before = Runs(loader);
        std::this_thread::sleep_for(milliseconds(300));
        EXPECT_LE(Runs(loader) - before, 5u);
    }

    void ExpectStopsAtOnce(int slot)
    {
        const auto start = steady_clock::now();
        slots_.StopLoader(slot);
        EXPECT_LT(steady_clock::now() - start, kPrompt) << "slot " << slot;
    }

    test::PlaybackHarness harness_;
    CTrackSlots slots_{
        {harness_.SharedPlaylist(), harness_.Sources(), std::make_shared<OutputSettingsStore>()}};
};

TEST_F(TrackLoaderTest, WaitingLoadersSleepAndAStopEndsTheirWaitAtOnce)
{
    // Rounds, because a loader that missed the stop would still end at its next look.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        slots_.SetLoadingSlot(0);
        const pid_t current = StartLoader();
        ASSERT_TRUE(test::Eventually([&] { return slots_.FirstDataReady(); })) << "the ring never filled";
        ExpectStaysAsleep(current);
        const pid_t next = StartLoader();
        ExpectStaysAsleep(next);
        ExpectStopsAtOnce(1);
        ExpectStopsAtOnce(0);
    }
}

TEST_F(TrackLoaderTest, TheNextLoaderDecodesAsSoonAsTheCurrentOneLetsTheDecoderGo)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        slots_.SetLoadingSlot(0);
        StartLoader();
        ASSERT_TRUE(test::Eventually([&] { return slots_.FirstDataReady(); })) << "the ring never filled";
        ExpectStaysAsleep(StartLoader());
        const auto start = steady_clock::now();
        slots_.StopLoader(0);
        ASSERT_TRUE(test::Eventually([&] { return slots_.Decoded(1)->StoredFrames() > 0; }));
        EXPECT_LT(steady_clock::now() - start, kPrompt);
        slots_.StopLoader(1);
    }
}

} // namespace
} // namespace sonavel
