// The buffer switch runs on the driver's real-time thread: it must neither allocate nor free,
// whatever happens in it (track ends, moves into the next track, the stream's end, underruns).
#include "engine/PlayerMessages.h"
#include "tests/engine/AllocationCounter.h"
#include "tests/engine/PlaybackTestHarness.h"
#include "tests/engine/SilentDriverCrank.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>


namespace sonavel::test {
namespace {

TEST(RealtimeSwitchTest, TheBufferSwitchNeitherAllocatesNorFreesThroughAGaplessAlbum)
{
    // Tracks of a few halves each, so that the switch moves into the next track dozens of times
    // and the playback thread's queue would have grown had the ends been posted to it.
    constexpr int kTracks = 48;
    const SilentDriverCrank module;
    const SilentDriverCrank::SwitchFn crank = module.Switch();
    ASSERT_NE(crank, nullptr);
    PlaybackHarness harness;
    for (int track = 0; track < kTracks; ++track) {
        harness.AddWave("t" + std::to_string(track) + ".wav", 44100, 16, 2205 + 37 * track,
            static_cast<uint32_t>(track + 1));
    }
    harness.Start(false, u"Silent Driver");
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);

    // The test's thread is the card: it makes the switches, faster than real time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    long half = 0;
    uint64_t switches = 0;
    uint64_t heapCalls = 0;
    while (!Stopped(harness.Recorder()) && std::chrono::steady_clock::now() < deadline) {
        const uint64_t before = HeapCallsOnThisThread();
        const bool switched = crank(half);
        heapCalls += HeapCallsOnThisThread() - before;
        if (switched) {
            half ^= 1;
            ++switches;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    ASSERT_TRUE(Stopped(harness.Recorder())) << "the album did not play to its end: " << switches << " switches, "
                                              << harness.Recorder().Count(kPlayerEventStarted) << " tracks started, "
                                              << harness.Recorder().Errors().size() << " errors";
    EXPECT_EQ(harness.Recorder().Count(kPlayerEventStarted), kTracks);
    EXPECT_GT(switches, 200u);
    EXPECT_EQ(heapCalls, 0u) << "the buffer switch allocated or freed memory";
}

} // namespace
} // namespace sonavel::test
