// A listener's actions on the playback thread, as the front ends post them, played in real time to
// the paced card. The oracle is the card's recording: every frame of a stamped track says which
// track and frame it is, so the recording, its silence left out, reads back as stretches of music.
// A stretch may end before its track does, or begin after its start, only where the listener cut
// (Stop, Play, Next, Previous, a seek): there the card stopped, soon after the command. A pause
// never breaks a stretch.
#include "engine/PlayerMessages.h"
#include "tests/engine/PacedPlayback.h"
#include "tests/support/StampedTracks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

namespace sonavel {
namespace {

using Clock = std::chrono::steady_clock;
using test::PlaybackRecorder;

constexpr uint32_t kRate = 44100;
constexpr uint64_t kFrameBytes = 8;

#ifdef SONAVEL_SANITIZED_BUILD
constexpr int64_t kActionBoundMs = 250;
#else
// Stop, Pause, Seek and skips act on the card within this of the command.
constexpr int64_t kActionBoundMs = 50;
#endif

enum class Action { Play, Pause, Next, Previous, Seek, Stop, Shuffle, Repeat };

const char* Name(Action action)
{
    static const char* const names[] = {"play", "pause", "next", "previous", "seek", "stop", "shuffle", "repeat"};
    return names[static_cast<int>(action)];
}

// Whether the action may end the music that plays (and start other music).
bool Cuts(Action action)
{
    return action != Action::Pause && action != Action::Shuffle && action != Action::Repeat;
}

struct Sent {
    Action action;
    uint32_t value;
    Clock::time_point at;
};

int64_t Nanoseconds(Clock::time_point time)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
}

class Listener {
public:
    Listener(const std::vector<double>& seconds, bool canPause) : paced_(CardOptions(canPause))
    {
        for (const double length : seconds) {
            const auto track = static_cast<uint32_t>(lengths_.size());
            const auto frames = std::max<uint32_t>(1, static_cast<uint32_t>(length * kRate));
            const auto name = std::to_string(track) + ".wav";
            harness_.AddFile(harness_.Dir().Write(name, test::StampedWave(track, frames, kRate)));
            lengths_.push_back(frames);
        }
        paced_.Start();
    }

    // Posts the action as the front ends do.
    void Do(Action action, uint32_t value = 0)
    {
        sent_.push_back({action, value, Clock::now()});
        switch (action) {
        case Action::Play:
            harness_.Post(WM_PLAYER_PLAY, value, kPlayDeselectAll);
            break;
        case Action::Pause:
            harness_.Post(WM_PLAYER_PAUSE, 1);
            break;
        case Action::Next:
            harness_.Post(WM_PLAYER_NEXT, 1);
            break;
        case Action::Previous:
            harness_.Post(WM_PLAYER_PREVIOUS, 1);
            break;
        case Action::Seek:
            harness_.Post(WM_PLAYER_SEEK, value);
            break;
        case Action::Stop:
            harness_.Post(WM_PLAYER_STOP, 1);
            break;
        case Action::Shuffle:
            harness_.Post(WM_PLAYER_SHUFFLE, value);
            break;
        case Action::Repeat:
            harness_.Post(WM_PLAYER_REPEAT, value);
            break;
        }
    }

    // Waits until the card has recorded `seconds` more (silence included), or playback stopped.
    void Listen(double seconds)
    {
        const uint64_t target = paced_.RecordedBytes() + static_cast<uint64_t>(seconds * kRate) * kFrameBytes;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (paced_.RecordedBytes() < target && !test::Stopped(harness_.Recorder()) && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    void WaitStopped() { ASSERT_TRUE(harness_.Recorder().WaitFor(test::Stopped)) << Actions(); }

    // Stops and ends the playback thread, so the card holds all it will ever record.
    void Finish()
    {
        Do(Action::Stop);
        ASSERT_TRUE(harness_.Recorder().WaitFor(test::Stopped));
        harness_.Shutdown();
    }

    uint32_t Length(uint32_t track) const { return lengths_[track]; }

    std::vector<test::PlayedRun> Music() const
    {
        const auto music = test::ReadStampedRecording(paced_.Card().Recording());
        EXPECT_EQ(music.foreign, 0u) << "frames that are neither music nor silence";
        return music.runs;
    }

    // Whether the run holds its track from the first frame to the last.
    bool Whole(const test::PlayedRun& run) const { return run.first == 0 && run.End() == lengths_[run.track]; }

    // Checks every break in the music against the listener's cuts and the card's halts; returns
    // the delays from each command to the card's halt, in milliseconds.
    std::vector<int64_t> ExpectOnlyAskedForCuts() const
    {
        const auto runs = Music();
        const auto halts = paced_.Card().Halts();
        std::vector<int64_t> delays;
        for (size_t i = 0; i < runs.size(); ++i) {
            const test::PlayedRun& run = runs[i];
            SCOPED_TRACE("run " + std::to_string(i) + " of " + test::Describe(runs));
            if (run.first != 0) {
                const bool sought = std::any_of(sent_.begin(), sent_.end(), [&](const Sent& sent) {
                    return sent.action == Action::Seek && uint64_t{sent.value} * kRate == run.first;
                });
                EXPECT_TRUE(sought) << "music begins inside a track that no seek asked for\n" << Actions();
            }
            if (run.End() == lengths_[run.track]) {
                continue;
            }
            // Cut short: the card halted right after its last frame, when a cut was asked for.
            const uint64_t end = (run.at + run.count) * kFrameBytes;
            const auto halt = std::find_if(halts.begin(), halts.end(),
                [&](const test::PacedCardSetup::Halt& h) { return static_cast<uint64_t>(h.bytes) == end; });
            if (halt == halts.end()) {
                ADD_FAILURE() << "music breaks off where the card did not halt\n" << Actions();
                continue;
            }
            // The command that halted the card: a cut, or a pause that a cut followed while paused.
            const Sent* cause = LastBefore(halt->time, [](Action action) { return Cuts(action) || action == Action::Pause; });
            const bool asked = cause != nullptr &&
                (Cuts(cause->action) || std::any_of(sent_.begin(), sent_.end(), [&](const Sent& sent) {
                    return Cuts(sent.action) && Nanoseconds(sent.at) >= halt->time;
                }));
            if (!asked) {
                ADD_FAILURE() << "the music was cut where no cut was asked for\n" << Actions();
                continue;
            }
            delays.push_back((halt->time - Nanoseconds(cause->at)) / 1000000);
        }
        // Every pause of the card came soon after a pause command.
        for (const auto& halt : halts) {
            const Sent* cause =
                halt.pause ? LastBefore(halt.time, [](Action action) { return action == Action::Pause; }) : nullptr;
            if (cause != nullptr) {
                delays.push_back((halt.time - Nanoseconds(cause->at)) / 1000000);
            }
        }
        for (const int64_t delay : delays) {
            EXPECT_LE(delay, kActionBoundMs) << "a command reached the card late\n" << Actions();
        }
        EXPECT_EQ(paced_.Card().Underruns(), 0u) << paced_.Card().Log();
        EXPECT_TRUE(harness_.Recorder().Errors().empty());
        return delays;
    }

    std::string Actions() const
    {
        std::string text = "actions:";
        for (const Sent& sent : sent_) {
            text += ' ';
            text += Name(sent.action);
            if (sent.action == Action::Play || sent.action == Action::Seek || sent.action == Action::Shuffle ||
                sent.action == Action::Repeat) {
                text += '(';
                text += std::to_string(sent.value);
                text += ')';
            }
            text += '@';
            text += std::to_string((Nanoseconds(sent.at) - Nanoseconds(sent_.front().at)) / 1000000);
            text += "ms";
        }
        return text;
    }

private:
    // The last action of the kind sent before the time, if any.
    template <typename Kind>
    const Sent* LastBefore(int64_t time, Kind kind) const
    {
        const auto found = std::find_if(sent_.rbegin(), sent_.rend(),
            [&](const Sent& sent) { return kind(sent.action) && Nanoseconds(sent.at) <= time; });
        return found == sent_.rend() ? nullptr : &*found;
    }

    static test::PacedCardOptions CardOptions(bool canPause)
    {
        test::PacedCardOptions options;
        options.formats = "S32_LE";
        options.canPause = canPause;
        return options;
    }

    test::PacedPlayback paced_;
    test::PlaybackHarness& harness_ = paced_.Harness();
    std::vector<uint32_t> lengths_;
    std::vector<Sent> sent_;
};

void Print(const std::string& name, const std::vector<int64_t>& delays)
{
    const int64_t most = delays.empty() ? 0 : *std::max_element(delays.begin(), delays.end());
    std::printf("%s: %zu commands reached the card, the slowest after %lld ms\n", name.c_str(), delays.size(),
        static_cast<long long>(most));
}

TEST(ListenerPlaybackTest, SkipsAndSeeksCutWhereAskedAndTheTracksAfterThemPlayWhole)
{
    Listener listener({1.5, 1.0, 0.6}, true);
    listener.Do(Action::Play, 0);
    listener.Listen(0.5);
    listener.Do(Action::Next);
    listener.Listen(0.3);
    listener.Do(Action::Previous);
    listener.Listen(0.4);
    listener.Do(Action::Seek, 1);
    listener.WaitStopped();
    const auto runs = listener.Music();
    // The first track cut twice, then from its second second on, and the rest whole.
    ASSERT_EQ(runs.size(), 6u) << test::Describe(runs) << "\n" << listener.Actions();
    EXPECT_EQ(runs[0].track, 0u);
    EXPECT_EQ(runs[1].track, 1u);
    EXPECT_EQ(runs[2].track, 0u);
    EXPECT_EQ(runs[3].track, 0u);
    EXPECT_EQ(runs[3].first, kRate);
    EXPECT_TRUE(listener.Whole(runs[4]) && runs[4].track == 1u);
    EXPECT_TRUE(listener.Whole(runs[5]) && runs[5].track == 2u);
    Print("skips and seeks", listener.ExpectOnlyAskedForCuts());
}

TEST(ListenerPlaybackTest, RepeatTitlePlaysTheTrackWholeEachTime)
{
    for (const double seconds : {0.05, 0.6}) {
        SCOPED_TRACE(std::to_string(seconds) + " s");
        Listener listener({seconds, 0.3}, true);
        listener.Do(Action::Repeat, kRepeatTitle);
        listener.Do(Action::Play, 0);
        listener.Listen(std::max(1.5, seconds * 3 + 0.6));
        listener.Finish();
        const auto runs = listener.Music();
        ASSERT_GE(runs.size(), 3u) << test::Describe(runs);
        // Every repetition whole, but the one the stop cut.
        for (size_t i = 0; i + 1 < runs.size(); ++i) {
            EXPECT_TRUE(listener.Whole(runs[i]) && runs[i].track == 0u) << test::Describe(runs);
        }
        listener.ExpectOnlyAskedForCuts();
    }
}

TEST(ListenerPlaybackTest, ShortTracksOnRepeatTitleAndShuffleKeepPlayingThroughNext)
{
    // A playlist of 0.05 s tracks with repeat title and shuffle on, and Next now and then: the
    // output must never start and stop without reaching the card.
    Listener listener({0.05, 0.05, 0.05, 0.05, 0.05}, true);
    listener.Do(Action::Repeat, kRepeatTitle);
    listener.Do(Action::Shuffle, 1);
    listener.Do(Action::Play, 0);
    for (int next = 0; next < 4; ++next) {
        listener.Listen(0.6);
        listener.Do(Action::Next);
    }
    listener.Listen(0.6);
    listener.Finish();
    const auto runs = listener.Music();
    size_t whole = 0;
    for (const auto& run : runs) {
        whole += listener.Whole(run) ? 1 : 0;
    }
    // Each repetition takes the track, the stream's lead-in and a restart: well over ten in 3 s.
    EXPECT_GE(whole, 10u) << test::Describe(runs) << "\n" << listener.Actions();
    Print("short tracks on repeat", listener.ExpectOnlyAskedForCuts());
}

// A seeded random listener over short and long tracks; SONAVEL_LISTENER_SEED replays one seed,
// SONAVEL_LISTENER_SECONDS makes each run longer.
TEST(ListenerPlaybackTest, ARandomListenerHearsOnlyTheMusicAskedFor)
{
    std::vector<uint32_t> seeds = {11, 23, 37};
    if (const char* seed = std::getenv("SONAVEL_LISTENER_SEED")) {
        seeds = {static_cast<uint32_t>(std::strtoul(seed, nullptr, 10))};
    }
    const char* length = std::getenv("SONAVEL_LISTENER_SECONDS");
    const double seconds = length != nullptr ? std::strtod(length, nullptr) : 12.0;
    for (const uint32_t seed : seeds) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto uniform = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        Listener listener({2.5, 0.05, 0.4, 1.0 / kRate, 1.5, 0.05, 2.0}, seed % 2 == 0);
        listener.Do(Action::Play, 0);
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(uniform(60, 900)));
            const int roll = uniform(0, 99);
            if (roll < 30) {
                listener.Do(Action::Pause);
            } else if (roll < 45) {
                listener.Do(Action::Next);
            } else if (roll < 55) {
                listener.Do(Action::Previous);
            } else if (roll < 68) {
                listener.Do(Action::Seek, static_cast<uint32_t>(uniform(0, 2)));
            } else if (roll < 78) {
                listener.Do(Action::Play, static_cast<uint32_t>(uniform(0, 6)));
            } else if (roll < 83) {
                listener.Do(Action::Stop);
            } else if (roll < 91) {
                listener.Do(Action::Shuffle, static_cast<uint32_t>(uniform(0, 1)));
            } else {
                listener.Do(Action::Repeat, static_cast<uint32_t>(uniform(0, 2)));
            }
        }
        listener.Finish();
        Print("seed " + std::to_string(seed), listener.ExpectOnlyAskedForCuts());
    }
}

} // namespace
} // namespace sonavel
