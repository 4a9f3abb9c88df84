#include "engine/OutputSettings.h"
#include "engine/PlayerMessages.h"
#include "tests/engine/PacedPlayback.h"
#include "tests/support/DffBuilder.h"
#include "tests/support/WaveBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace sonavel {
namespace {

using Clock = std::chrono::steady_clock;
using test::PlaybackHarness;
using test::PlaybackRecorder;
using test::WaitUntil;

enum class Kind { Pcm, NativeDsd, Dop };

constexpr uint32_t kPcmRate = 44100;
constexpr uint32_t kDsd64 = 2822400;
constexpr double kTrackSeconds = 2.0;
constexpr double kLeadInSeconds = 0.1;
constexpr auto kHeld = std::chrono::milliseconds(250);

bool IsDsdIdle(uint8_t byte)
{
    return byte == 0x69 || byte == 0x96;
}

// Music that no output format takes for silence (no zero byte, no DSD idle byte in either bit
// order), from a multiplicative hash: no stretch of it repeats, so a lost or repeated one shows.
std::vector<uint8_t> Music(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        const auto value = static_cast<uint8_t>((static_cast<uint32_t>(i) * 2654435761u) >> 24);
        bytes[i] = value == 0 || IsDsdIdle(value) ? 0x33 : value;
    }
    return bytes;
}

// How each kind of track reaches the paced card.
struct CardFormat {
    const char* format;
    size_t frameBytes;
    double bytesPerSecond;
};

CardFormat FormatOf(Kind kind)
{
    switch (kind) {
    case Kind::Pcm:
        return {"S16_LE", 4, kPcmRate * 4.0};
    case Kind::NativeDsd:
        return {"DSD_U8", 2, kDsd64 / 8 * 2.0};
    case Kind::Dop:
        break;
    }
    return {"S24_3LE", 6, kDsd64 / 16 * 6.0};
}

// The music in the card's recording, in the file's byte order, every silent frame left out:
// 16-bit PCM and DSD_U8 frames as they are; DoP in S24_3LE frames back to the DSD bytes they
// carry, two per channel under the marker, the earlier one higher. DoP markers must alternate
// from the first frame to the last.
std::vector<uint8_t> PlayedMusic(const std::vector<uint8_t>& played, Kind kind)
{
    const size_t frameBytes = FormatOf(kind).frameBytes;
    std::vector<uint8_t> music;
    uint8_t marker = played.size() >= 3 ? played[2] : 0;
    for (size_t at = 0; at + frameBytes <= played.size(); at += frameBytes) {
        std::vector<uint8_t> frame(played.begin() + static_cast<std::ptrdiff_t>(at),
            played.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
        bool silent = false;
        if (kind == Kind::Pcm) {
            silent = std::all_of(frame.begin(), frame.end(), [](uint8_t byte) { return byte == 0; });
        } else if (kind == Kind::NativeDsd) {
            silent = std::all_of(frame.begin(), frame.end(), IsDsdIdle);
        } else {
            EXPECT_TRUE(frame[2] == marker && frame[5] == marker && (marker == 0x05 || marker == 0xFA))
                << "DoP marker broken at frame " << at / frameBytes;
            marker = marker == 0x05 ? 0xFA : 0x05;
            frame = {frame[1], frame[4], frame[0], frame[3]};
            silent = std::all_of(frame.begin(), frame.end(), IsDsdIdle);
        }
        if (!silent) {
            music.insert(music.end(), frame.begin(), frame.end());
        }
    }
    return music;
}

// One track played through the engine and the ALSA driver to the paced card, paused and resumed
// by the engine's pause command at the start, in the middle, twice in a row and inside the last
// 300 ms.
class PausePlayback {
public:
    PausePlayback(Kind kind, bool canPause) : kind_(kind), paced_(CardOptions(kind, canPause))
    {
        const bool pcm = kind == Kind::Pcm;
        music_ = Music(pcm ? static_cast<size_t>(kPcmRate * kTrackSeconds) * 4
                           : static_cast<size_t>(kDsd64 / 8 * kTrackSeconds) * 2);
        const auto file = pcm ? test::WaveBuilder().Format(1, 2, kPcmRate, 16).Data(music_).Build()
                              : test::DffBuilder().Properties(kDsd64, 2).Sound(music_).Build();
        harness_.AddFile(harness_.Dir().Write(pcm ? "track.wav" : "track.dff", file));
        harness_.SetDecodeMode(kind == Kind::NativeDsd ? kDecodeModeNativeDsd : 0);
    }

    // Seconds of the track the card has played (its lead-in left out).
    double PlayedSeconds() const
    {
        return static_cast<double>(paced_.RecordedBytes()) / FormatOf(kind_).bytesPerSecond - kLeadInSeconds;
    }

    // Toggles the pause and waits for the engine to report it; false when the engine had stopped.
    bool Toggle(int32_t event, int count)
    {
        const auto commanded = Clock::now();
        harness_.Post(WM_PLAYER_PAUSE, 1);
        auto& recorder = harness_.Recorder();
        EXPECT_TRUE(recorder.WaitFor([&](const PlaybackRecorder& r) {
            return r.Count(event) >= count || test::Stopped(r);
        }));
        if (event == kPlayerEventPaused) {
            commands_.push_back(commanded);
        }
        return !test::Stopped(recorder);
    }

    void Play()
    {
        auto& recorder = harness_.Recorder();
        paced_.Start();
        harness_.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
        ASSERT_TRUE(recorder.WaitFor([](const PlaybackRecorder& r) { return !r.Starts().empty(); }));
        int pauses = 0;
        // A pause before the output runs is lost: the first comes once the card plays the lead-in.
        const auto pauseAt = [&](double seconds) {
            ASSERT_TRUE(WaitUntil([&] { return PlayedSeconds() > seconds || test::Stopped(recorder); }));
            // Inside the last 300 ms the engine may have taken the track's end already: it plays
            // the track out and stops, and the pause finds nothing to pause.
            const bool nearEnd = seconds > kTrackSeconds - 0.3;
            if (!Toggle(kPlayerEventPaused, ++pauses)) {
                EXPECT_TRUE(nearEnd) << "playback stopped before the pause at " << seconds << " s";
                return;
            }
            std::this_thread::sleep_for(kHeld);
            EXPECT_TRUE(Toggle(kPlayerEventResumed, pauses) || nearEnd);
        };
        // At the start, in the middle, twice in a row, and inside the last 300 ms.
        for (const double seconds : {-kLeadInSeconds, 0.8, 1.2, 1.2, kTrackSeconds - 0.25}) {
            pauseAt(seconds);
        }
        ASSERT_TRUE(recorder.WaitFor(test::Stopped));
        EXPECT_TRUE(recorder.Errors().empty());
    }

    // The track, whole and once: nothing lost or repeated around any pause.
    void ExpectWholeTrack() const
    {
        const auto played = PlayedMusic(paced_.Card().Recording(), kind_);
        const auto mismatch = std::mismatch(played.begin(), played.end(), music_.begin(), music_.end());
        EXPECT_EQ(played.size(), music_.size());
        EXPECT_TRUE(mismatch.first == played.end() && mismatch.second == music_.end())
            << "the music breaks off at byte " << (mismatch.first - played.begin()) << " of "
            << music_.size();
        EXPECT_EQ(paced_.Card().Underruns(), 0u) << paced_.Card().Log();
    }

    // Milliseconds from the middle pause's command to the card's halt; -1 when it never halted.
    double MiddlePauseLatencyMs() const
    {
        if (commands_.size() < 2) {
            return -1.0;
        }
        const auto halts = paced_.Card().ClockHalts();
        const int64_t at =
            std::chrono::duration_cast<std::chrono::nanoseconds>(commands_[1].time_since_epoch()).count();
        const auto halt = std::find_if(halts.begin(), halts.end(), [&](int64_t time) { return time >= at; });
        return halt == halts.end() ? -1.0 : static_cast<double>(*halt - at) / 1e6;
    }

private:
    static test::PacedCardOptions CardOptions(Kind kind, bool canPause)
    {
        test::PacedCardOptions options;
        options.formats = FormatOf(kind).format;
        options.canPause = canPause;
        return options;
    }

    const Kind kind_;
    test::PacedPlayback paced_;
    PlaybackHarness& harness_ = paced_.Harness();
    std::vector<uint8_t> music_;
    std::vector<Clock::time_point> commands_;
};

TEST(PausePlaybackTest, PauseAndResumeThroughTheEngineKeepEverySampleOnTheCard)
{
    struct Case {
        const char* name;
        Kind kind;
        bool canPause;
    };
    const Case cases[] = {
        {"PCM, card pauses", Kind::Pcm, true},
        {"PCM, card cannot pause", Kind::Pcm, false},
        {"DoP, card pauses", Kind::Dop, true},
        {"DoP, card cannot pause", Kind::Dop, false},
        {"native DSD, card pauses", Kind::NativeDsd, true},
        {"native DSD, card cannot pause", Kind::NativeDsd, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PausePlayback playback(c.kind, c.canPause);
        playback.Play();
        playback.ExpectWholeTrack();
        // The pause reached the card: the playback thread's own delay before it acts is part of the
        // figure.
        const double latency = playback.MiddlePauseLatencyMs();
        EXPECT_GE(latency, 0) << "the middle pause never halted the card";
        std::printf("%s: middle pause, command to the card's halt: %.2f ms\n", c.name, latency);
    }
}

} // namespace
} // namespace sonavel
