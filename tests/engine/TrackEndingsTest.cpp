// How tracks end on the output at the engine's own timing: short tracks, joins at a fast device
// clock, a device that goes away, and the end of a seek.
#include "text/ErrorText.h"
#include "engine/PlayerMessages.h"
#include "tests/engine/PacedPlayback.h"
#include "tests/engine/PlaybackTestHarness.h"
#include "tests/engine/ScriptedSlot.h"
#include "tests/engine/StreamOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace sonavel {
namespace {

using test::PlaybackHarness;
using test::PlaybackRecorder;
using test::Stopped;

std::vector<int32_t> AddTracks(PlaybackHarness& harness, const std::vector<uint32_t>& frames)
{
    std::vector<int32_t> joined;
    for (size_t i = 0; i < frames.size(); ++i) {
        const auto samples = harness.AddWave(std::to_string(i).append(".wav"), 44100, 16, frames[i],
            static_cast<uint32_t>(i + 1));
        const auto words = test::ExpectedWords(samples, 16);
        joined.insert(joined.end(), words.begin(), words.end());
    }
    return joined;
}

TEST(TrackEndingsTest, ATrackShorterThanTheRestOfAHalfIsFollowedByTheNextOne)
{
    // The 100 frames end inside the half in which the first track ends.
    PlaybackHarness harness(1);
    const auto joined = AddTracks(harness, {44100, 100, 44100});
    harness.Start(false);
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(harness.Recorder().WaitFor(Stopped)) << "playback never ended";
    EXPECT_EQ(harness.Recorder().Starts().size(), 3u);
    EXPECT_EQ(harness.Recorder().Count(kPlayerEventStopped), 1);
    EXPECT_EQ(test::SoundingWords(harness.Output()), joined);
}

TEST(TrackEndingsTest, TracksOfAboutASecondJoinAtTwentyTimesRealTime)
{
    PlaybackHarness harness(20);
    const auto joined = AddTracks(harness, {35280, 52920, 44100});
    harness.Start(false);
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(harness.Recorder().WaitFor(Stopped));
    EXPECT_EQ(harness.Recorder().Starts().size(), 3u);
    EXPECT_EQ(harness.Recorder().Count(kPlayerEventStopped), 1);
    test::ExpectOneStreamHolds(harness.Output(), joined, 2);
}

// The first track is fed whole at once, so the third one loads behind it while it plays: an edit
// or a seek must not let that third track come out in the wrong place.
TEST(TrackEndingsTest, AnEditDropsTheTrackLoadedBehindThePlayingOne)
{
    PlaybackHarness harness(2);
    auto expected = AddTracks(harness, {44100 * 3, 22050});
    const auto last = harness.AddWave("c.wav", 44100, 16, 22050, 7);
    harness.Start(false);
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(harness.Recorder().WaitFor([](const PlaybackRecorder& r) { return r.lastTrackSeconds >= 1; }));
    const auto inserted = harness.AddWave("d.wav", 44100, 16, 22050, 8);
    MusicTrackInfo entry;
    harness.Playlist().Store().GetEntry(3, &entry);
    harness.Playlist().Store().Remove(3);
    harness.Playlist().Store().InsertAt(entry, 2);
    harness.Post(WM_PLAYER_PLAYLIST_CHANGED);
    ASSERT_TRUE(harness.Recorder().WaitFor(Stopped));
    EXPECT_EQ(harness.Recorder().Starts().size(), 4u);
    for (const auto* samples : {&inserted, &last}) {
        const auto words = test::ExpectedWords(*samples, 16);
        expected.insert(expected.end(), words.begin(), words.end());
    }
    test::ExpectOneStreamHolds(harness.Output(), expected, 2);
}

TEST(TrackEndingsTest, ASeekPlaysTheAlbumOnFromTheTarget)
{
    PlaybackHarness harness(2);
    const auto tracks = AddTracks(harness, {44100 * 3, 22050, 22050});
    harness.Start(false);
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(harness.Recorder().WaitFor([](const PlaybackRecorder& r) { return r.lastTrackSeconds >= 1; }));
    harness.Post(WM_PLAYER_SEEK, 2);
    ASSERT_TRUE(harness.Recorder().WaitFor(Stopped));
    EXPECT_EQ(harness.Recorder().Starts().size(), 3u);
    const std::vector<int32_t> fromTwoSeconds(tracks.begin() + 44100 * 2 * 2, tracks.end());
    // The device stays open over the seek: the stream goes on behind what was played before it.
    test::ExpectStreamEndsWith(test::ReadWrittenStream(harness.LastOutput()), fromTwoSeconds, 44100);
}

TEST(TrackEndingsTest, NextAndPreviousAtOneRateKeepTheDeviceAsConfigured)
{
    PlaybackHarness harness(1);
    AddTracks(harness, {44100 * 4, 44100 * 4});
    harness.Start(false);
    auto& recorder = harness.Recorder();
    // Each track plays a second before the next step.
    const uint32_t steps[] = {WM_PLAYER_PLAY, WM_PLAYER_NEXT, WM_PLAYER_PREVIOUS};
    for (size_t step = 0; step < std::size(steps); ++step) {
        harness.Post(steps[step], 0, step == 0 ? kPlayDeselectAll : 0);
        ASSERT_TRUE(recorder.WaitFor([step](const PlaybackRecorder& r) {
            return r.starts.size() == step + 1 && r.lastTrackSeconds >= 1;
        }));
    }
    harness.Post(WM_PLAYER_STOP, 1);
    ASSERT_TRUE(recorder.WaitFor(Stopped));
    // The file writer starts a file each time the device is configured.
    EXPECT_EQ(harness.Output().Outputs().size(), 1u);
}

TEST(TrackEndingsTest, ASeekReportsThatItWasCarriedOut)
{
    PlaybackHarness harness(1);
    AddTracks(harness, {44100 * 4});
    harness.Start(false);
    auto& recorder = harness.Recorder();
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(recorder.WaitFor([](const PlaybackRecorder& r) { return !r.starts.empty(); }));
    harness.Post(WM_PLAYER_SEEK, 2);
    ASSERT_TRUE(recorder.WaitFor([](const PlaybackRecorder& r) { return r.StatusCount(kStatusSeeked) == 1; }));
    harness.Post(WM_PLAYER_STOP, 1);
    ASSERT_TRUE(recorder.WaitFor(Stopped));
}

TEST(DeviceLossTest, AVanishedDeviceStopsWithAnErrorAndPlaysAgainOnceItIsBack)
{
    // The card is pulled out a second after it starts, early in a track of four.
    test::PacedCardOptions pulled;
    pulled.formats = "S16_LE";
    pulled.vanishAfterSeconds = 1.0;
    test::PacedPlayback paced(pulled);
    PlaybackHarness& harness = paced.Harness();
    const auto samples = harness.AddWave("a.wav", 44100, 16, 44100 * 4, 1);
    paced.Start();
    auto& recorder = harness.Recorder();
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(test::WaitUntil([&] { return paced.Card().Log().find("vanished") != std::string::npos; }));
    const auto gone = std::chrono::steady_clock::now();
    ASSERT_TRUE(recorder.WaitFor(Stopped));
    EXPECT_LT(std::chrono::steady_clock::now() - gone, std::chrono::seconds(1));
    EXPECT_EQ(harness.Player().PlayState(), kPlayStopped);
    ASSERT_EQ(recorder.Errors(),
        std::vector<std::u16string>{u"Playback device is not available: Paced Card stopped playing"});

    test::PacedCardOptions back;
    back.formats = "S16_LE";
    paced.PlugInAgain(back);
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll | kPlayForceRestart);
    ASSERT_TRUE(recorder.WaitFor([](const PlaybackRecorder& r) { return r.Count(kPlayerEventStopped) == 2; }));
    EXPECT_EQ(recorder.Starts().size(), 2u);
    EXPECT_EQ(recorder.Errors().size(), 1u);
    const auto played = paced.Card().Recording();
    EXPECT_NE(std::search(played.begin(), played.end(), samples.begin(), samples.end()), played.end())
        << "the card that came back played the track whole";
}

TEST(ShutdownTest, APlaybackThreadStuckInItsDriverIsLeftRunningAndReportsNothingMore)
{
    // The driver stops calling back, and its stop does not return until the test lets it. The
    // folder stays to the end: the setting stays, for the thread left running.
    static const test::TempDir hold;
    const auto release = hold.Path() / "release";
    setenv("SONAVEL_SILENT_DRIVER_HOLD", release.c_str(), 1);
    auto harness = std::make_unique<PlaybackHarness>();
    harness->AddWave("a.wav", 44100, 16, 44100, 1);
    harness->Start(false, u"Silent Driver");
    harness->Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    // The watchdog stops the silent output; the stop is held in the driver.
    const auto held = hold.Path() / "release.held";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(held) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(held));
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(harness->Shutdown());
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(15));
    // The recorder goes; the driver returns and the thread goes on to its end, telling nobody.
    harness.reset();
    std::ofstream(release).put('x');
    EXPECT_TRUE(test::Eventually([] { return CThrAudioPlay::ReapLeftRunning() == 0; }));
}

TEST(DeviceListTest, ADevicePluggedInAfterTheStartIsJudgedByItsProfile)
{
    // The maker's first device refuses PCM at 1411200 Hz.
    PlaybackHarness harness(10);
    harness.AddWave("a.wav", 1411200, 16, 14112, 1);
    harness.Start(false, test::kKestraneDevice);
    harness.Output().AddKestraneDevice();
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(harness.Recorder().WaitFor(Stopped));
    MusicTrackInfo entry;
    harness.Playlist().Store().GetEntry(0, &entry);
    EXPECT_EQ(harness.Recorder().Errors(),
        std::vector<std::u16string>{FormatNotSupportedMessage(false, 1411200, entry.path)});
}

} // namespace
} // namespace sonavel
