#include "output/AsioWrapperImpl.h"
#include "output/RendererLibrary.h"
#include "tests/drivers/PulseServer.h"
#include "tests/drivers/TestHost.h"
#include "tests/output/OutputTestTree.h"
#include "tests/support/RunProgram.h"
#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaveBuilder.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <span>
#include <thread>

namespace sonavel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kRate = 44100;
constexpr size_t kFirstTrackFrames = kRate * 8 / 10;
constexpr size_t kSecondTrackFrames = kRate * 3 / 2;
constexpr AsioLong kHalfFrames = 1024;
constexpr auto kBound = std::chrono::seconds(30);
constexpr auto kPollGap = std::chrono::milliseconds(10);

bool WaitFor(const std::function<bool()>& condition)
{
    const auto deadline = Clock::now() + kBound;
    while (!condition()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPollGap);
    }
    return true;
}

// Interleaved 16-bit stereo: a track of tones, then a second one of other tones, joined without a
// gap. No frame is silent, so where the music starts in a recording is plain.
std::vector<int16_t> TwoTrackAlbum()
{
    std::vector<int16_t> samples;
    const auto track = [&](size_t frames, double left, double right, double level) {
        for (size_t i = 0; i < frames; ++i) {
            const double t = (static_cast<double>(i) + 0.25) / kRate;
            samples.push_back(static_cast<int16_t>(
                std::lround(level * 32767 * (0.6 + 0.4 * std::sin(2 * M_PI * left * t)))));
            samples.push_back(static_cast<int16_t>(
                std::lround(-level * 32767 * (0.5 + 0.5 * std::cos(2 * M_PI * right * t)) - 1)));
        }
    };
    track(kFirstTrackFrames, 997, 1499, 0.5);
    track(kSecondTrackFrames, 601, 2203, 0.3);
    return samples;
}

// How a 32-bit stream carries a 16-bit sample.
int32_t Widened(int16_t sample)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(sample)) << 16);
}

// Plays as the engine does: buffers for the album's two channels, a lead-in of silence, the
// album on the first two channels, then silence; it knows the stream position just past the
// album's last sample. (A server that starts a stream on a running sink rewrites the sink's last
// few milliseconds, which its monitor has already passed on: the lead-in keeps the album clear.)
class AlbumHost {
public:
    AlbumHost(std::shared_ptr<CAsioWrapperImpl> wrapper, std::vector<int16_t> album)
        : wrapper_(std::move(wrapper)), album_(std::move(album))
    {
        current = this;
    }
    ~AlbumHost()
    {
        wrapper_->Stop();
        wrapper_->DisposeBuffers();
        current = nullptr;
    }

    ASIOError CreateBuffers(AsioLong channels)
    {
        channels_ = channels;
        for (AsioLong i = 0; i < channels; ++i) {
            infos_[i] = {ASIOFalse, i, {nullptr, nullptr}};
        }
        static const ASIOCallbacks callbacks{BufferSwitch, [](ASIOSampleRate) {},
            [](AsioLong, AsioLong, void*, double*) -> AsioLong { return 0; }, nullptr};
        return wrapper_->CreateBuffers(infos_, channels, kHalfFrames, &callbacks);
    }
    // Frames of the stream up to and including the album's last one; 0 until it was given.
    uint64_t AlbumEnd() const { return albumEnd_; }
    int Switches() const { return switches_; }

private:
    static void BufferSwitch(AsioLong index, ASIOBool)
    {
        if (AlbumHost* host = current) {
            host->Fill(index);
        }
    }

    void Fill(AsioLong index)
    {
        for (AsioLong channel = 0; channel < channels_; ++channel) {
            auto* half = static_cast<int32_t*>(infos_[channel].buffers[index]);
            for (AsioLong frame = 0; frame < kHalfFrames; ++frame) {
                const size_t at = next_ + static_cast<size_t>(frame);
                const bool music = channel < 2 && at >= kLeadIn && at < kLeadIn + album_.size() / 2;
                half[frame] = music ? Widened(album_[(at - kLeadIn) * 2 + static_cast<size_t>(channel)]) : 0;
            }
        }
        next_ += kHalfFrames;
        if (next_ >= kLeadIn + album_.size() / 2) {
            albumEnd_ = kLeadIn + album_.size() / 2;
        }
        wrapper_->OutputReady();
        ++switches_;
    }

    static inline std::atomic<AlbumHost*> current{nullptr};
    std::shared_ptr<CAsioWrapperImpl> wrapper_;
    const std::vector<int16_t> album_;
    ASIOBufferInfo infos_[8] = {};
    AsioLong channels_ = 0;
    static constexpr size_t kLeadIn = kRate / 10;
    // The stream's next frame.
    size_t next_ = 0;
    std::atomic<uint64_t> albumEnd_{0};
    std::atomic<int> switches_{0};
};

// A recording of the sink: 32-bit stereo frames.
std::vector<int32_t> ReadRecording(const std::filesystem::path& file)
{
    const auto bytes = test::ReadFileBytes(file);
    std::vector<int32_t> samples(bytes.size() / 8 * 2);
    if (!samples.empty()) {
        std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    }
    return samples;
}

// Where the album starts in a recording (the first frame that is not silent), if the recording
// reaches past its end.
std::optional<size_t> AlbumStart(const std::vector<int32_t>& recording, size_t albumFrames)
{
    for (size_t frame = 0; frame * 2 + 1 < recording.size(); ++frame) {
        if (recording[frame * 2] != 0 || recording[frame * 2 + 1] != 0) {
            if ((frame + albumFrames) * 2 <= recording.size()) {
                return frame;
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Records the sink until the whole album has arrived; the album's frames as recorded.
std::vector<int32_t> RecordAlbum(test::PulseServer& server, const std::filesystem::path& file,
    size_t albumFrames, const std::function<void()>& play)
{
    auto recorder = server.Record(file);
    // The sink's monitor records silence while nothing plays: once some has arrived, the recorder
    // misses nothing of what follows.
    EXPECT_TRUE(WaitFor([&] { return ReadRecording(file).size() >= kRate / 10 * 2; }));
    play();
    std::optional<size_t> start;
    EXPECT_TRUE(WaitFor([&] { return (start = AlbumStart(ReadRecording(file), albumFrames)).has_value(); }));
    recorder->Stop(SIGTERM);
    const auto recording = ReadRecording(file);
    if (!start) {
        return {};
    }
    return {recording.begin() + static_cast<ptrdiff_t>(*start * 2),
        recording.begin() + static_cast<ptrdiff_t>((*start + albumFrames) * 2)};
}

// The sounding frames of a recording of the sink, silence left out.
std::vector<int32_t> SoundingFrames(const std::vector<int32_t>& recording)
{
    std::vector<int32_t> sounding;
    for (size_t frame = 0; frame * 2 + 1 < recording.size(); ++frame) {
        if (recording[frame * 2] != 0 || recording[frame * 2 + 1] != 0) {
            sounding.insert(sounding.end(), {recording[frame * 2], recording[frame * 2 + 1]});
        }
    }
    return sounding;
}

std::vector<uint8_t> SampleBytes(std::span<const int16_t> samples)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
    return {bytes, bytes + samples.size_bytes()};
}

double LevelDb(const std::vector<int32_t>& samples)
{
    double sum = 0;
    for (const int32_t sample : samples) {
        sum += static_cast<double>(sample) * sample;
    }
    return 10 * std::log10(sum / static_cast<double>(std::max<size_t>(samples.size(), 1)));
}

class SharedModePulseTest : public ::testing::Test {
protected:
    SharedModePulseTest()
    {
        std::filesystem::copy_file(
            SONAVEL_OSMERUN_MODULE, tree_.Locations().programFolder / kRendererLibraryName);
    }

    std::shared_ptr<CAsioWrapperImpl> OpenPulse()
    {
        auto wrapper = std::make_shared<CAsioWrapperImpl>(tree_.Locations());
        EXPECT_TRUE(wrapper->LoadDriver(u"WASAPI: pulse"));
        ASIODriverInfo info {};
        EXPECT_EQ(wrapper->Init(&info), ASE_OK) << info.errorMessage;
        EXPECT_EQ(wrapper->SetSampleRate(kRate), ASE_OK);
        return wrapper;
    }

    AsioLong OutputChannels(CAsioWrapperImpl& wrapper)
    {
        AsioLong in = 0;
        AsioLong out = 0;
        EXPECT_EQ(wrapper.GetChannels(&in, &out), ASE_OK);
        return std::min<AsioLong>(out, 8);
    }

    test::PulseServer server_;
    test::TempDir dir_;
    test::OutputTestTree tree_;
    // ALSA's configuration in this process and the programs it starts: the sound server's device
    // and nothing else.
    test::ScopedEnv alsa_ {"ALSA_CONFIG_PATH",
        dir_.WriteText("asound.conf", "pcm.pulse { type pulse hint.description \"pulse\" }\n").string()};
};

TEST_F(SharedModePulseTest, ATwoTrackAlbumReachesTheSinkWholeAtTheLevelPaplayGives)
{
    ASSERT_TRUE(server_.Running()) << server_.Log();
    const auto album = TwoTrackAlbum();
    const size_t frames = album.size() / 2;

    auto wrapper = OpenPulse();
    EXPECT_EQ(OutputChannels(*wrapper), 8) << "the server's device takes any layout up to 7.1";
    const auto played = RecordAlbum(server_, dir_.Path() / "player.raw", frames, [&] {
        AlbumHost host(wrapper, album);
        ASSERT_EQ(host.CreateBuffers(2), ASE_OK);
        ASSERT_EQ(wrapper->Start(), ASE_OK);
        // Stop the moment the server has played the last sample, as the engine does at an album's end.
        EXPECT_TRUE(WaitFor([&] {
            ASIOSamples position = 0;
            ASIOTimeStamp stamp = 0;
            return host.AlbumEnd() != 0 && wrapper->GetSamplePosition(&position, &stamp) == ASE_OK &&
                   static_cast<uint64_t>(position) >= host.AlbumEnd();
        }));
        EXPECT_EQ(wrapper->Stop(), ASE_OK);
    });
    EXPECT_EQ(wrapper->Exit(), ASE_OK);
    ASSERT_EQ(played.size(), album.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < album.size(); ++i) {
        mismatches += played[i] != Widened(album[i]) ? 1 : 0;
    }
    EXPECT_EQ(mismatches, 0u) << "every sample of both tracks arrives unchanged, the last one included";

    const auto wave =
        dir_.Write("album.wav", test::WaveBuilder().Format(1, 2, kRate, 16).Data(SampleBytes(album)).Build());
    std::string paplay;
    for (const auto& entry : server_.ClientEnvironment()) {
        paplay += entry + " ";
    }
    const auto reference = RecordAlbum(server_, dir_.Path() / "paplay.raw", frames, [&] {
        EXPECT_TRUE(
            test::Shell(paplay + "paplay --device=" + test::PulseServer::kSink + " " + wave.string()));
    });
    ASSERT_EQ(reference.size(), album.size());
    EXPECT_NEAR(LevelDb(played), LevelDb(reference), 0.1);
}

// Paused in the middle of the album and resumed, the server plays on from where it paused: nothing
// is repeated and the album goes on to its end. The server itself drops up to one block of its
// null sink at the pause (the sink renders in blocks of the recorder's 20 ms latency; 6 to 20 ms
// were measured on an idle machine, with its cork and with a flush alike, just over 30 ms under
// a sanitizer on two busy cores, and just over 100 ms with four busy programs on two cores, when
// the sink's timer wakes late), so a gap of up to a quarter of a second is let through; a stop and
// start instead loses the half-second ring.
TEST_F(SharedModePulseTest, APauseKeepsWhatTheServerHadNotPlayed)
{
    ASSERT_TRUE(server_.Running()) << server_.Log();
    const auto album = TwoTrackAlbum();
    auto wrapper = OpenPulse();
    const auto file = dir_.Path() / "paused.raw";
    auto recorder = server_.Record(file);
    EXPECT_TRUE(WaitFor([&] { return ReadRecording(file).size() >= kRate / 10 * 2; }));
    {
        AlbumHost host(wrapper, album);
        ASSERT_EQ(host.CreateBuffers(2), ASE_OK);
        ASSERT_EQ(wrapper->Start(), ASE_OK);
        ASIOSamples position = 0;
        ASIOTimeStamp stamp = 0;
        const auto playedTo = [&](uint64_t frames) {
            return WaitFor([&] {
                return wrapper->GetSamplePosition(&position, &stamp) == ASE_OK &&
                    static_cast<uint64_t>(position) >= frames;
            });
        };
        // Half a second into the album, well inside the server's half-second ring.
        ASSERT_TRUE(playedTo(kRate * 6 / 10));
        ASSERT_EQ(wrapper->Future(kAsioPauseStream, nullptr), ASE_SUCCESS);
        const int switches = host.Switches();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        EXPECT_EQ(host.Switches(), switches);
        ASSERT_EQ(wrapper->Future(kAsioResumeStream, nullptr), ASE_SUCCESS);
        EXPECT_TRUE(WaitFor([&] { return host.AlbumEnd() != 0; }));
        ASSERT_TRUE(playedTo(host.AlbumEnd()));
        EXPECT_EQ(wrapper->Stop(), ASE_OK);
    }
    const auto lastFrame = [&](const std::vector<int32_t>& played) {
        return played.size() >= 2 && played[played.size() - 2] == Widened(album[album.size() - 2]) &&
            played.back() == Widened(album.back());
    };
    std::vector<int32_t> played;
    EXPECT_TRUE(WaitFor([&] { return lastFrame(played = SoundingFrames(ReadRecording(file))); }));
    recorder->Stop(SIGTERM);
    EXPECT_EQ(wrapper->Exit(), ASE_OK);
    // Frame by frame through the album: every recorded frame is the album's next one, or one a
    // little further on where the monitor missed a few; never one it had before.
    constexpr size_t kMostMissed = kRate / 4;
    // Two tones per channel: a single frame comes back after some 1100 frames, but no two frames
    // in a row come back within a second, so after a gap a recorded frame is placed by itself and
    // the next.
    const auto sameFrame = [&](size_t recorded, size_t at) {
        return at * 2 < album.size() && played[recorded * 2] == Widened(album[at * 2]) &&
            played[recorded * 2 + 1] == Widened(album[at * 2 + 1]);
    };
    const auto sameFrames = [&](size_t recorded, size_t at, size_t skipped) {
        return sameFrame(recorded, at + skipped) &&
            (skipped == 0 || (recorded + 1) * 2 >= played.size() || sameFrame(recorded + 1, at + skipped + 1));
    };
    size_t at = 0;
    size_t gaps = 0;
    size_t missed = 0;
    for (size_t recorded = 0; recorded * 2 < played.size(); ++recorded, ++at) {
        size_t skipped = 0;
        while (skipped <= kMostMissed && !sameFrames(recorded, at, skipped)) {
            ++skipped;
        }
        ASSERT_LE(skipped, kMostMissed) << "recorded frame " << recorded << " is not the album's frame " << at
                                        << " or one of the " << kMostMissed << " after it";
        gaps += skipped > 0 ? 1 : 0;
        missed += skipped;
        at += skipped;
    }
    EXPECT_EQ(at * 2, album.size()) << "the album ends whole";
    EXPECT_LE(gaps, 1u);
    std::printf("frames the monitor missed at the pause: %zu\n", missed);
}

TEST_F(SharedModePulseTest, ThePlayerSendsATwoTrackAlbumUnchangedThroughTheServer)
{
    ASSERT_TRUE(server_.Running()) << server_.Log();
    const auto album = TwoTrackAlbum();
    const std::span<const int16_t> samples(album);
    const auto first = dir_.Write("1.wav", test::WaveBuilder()
                                               .Format(1, 2, kRate, 16)
                                               .Data(SampleBytes(samples.first(kFirstTrackFrames * 2)))
                                               .Build());
    const auto second = dir_.Write("2.wav", test::WaveBuilder()
                                                .Format(1, 2, kRate, 16)
                                                .Data(SampleBytes(samples.subspan(kFirstTrackFrames * 2)))
                                                .Build());
    const auto played = RecordAlbum(server_, dir_.Path() / "player.raw", album.size() / 2, [&] {
        const auto result = test::RunProgram("sonavel-cli",
            {"play", "--device", "WASAPI: pulse", first.string(), second.string()},
            {"XDG_CONFIG_HOME=" + (dir_.Path() / "config").string()});
        EXPECT_EQ(result.status, 0) << result.err;
    });
    ASSERT_EQ(played.size(), album.size());
    size_t same = 0;
    while (same < album.size() && played[same] == Widened(album[same])) {
        ++same;
    }
    // Unchanged, so at the level paplay gives, from the first sample across the join to the last.
    EXPECT_EQ(same, album.size()) << "the album breaks off at frame " << same / 2 << " of "
                                  << album.size() / 2;
}

// The player's stream carries each track's own channels: the server places them on its speakers,
// and a mono track, sent on both channels, sounds from both unchanged.
TEST_F(SharedModePulseTest, EachTrackReachesTheServerWithItsOwnChannels)
{
    ASSERT_TRUE(server_.Running()) << server_.Log();
    struct Case {
        std::vector<uint16_t> tracks; // channels of each track, played as one album
        const char* streamSpec;       // what the server shows for the last track's stream
    };
    const Case cases[] = {
        {{6}, "s32le 6ch 44100Hz"},
        {{1}, "s32le 2ch 44100Hz"},
        // A change of channel count starts a new stream.
        {{2, 6}, "s32le 6ch 44100Hz"},
    };
    constexpr size_t kTrackFrames = kRate * 3 / 2;
    std::string client;
    for (const auto& entry : server_.ClientEnvironment()) {
        client += entry + " ";
    }
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.streamSpec + std::string(" after ") + std::to_string(c.tracks.size()) + " tracks");
        std::vector<std::string> args = {"play", "--device", "WASAPI: pulse"};
        std::vector<int16_t> mono;
        for (const uint16_t channels : c.tracks) {
            std::vector<int16_t> samples;
            for (size_t i = 0; i < kTrackFrames * channels; ++i) {
                const double t = static_cast<double>(i / channels) / kRate;
                samples.push_back(static_cast<int16_t>(
                    std::lround(8000 * (1.5 + std::sin(2 * M_PI * (440.0 + 110.0 * (i % channels)) * t)))));
            }
            if (channels == 1) {
                mono = samples;
            }
            const auto wave = dir_.Write(std::to_string(++number) + ".wav",
                test::WaveBuilder().Format(1, channels, kRate, 16).Data(SampleBytes(samples)).Build());
            args.push_back(wave.string());
        }
        const auto inputs = dir_.Path() / (std::to_string(number) + ".inputs");
        std::string shown;
        const auto played = RecordAlbum(server_, dir_.Path() / (std::to_string(number) + ".raw"),
            mono.empty() ? 1 : mono.size(), [&] {
                std::thread player([&] {
                    const auto result = test::RunProgram("sonavel-cli", args,
                        {"XDG_CONFIG_HOME=" + (dir_.Path() / "config").string()});
                    EXPECT_EQ(result.status, 0) << result.err;
                });
                EXPECT_TRUE(WaitFor([&] {
                    test::Shell(client + "pactl list sink-inputs > " + inputs.string());
                    const auto bytes = test::ReadFileBytes(inputs);
                    shown.assign(bytes.begin(), bytes.end());
                    return shown.find(c.streamSpec) != std::string::npos;
                })) << shown;
                player.join();
            });
        if (!mono.empty()) {
            ASSERT_EQ(played.size(), mono.size() * 2);
            size_t same = 0;
            while (same < mono.size() && played[same * 2] == Widened(mono[same]) &&
                   played[same * 2 + 1] == Widened(mono[same])) {
                ++same;
            }
            EXPECT_EQ(same, mono.size()) << "both speakers play the mono track unchanged up to frame " << same;
        }
    }
}

TEST_F(SharedModePulseTest, AServerThatDiesMidTrackIsAnErrorOfThePlayer)
{
    ASSERT_TRUE(server_.Running()) << server_.Log();
    const std::vector<int16_t> samples(kRate * 2 * 20, 1000);
    const auto track =
        dir_.Write("long.wav", test::WaveBuilder().Format(1, 2, kRate, 16).Data(SampleBytes(samples)).Build());
    // The server goes once the player's track reaches the sink.
    const auto file = dir_.Path() / "monitor.raw";
    auto recorder = server_.Record(file);
    std::thread killer([&] {
        EXPECT_TRUE(WaitFor([&] {
            const auto recording = ReadRecording(file);
            return std::any_of(recording.begin(), recording.end(), [](int32_t s) { return s != 0; });
        }));
        server_.Kill();
    });
    const auto started = Clock::now();
    const auto result = test::RunProgram("sonavel-cli", {"play", "--device", "WASAPI: pulse", track.string()},
        {"XDG_CONFIG_HOME=" + (dir_.Path() / "config").string()});
    killer.join();
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err, "");
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(15)) << "the player stops instead of playing on";
}

TEST_F(SharedModePulseTest, AServerThatDiesMidTrackFailsTheStream)
{
    ASSERT_TRUE(server_.Running()) << server_.Log();
    auto wrapper = OpenPulse();
    AlbumHost host(wrapper, std::vector<int16_t>(kRate * 2 * 20, 1000));
    ASSERT_EQ(host.CreateBuffers(OutputChannels(*wrapper)), ASE_OK);
    ASSERT_EQ(wrapper->Start(), ASE_OK);
    ASIOSamples position = 0;
    ASIOTimeStamp stamp = 0;
    ASSERT_TRUE(WaitFor(
        [&] { return wrapper->GetSamplePosition(&position, &stamp) == ASE_OK && position > kRate / 4; }));

    server_.Kill();
    // The callbacks end and the device answers as one that went away.
    EXPECT_TRUE(WaitFor([&] { return wrapper->GetSamplePosition(&position, &stamp) == ASE_NotPresent; }));
    const int switches = host.Switches();
    EXPECT_EQ(wrapper->Stop(), ASE_OK);
    EXPECT_EQ(host.Switches(), switches);
    EXPECT_EQ(wrapper->Start(), ASE_NotPresent);
    EXPECT_EQ(wrapper->Exit(), ASE_OK);
    ASIODriverInfo info {};
    EXPECT_TRUE(wrapper->LoadDriver(u"WASAPI: pulse"));
    EXPECT_EQ(wrapper->Init(&info), ASE_NotPresent);
    EXPECT_NE(std::string(info.errorMessage), "");
}

} // namespace
} // namespace sonavel
