/*
 * Drives the playback engine end to end through PlaybackHarness, whose file-writer driver writes
 * what the device would play. Each test adds generated wave tracks to the playlist, starts the
 * player in streaming or RAM mode, and posts player messages the way the UI would. It then waits
 * on the recorder for the reported events and compares the written stream with the source samples.
 * The cases cover bit-perfect output after the 0.1 s lead-in, gapless joins and restarts on a rate
 * change, playlist edits, seek, pause, resume and stop, RAM-mode reuse, next and previous under
 * each repeat mode, skipping an unreadable entry, and the watchdog against a driver that stops
 * calling back.
 */
#include "playlist/PlayOrder.h"
#include "engine/PlayerMessages.h"
#include "tests/engine/PlaybackTestHarness.h"
#include "tests/engine/SilentDriverCrank.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace sonavel {
namespace {

using test::PlaybackHarness;
using test::ExpectStreamHolds;
using test::PlaybackRecorder;
using test::Stopped;
using test::WrittenStream;

// One output format: the wave's sample rate and bit depth, and whether the track is loaded into
// memory before it plays.
struct BitPerfectCase {
    uint32_t rate;
    uint16_t bits;
    bool ramMode;
};

class BitPerfectTest : public ::testing::TestWithParam<BitPerfectCase> { };

TEST_P(BitPerfectTest, PlaysTheSourceSamplesExactlyAfterTheLeadIn)
{
    const BitPerfectCase c = GetParam();
    PlaybackHarness harness;
    // The track is half a second long (rate / 2 frames). The returned raw bytes are what the
    // written stream must reproduce word for word.
    const auto samples = harness.AddWave("a.wav", c.rate, c.bits, c.rate / 2, 3);
    harness.Start(c.ramMode);
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(harness.Recorder().WaitFor(Stopped));
    EXPECT_EQ(harness.Recorder().Count(kPlayerEventStarted), 1);
    EXPECT_TRUE(harness.Recorder().Errors().empty());
    // The lead-in travels through the queues like the track itself.
    EXPECT_EQ(harness.Player().DeliveredSamples(), c.rate / 2 + c.rate / 10);
    EXPECT_EQ(harness.Player().Underruns(), 0u);
    ExpectStreamHolds(test::ReadWrittenStream(harness.LastOutput()), test::ExpectedWords(samples, c.bits), c.rate);
}

// Four streaming cases cover both rates at both depths, and two RAM-mode cases cover the lowest
// and highest combinations.
INSTANTIATE_TEST_SUITE_P(Formats, BitPerfectTest,
    ::testing::Values(BitPerfectCase{44100, 16, false}, BitPerfectCase{44100, 24, false},
        BitPerfectCase{96000, 16, false}, BitPerfectCase{96000, 24, false}, BitPerfectCase{44100, 16, true},
        BitPerfectCase{96000, 24, true}));

TEST(GaplessTest, TracksOfOneRateJoinSampleContinuously)
{
    PlaybackHarness harness;
    const auto first = harness.AddWave("a.wav", 44100, 16, 44100, 1);
    // Both tracks share one rate and depth, so the output must not reopen between them: the
    // written stream holds the first track and then the second with no silence in between.
    const auto second = harness.AddWave("b.wav", 44100, 16, 30000, 2);
    harness.Start(false);
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(harness.Recorder().WaitFor(Stopped));
    ASSERT_EQ(harness.Recorder().Starts().size(), 2u);
    EXPECT_EQ(harness.Recorder().Starts()[1].entryIndex, 1);
    EXPECT_EQ(harness.Recorder().Count(kPlayerEventStopped), 1) << "no restart between the tracks";
    auto expected = test::ExpectedWords(first, 16);
    const auto tail = test::ExpectedWords(second, 16);
    expected.insert(expected.end(), tail.begin(), tail.end());
    // The lead-in is expected only once, ahead of the first track.
    ExpectStreamHolds(test::ReadWrittenStream(harness.LastOutput()), expected, 44100);
}

TEST(GaplessTest, ARateChangeRestartsTheOutputAtTheNewRate)
{
    PlaybackHarness harness;
    const auto first = harness.AddWave("a.wav", 44100, 16, 22050, 1);
    // The second track differs in both rate and bit depth, so the device has to be reopened with
    // the new format.
    const auto second = harness.AddWave("b.wav", 48000, 24, 24000, 2);
    // Each start opens the device anew: what the first track left is taken when the second starts.
    WrittenStream firstOutput;
    // The capture happens when entry 1 starts, before the reopened device writes anything new, so
    // firstOutput holds the first track's output alone.
    harness.ReadOutputWhenStarting(1, firstOutput);
    harness.Start(false);
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(harness.Recorder().WaitFor(Stopped));
    ASSERT_EQ(harness.Recorder().Starts().size(), 2u);
    ExpectStreamHolds(firstOutput, test::ExpectedWords(first, 16), 44100);
    // After the restart, the last output file must hold the second track alone, with its own
    // lead-in at 48000 Hz.
    ExpectStreamHolds(test::ReadWrittenStream(harness.LastOutput()), test::ExpectedWords(second, 24), 48000);
}

TEST(GaplessTest, APlaylistEditReplacesThePreparedTrack)
{
    PlaybackHarness harness(2);
    const auto first = harness.AddWave("a.wav", 44100, 16, 44100, 1);
    const auto last = harness.AddWave("b.wav", 44100, 16, 20000, 2);
    harness.Start(false);
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    // The first time report means the first track is playing and the engine has likely prepared
    // entry 1 to follow it.
    ASSERT_TRUE(harness.Recorder().WaitFor([](const PlaybackRecorder& r) { return r.lastTrackSeconds >= 0; }));
    // The entry inserted after the playing one follows it instead of the prepared one.
    const auto inserted = harness.AddWave("c.wav", 44100, 16, 20000, 3);
    MusicTrackInfo entry;
    harness.Playlist().Store().GetEntry(2, &entry);
    harness.Playlist().Store().Remove(2);
    harness.Playlist().Store().InsertAt(entry, 1);
    // The engine learns of the edit only from this message. Without it, the prepared b would
    // follow a.
    harness.Post(WM_PLAYER_PLAYLIST_CHANGED);
    ASSERT_TRUE(harness.Recorder().WaitFor(Stopped));
    ASSERT_EQ(harness.Recorder().Starts().size(), 3u);
    auto expected = test::ExpectedWords(first, 16);
    // The expected stream is a, then c, then b, joined without gaps.
    for (const auto* samples : {&inserted, &last}) {
        const auto words = test::ExpectedWords(*samples, 16);
        expected.insert(expected.end(), words.begin(), words.end());
    }
    ExpectStreamHolds(test::ReadWrittenStream(harness.LastOutput()), expected, 44100);
}

class TransportTest : public ::testing::TestWithParam<bool> { };

TEST_P(TransportTest, SeekRestartsTheOutputAtTheTargetSecond)
{
    PlaybackHarness harness(2);
    // Three seconds of audio, seed 5.
    const auto samples = harness.AddWave("a.wav", 44100, 16, 44100 * 3, 5);
    harness.Start(GetParam());
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(harness.Recorder().WaitFor([](const PlaybackRecorder& r) { return !r.starts.empty(); }));
    // A burst of seeks collapses to the last one.
    harness.Post(WM_PLAYER_SEEK, 1);
    // The two seeks go out back to back, to second 1 and then second 2. Only the later one should
    // shape the output.
    harness.Post(WM_PLAYER_SEEK, 2);
    ASSERT_TRUE(harness.Recorder().WaitFor(Stopped));
    const auto all = test::ExpectedWords(samples, 16);
    // Two seconds into the track, at 44100 frames per second and two words per stereo frame, means
    // skipping 176400 words.
    const std::vector<int32_t> fromTwoSeconds(all.begin() + 44100 * 2 * 2, all.end());
    const auto written = test::ReadWrittenStream(harness.LastOutput());
    if (GetParam()) {
        // A track in memory can have started playing before the seeks arrive: the output then
        // restarts behind it, on the device kept open.
        ExpectStreamEndsWith(written, fromTwoSeconds, 44100);
    } else {
        ExpectStreamHolds(written, fromTwoSeconds, 44100);
    }
}

TEST_P(TransportTest, PauseResumeAndStopReportTheirEvents)
{
    PlaybackHarness harness(2);
    // Six seconds, long enough that the track is still playing after the pause, the seek and the
    // resume.
    harness.AddWave("a.wav", 44100, 16, 44100 * 6, 5);
    harness.Start(GetParam());
    auto& recorder = harness.Recorder();
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    // A pause before the output runs is lost, so the test waits for the time to move.
    ASSERT_TRUE(recorder.WaitFor([](const PlaybackRecorder& r) { return r.lastTrackSeconds >= 1; }));
    harness.Post(WM_PLAYER_PAUSE, 1);
    ASSERT_TRUE(recorder.WaitFor([](const PlaybackRecorder& r) { return r.Count(kPlayerEventPaused) == 1; }));
    EXPECT_EQ(harness.Player().PlayState(), kPlayPaused);
    // Seeking while paused moves the position and stays paused.
    harness.Post(WM_PLAYER_SEEK, 2);
    // While paused, the reported time must jump to exactly the seek target.
    ASSERT_TRUE(recorder.WaitFor([](const PlaybackRecorder& r) { return r.lastTrackSeconds == 2; }));
    EXPECT_EQ(harness.Player().PlayState(), kPlayPaused);
    // Play of the paused entry resumes it.
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(recorder.WaitFor([](const PlaybackRecorder& r) { return r.Count(kPlayerEventResumed) == 1; }));
    EXPECT_EQ(harness.Player().PlayState(), kPlayPlaying);
    // A resume continues the same start, so the recorder still holds only the first one.
    EXPECT_EQ(recorder.Starts().size(), 1u);
    harness.Post(WM_PLAYER_STOP, 1);
    ASSERT_TRUE(recorder.WaitFor(Stopped));
    EXPECT_EQ(harness.Player().PlayState(), kPlayStopped);
}

TEST(RamModeTest, PlayingTheLoadedTrackAgainReusesItsData)
{
    PlaybackHarness harness;
    // Half a second at 44100 Hz, loaded whole in RAM mode.
    const auto samples = harness.AddWave("a.wav", 44100, 16, 22050, 4);
    harness.Start(true);
    auto& recorder = harness.Recorder();
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(recorder.WaitFor(Stopped));
    // The first play loads the file and reports its progress. That count becomes the baseline for
    // the second play.
    const int loadingEvents = recorder.Count(kPlayerEventLoading);
    EXPECT_GE(loadingEvents, 2) << "progress from 1 to 100 percent";
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(recorder.WaitFor([](const PlaybackRecorder& r) { return r.Count(kPlayerEventStopped) == 2; }));
    // The second play must report no new loading progress, since the data already in memory is
    // used again.
    EXPECT_EQ(recorder.Count(kPlayerEventLoading), loadingEvents) << "nothing was loaded again";
    EXPECT_EQ(recorder.Starts().size(), 2u);
    ExpectStreamHolds(test::ReadWrittenStream(harness.LastOutput()), test::ExpectedWords(samples, 16), 44100);
}

TEST(RamModeTest, AnEntrySizedBeyondThirtyTwoBitsLoadsItsRangeWhole)
{
    // A cue sheet's entry carries its whole album file's size, which can pass 4 GiB.
    PlaybackHarness harness;
    const auto samples = harness.AddWave("a.wav", 44100, 16, 44100, 5);
    CPlaylistCtrlImpl& store = harness.Playlist().Store();
    MusicTrackInfo entry;
    store.GetEntry(0, &entry);
    // The entry is cleared and put back with an enlarged size, which replaces the one AddWave
    // stored.
    store.Clear();
    // Adding 2^32 pushes the size past what 32 bits can hold. The test passes only if no alert
    // appears and the written stream still matches the file's samples exactly.
    entry.dataBytes += uint64_t{1} << 32;
    store.InsertAt(entry, 0);
    harness.Start(true);
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(harness.Recorder().WaitFor(Stopped));
    EXPECT_TRUE(harness.Recorder().alerts.empty());
    ExpectStreamHolds(test::ReadWrittenStream(harness.LastOutput()), test::ExpectedWords(samples, 16), 44100);
}

INSTANTIATE_TEST_SUITE_P(StreamingAndRam, TransportTest, ::testing::Values(false, true));

TEST(PlayOrderMovesTest, NextAtTheEndStopsAndPreviousAtTheStartStops)
{
    PlaybackHarness harness(1);
    // Two four-second tracks, long enough that each move arrives while a track is still playing.
    harness.AddWave("a.wav", 44100, 16, 44100 * 4, 1);
    harness.AddWave("b.wav", 44100, 16, 44100 * 4, 2);
    harness.Start(false);
    auto& recorder = harness.Recorder();
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(recorder.WaitFor([](const PlaybackRecorder& r) { return r.starts.size() == 1; }));
    harness.Post(WM_PLAYER_NEXT, 1);
    ASSERT_TRUE(recorder.WaitFor([](const PlaybackRecorder& r) { return r.starts.size() == 2; }));
    EXPECT_EQ(recorder.Starts()[1].entryIndex, 1);
    // Next on the last entry ends playback, since no repeat mode is set.
    harness.Post(WM_PLAYER_NEXT, 1);
    ASSERT_TRUE(recorder.WaitFor(Stopped));
    // The first message argument is the entry to play, so this starts entry 0 again, and Previous
    // from there must stop playback too.
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(recorder.WaitFor([](const PlaybackRecorder& r) { return r.starts.size() == 3; }));
    harness.Post(WM_PLAYER_PREVIOUS, 1);
    ASSERT_TRUE(recorder.WaitFor([](const PlaybackRecorder& r) { return r.Count(kPlayerEventStopped) == 2; }));
}

TEST(PlayOrderMovesTest, RepeatPlaylistWrapsNextAtTheEnd)
{
    PlaybackHarness harness(1);
    harness.AddWave("a.wav", 44100, 16, 44100 * 4, 1);
    harness.AddWave("b.wav", 44100, 16, 44100 * 4, 2);
    harness.Start(false);
    auto& recorder = harness.Recorder();
    harness.Post(WM_PLAYER_REPEAT, kRepeatPlaylist);
    // Play starts on entry 1, the last one, so Next has to wrap around to entry 0.
    harness.Post(WM_PLAYER_PLAY, 1, kPlayDeselectAll);
    ASSERT_TRUE(recorder.WaitFor([](const PlaybackRecorder& r) { return r.starts.size() == 1; }));
    harness.Post(WM_PLAYER_NEXT, 1);
    ASSERT_TRUE(recorder.WaitFor([](const PlaybackRecorder& r) { return r.starts.size() == 2; }));
    EXPECT_EQ(recorder.Starts()[1].entryIndex, 0);
}

TEST(PlayOrderMovesTest, RepeatTitlePlaysTheTrackAgainAtItsEnd)
{
    PlaybackHarness harness;
    // Each track is 8820 frames, 0.2 s at 44100 Hz, so several repeats arrive well within the
    // wait.
    harness.AddWave("a.wav", 44100, 16, 8820, 1);
    harness.AddWave("b.wav", 44100, 16, 8820, 2);
    harness.Start(false);
    auto& recorder = harness.Recorder();
    harness.Post(WM_PLAYER_REPEAT, kRepeatTitle);
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    // Three starts prove the title was repeated at least twice rather than moving on to b.
    ASSERT_TRUE(recorder.WaitFor([](const PlaybackRecorder& r) { return r.starts.size() >= 3; }));
    harness.Post(WM_PLAYER_STOP, 1);
    ASSERT_TRUE(recorder.WaitFor(Stopped));
    for (const PlayStartInfo& start : recorder.Starts()) {
        EXPECT_EQ(start.entryIndex, 0);
    }
}

TEST(PlayOrderMovesTest, AnUnplayableEntryIsSkippedWithItsMessage)
{
    PlaybackHarness harness;
    // The broken entry sits at index 0, so the first start reported must be entry 1.
    harness.AddBroken("broken.wav");
    const auto samples = harness.AddWave("b.wav", 44100, 16, 22050, 2);
    harness.Start(false);
    auto& recorder = harness.Recorder();
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(recorder.WaitFor([](const PlaybackRecorder& r) { return r.starts.size() == 1; }));
    EXPECT_EQ(recorder.Starts()[0].entryIndex, 1);
    // The test waits for at least two Stopped events, then checks that the skipped entry left an
    // error message and that b played whole.
    ASSERT_TRUE(recorder.WaitFor([](const PlaybackRecorder& r) { return r.Count(kPlayerEventStopped) >= 2; }));
    EXPECT_FALSE(recorder.Errors().empty());
    ExpectStreamHolds(test::ReadWrittenStream(harness.LastOutput()), test::ExpectedWords(samples, 16), 44100);
}

TEST(WatchdogTest, ADriverThatStopsCallingBackEndsInTheStoppedState)
{
    PlaybackHarness harness;
    // Thirty seconds of audio, so only the watchdog can stop playback within the test's bounds.
    harness.AddWave("a.wav", 44100, 16, 44100 * 30, 1);
    harness.Start(false, u"Silent Driver");
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(harness.Recorder().WaitFor([](const PlaybackRecorder& r) { return !r.starts.empty(); }));
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(harness.Recorder().WaitFor(Stopped));
    // Two seconds of grace after a start, then a second without a buffer switch.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(4));
    EXPECT_EQ(harness.Player().PlayState(), kPlayStopped);
    // The message must name the device and say that it stopped playing.
    EXPECT_EQ(harness.Recorder().Errors(),
        std::vector<std::u16string>{u"Playback device is not available: Silent Driver stopped playing"});
}

// A device that fills its ring at the start and then takes its time before it asks for more (a
// sound server starting its stream does) is given the two seconds of a start, not the one second
// counted from its last switch.
TEST(WatchdogTest, ADeviceThatFillsItsRingAndThenWaitsIsGivenTheStartsTwoSeconds)
{
    // The crank drives the Silent Driver's buffer switches from the test thread, standing in for a
    // device's period interrupts.
    const test::SilentDriverCrank module;
    const test::SilentDriverCrank::SwitchFn crank = module.Switch();
    ASSERT_NE(crank, nullptr);
    PlaybackHarness harness;
    harness.AddWave("a.wav", 44100, 16, 44100 * 30, 2);
    harness.Start(false, u"Silent Driver");
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(harness.Recorder().WaitFor([](const PlaybackRecorder& r) { return !r.starts.empty(); }));
    long half = 0;
    // A switch can be refused while the stream is being set up; the bound keeps a broken engine
    // from holding the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Performs the given number of accepted switches, alternating halves 0 and 1 and retrying
    // every 300 microseconds while a switch is refused. The deadline bounds the loop even if
    // switches never succeed.
    const auto turn = [&](int switches) {
        for (int done = 0; done < switches && std::chrono::steady_clock::now() < deadline;) {
            if (crank(half)) {
                half ^= 1;
                ++done;
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        }
    };
    // Eight quick switches fill the ring. The 1400 ms pause that follows is past one second since
    // the last switch but still inside the two seconds granted after a start.
    turn(8);
    std::this_thread::sleep_for(std::chrono::milliseconds(1400));
    // Then a switch every 20 ms, as a card's halves come, for a second.
    for (int step = 0; step < 50; ++step) {
        turn(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The watchdog must not have stopped playback, and no device error may have been reported.
    EXPECT_FALSE(Stopped(harness.Recorder()));
    EXPECT_TRUE(harness.Recorder().Errors().empty());
    harness.Post(WM_PLAYER_STOP, 1);
    ASSERT_TRUE(harness.Recorder().WaitFor(Stopped));
}

} // namespace
} // namespace sonavel
