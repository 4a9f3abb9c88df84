#include "tests/pacedcard/PacedCardSetup.h"
#include "tests/support/BusyCores.h"
#include "tests/support/DffBuilder.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaveBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace sonavel {
namespace {

#ifdef SONAVEL_SANITIZED_BUILD
constexpr bool kSanitizedBuild = true;
#else
constexpr bool kSanitizedBuild = false;
#endif

// Bytes that are never the silence of any output format, varying from byte to byte.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        auto value = static_cast<uint8_t>((i * 7 + seed) % 251 + 1);
        bytes[i] = value == 0x69 || value == 0x96 ? 0x33 : value;
    }
    return bytes;
}

// Little-endian samples of `bits` as the card takes them in words of `cardBytes`: left-justified.
std::vector<uint8_t> AsCardSamples(
    const std::vector<uint8_t>& samples, unsigned int bits, unsigned int cardBytes)
{
    const unsigned int sampleBytes = bits / 8;
    std::vector<uint8_t> out;
    out.reserve(samples.size() / sampleBytes * cardBytes);
    for (size_t at = 0; at + sampleBytes <= samples.size(); at += sampleBytes) {
        out.insert(out.end(), cardBytes - sampleBytes, 0);
        out.insert(out.end(), samples.begin() + static_cast<std::ptrdiff_t>(at),
            samples.begin() + static_cast<std::ptrdiff_t>(at + sampleBytes));
    }
    return out;
}

// Stereo DSD bytes (left, right, left, ...) as DSD_U32_BE frames: four bytes of each channel.
std::vector<uint8_t> AsDsdWords(const std::vector<uint8_t>& interleaved)
{
    std::vector<uint8_t> out;
    for (size_t at = 0; at + 8 <= interleaved.size(); at += 8) {
        for (size_t channel = 0; channel < 2; ++channel) {
            for (size_t i = 0; i < 4; ++i) {
                out.push_back(interleaved[at + i * 2 + channel]);
            }
        }
    }
    return out;
}

// Stereo DSD bytes as DoP in S24_3LE frames: two bytes of a channel per sample, the earlier one
// higher, the marker byte left 0 (see WithoutDopMarkers).
std::vector<uint8_t> AsDopPayload(const std::vector<uint8_t>& interleaved)
{
    std::vector<uint8_t> payload;
    for (size_t at = 0; at + 4 <= interleaved.size(); at += 4) {
        payload.insert(payload.end(),
            {interleaved[at + 2], interleaved[at], 0, interleaved[at + 3], interleaved[at + 1], 0});
    }
    return payload;
}

// An S24_3LE DoP recording with its marker bytes set to 0.
std::vector<uint8_t> WithoutDopMarkers(std::vector<uint8_t> played)
{
    for (size_t frame = 0; frame + 6 <= played.size(); frame += 6) {
        played[frame + 2] = played[frame + 5] = 0;
    }
    return played;
}

// The recording without the player's silence: the frames that are all zero. The test patterns
// never hold a zero byte.
std::vector<uint8_t> WithoutSilence(const std::vector<uint8_t>& played, size_t frameBytes)
{
    std::vector<uint8_t> music;
    for (size_t at = 0; at + frameBytes <= played.size(); at += frameBytes) {
        const auto frame = played.begin() + static_cast<std::ptrdiff_t>(at);
        if (std::any_of(frame, frame + static_cast<std::ptrdiff_t>(frameBytes), [](uint8_t b) { return b != 0; })) {
            music.insert(music.end(), frame, frame + static_cast<std::ptrdiff_t>(frameBytes));
        }
    }
    return music;
}

// The file names of the tracks in the order the front end announced them.
std::vector<std::string> AnnouncedTracks(const std::string& output)
{
    static const std::regex announced(R"(track \d+/\d+: (\S+) \[)");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), announced); it != std::sregex_iterator();
         ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

// Where two byte strings first differ, for a message.
std::string FirstDifference(const std::vector<uint8_t>& played, const std::vector<uint8_t>& expected)
{
    const size_t common = std::min(played.size(), expected.size());
    const auto at = std::mismatch(played.begin(), played.begin() + static_cast<std::ptrdiff_t>(common), expected.begin());
    return "played " + std::to_string(played.size()) + " bytes of music, expected " +
        std::to_string(expected.size()) + "; first difference at byte " +
        std::to_string(at.first - played.begin());
}

class AlsaPlaybackTest : public ::testing::Test {
protected:
    // A stereo WAVE file of `seconds`; returns its sample bytes.
    std::vector<uint8_t> AddWave(const std::string& name, uint32_t rate, uint16_t bits, double seconds)
    {
        const auto frames = static_cast<size_t>(rate * seconds);
        auto samples = Pattern(frames * 2 * (bits / 8), static_cast<uint8_t>(files_.size() * 40));
        files_.push_back(
            dir_.Write(name, test::WaveBuilder().Format(1, 2, rate, bits).Data(samples).Build()).string());
        return samples;
    }

    // A stereo DSDIFF file of `seconds` at a DSD bit rate; returns its interleaved sound bytes.
    std::vector<uint8_t> AddDff(const std::string& name, uint32_t rate, double seconds)
    {
        const auto bytes = static_cast<size_t>(rate / 8 * seconds) * 2;
        auto sound = Pattern(bytes, static_cast<uint8_t>(files_.size() * 40));
        files_.push_back(
            dir_.Write(name, test::DffBuilder().Properties(rate, 2).Sound(sound).Build()).string());
        return sound;
    }

    // The card's last hw configuration, "" before any.
    std::string LastConfiguration() const
    {
        const auto configurations = card_->Configurations();
        return configurations.empty() ? std::string() : configurations.back();
    }

    // Plays the files to a paced card registered by a file naming its ALSA PCM.
    test::ProgramResult Play(const test::PacedCardOptions& options, std::vector<std::string> extra = {},
        const std::string& device = {})
    {
        card_ = std::make_unique<test::PacedCardSetup>(
            dir_.Path() / ("card" + std::to_string(++cards_)), options);
        const auto drivers = dir_.Path() / "config" / "KESTRANE Company" / "KESTRANE Sonavel" / "Drivers";
        std::filesystem::create_directories(drivers);
        std::string registration =
            card_->Registration("Paced Card", test::ProgramDir() / "Drivers" / "alsa.so");
        if (!device.empty()) {
            registration.replace(registration.find("device=") + 7, std::string::npos, device + "\n");
        }
        std::ofstream(drivers / "paced.ini") << registration;
        std::vector<std::string> args{"play", "--device", "Paced Card"};
        args.insert(args.end(), extra.begin(), extra.end());
        args.insert(args.end(), files_.begin(), files_.end());
        return test::RunProgram("sonavel-cli", args,
            {"XDG_CONFIG_HOME=" + (dir_.Path() / "config").string(),
                "ALSA_CONFIG_PATH=" + card_->AlsaConfigPath()});
    }

    // Expects `expected` in the recording from `from` on, whole to its last byte; returns where it
    // ends in the recording.
    size_t ExpectPlayed(const std::vector<uint8_t>& played, const std::vector<uint8_t>& expected,
        size_t frameBytes, size_t from = 0) const
    {
        const size_t probe = std::min<size_t>(expected.size(), 64);
        const auto start = std::search(played.begin() + static_cast<std::ptrdiff_t>(from), played.end(),
            expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(probe));
        EXPECT_NE(start, played.end()) << "the stream's start is not in the recording";
        if (start == played.end()) {
            return played.size();
        }
        const auto offset = static_cast<size_t>(start - played.begin());
        EXPECT_EQ(offset % frameBytes, 0u);
        const size_t length = std::min(expected.size(), played.size() - offset);
        const auto end =
            std::mismatch(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(length), start);
        const auto same = static_cast<size_t>(end.first - expected.begin());
        EXPECT_EQ(same, expected.size())
            << "the stream breaks off at byte " << same << " of " << expected.size();
        return offset + same;
    }

    test::TempDir dir_;
    std::vector<std::string> files_;
    std::unique_ptr<test::PacedCardSetup> card_;
    int cards_ = 0;
};

TEST_F(AlsaPlaybackTest, PcmReachesTheCardBitPerfect)
{
    struct Case {
        uint32_t rate;
        uint16_t bits;
        const char* formats;
        unsigned int cardBytes;
    };
    const Case cases[] = {
        {44100, 16, "S16_LE", 2},
        {96000, 24, "S24_3LE", 3},
        {192000, 24, "S32_LE", 4},
        {384000, 32, "S32_LE", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + "/" + std::to_string(c.bits));
        files_.clear();
        const auto samples = AddWave("pcm" + std::to_string(c.rate) + ".wav", c.rate, c.bits, 0.6);
        test::PacedCardOptions options;
        options.formats = c.formats;
        const auto result = Play(options);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(LastConfiguration(), std::string(c.formats) + " " + std::to_string(c.rate) + " 2");
        EXPECT_EQ(card_->Underruns(), 0u) << card_->Log();
        ExpectPlayed(card_->Recording(), AsCardSamples(samples, c.bits, c.cardBytes), 2 * c.cardBytes);
    }
}

TEST_F(AlsaPlaybackTest, ChannelsTheCardLacksAreNamedOncePerFile)
{
    const auto six = Pattern(44100 * 12 * 2 / 5, 7);
    files_.push_back(dir_.Write("six.wav", test::WaveBuilder().Format(1, 6, 44100, 16).Data(six).Build()).string());
    AddWave("two.wav", 44100, 16, 0.4);
    const auto result = Play({});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(AnnouncedTracks(result.out), (std::vector<std::string>{"six.wav", "two.wav"})) << result.out;
    EXPECT_EQ(result.err, "sonavel-cli: six.wav: 6 channels on a device of 2: channels 3 to 6 are not played\n");
}

TEST_F(AlsaPlaybackTest, AGaplessAlbumPlaysWholeAndTheCardIsConfiguredOncePerStream)
{
    enum class Kind { Pcm, NativeDsd, Dop };
    struct Case {
        const char* name;
        Kind kind;
        uint32_t rate;
        uint16_t bits;
        uint32_t changedRate;
        const char* format;
        std::vector<std::string> configurations;
    };
    const Case cases[] = {
        {"44.1/16", Kind::Pcm, 44100, 16, 96000, "S24_3LE", {"S24_3LE 44100 2", "S24_3LE 96000 2"}},
        {"96/24", Kind::Pcm, 96000, 24, 44100, "S24_3LE", {"S24_3LE 96000 2", "S24_3LE 44100 2"}},
        {"DSD64 native", Kind::NativeDsd, 2822400, 1, 5644800, "DSD_U32_BE",
            {"DSD_U32_BE 88200 2", "DSD_U32_BE 176400 2"}},
        {"DSD64 DoP", Kind::Dop, 2822400, 1, 5644800, "S24_3LE", {"S24_3LE 176400 2", "S24_3LE 352800 2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files_.clear();
        // Two tracks joined without a gap, then one at another rate: two streams.
        const auto add = [&](const std::string& name, uint32_t rate, double seconds) {
            if (c.kind == Kind::Pcm) {
                return AsCardSamples(AddWave(name + ".wav", rate, c.bits, seconds), c.bits, 3);
            }
            const auto sound = AddDff(name + ".dff", rate, seconds);
            return c.kind == Kind::NativeDsd ? AsDsdWords(sound) : AsDopPayload(sound);
        };
        auto album = add("1", c.rate, 0.5);
        const auto second = add("2", c.rate, 0.3);
        album.insert(album.end(), second.begin(), second.end());
        const auto changed = add("3", c.changedRate, 0.4);
        test::PacedCardOptions options;
        options.formats = c.format;
        std::vector<std::string> args;
        if (c.kind != Kind::Pcm) {
            args = {"--dsd", c.kind == Kind::NativeDsd ? "native" : "dop"};
        }
        const auto result = Play(options, args);
        EXPECT_EQ(result.status, 0) << result.err;

        EXPECT_EQ(card_->Configurations(), c.configurations) << card_->Log();
        const size_t frameBytes = c.kind == Kind::NativeDsd ? 8 : 6;
        const auto played = c.kind == Kind::Dop ? WithoutDopMarkers(card_->Recording()) : card_->Recording();
        const size_t albumEnd = ExpectPlayed(played, album, frameBytes);
        ExpectPlayed(played, changed, frameBytes, albumEnd);
        EXPECT_EQ(card_->Underruns(), 0u) << card_->Log();
    }
}

TEST_F(AlsaPlaybackTest, TrackChangesAndSeeksAtOneRateLeaveTheCardAsConfigured)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    // In memory every track starts a stream of its own on the open device; a seek restarts one.
    const Case cases[] = {{"tracks from memory", {"--ram"}}, {"a seek", {"--seek", "1"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files_.clear();
        AddWave("1.wav", 44100, 16, 1.5);
        AddWave("2.wav", 44100, 16, 0.4);
        const auto third = AddWave("3.wav", 44100, 16, 0.3);
        test::PacedCardOptions options;
        options.formats = "S16_LE";
        const auto result = Play(options, c.args);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(card_->Configurations(), std::vector<std::string>{"S16_LE 44100 2"}) << card_->Log();
        // The tracks are shifts of one pattern: the last track is the one that ends last.
        const auto played = card_->Recording();
        const auto end = std::find_end(played.begin(), played.end(), third.end() - 64, third.end());
        ASSERT_NE(end, played.end());
        const auto last = static_cast<size_t>(end - played.begin()) + 64;
        ASSERT_GE(last, third.size());
        const auto start = played.begin() + static_cast<std::ptrdiff_t>(last - third.size());
        EXPECT_TRUE(std::equal(third.begin(), third.end(), start)) << "the last track is not whole";
        EXPECT_EQ(card_->Underruns(), 0u) << card_->Log();
    }
}

TEST_F(AlsaPlaybackTest, NativeDsdReachesTheCardByteExact)
{
    struct Case {
        uint32_t rate;
        const char* format;
        uint32_t alsaRate;
    };
    for (const auto& c : {Case{2822400, "DSD_U32_BE", 88200}, Case{11289600, "DSD_U8", 1411200}}) {
        SCOPED_TRACE(c.format);
        files_.clear();
        const auto sound = AddDff(std::string(c.format) + ".dff", c.rate, 0.5);
        test::PacedCardOptions options;
        options.formats = c.format;
        const auto result = Play(options, {"--dsd", "native"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(LastConfiguration(), std::string(c.format) + " " + std::to_string(c.alsaRate) + " 2");
        const bool words = std::string(c.format) == "DSD_U32_BE";
        ExpectPlayed(card_->Recording(), words ? AsDsdWords(sound) : sound, words ? 8 : 2);
        EXPECT_EQ(card_->Underruns(), 0u) << card_->Log();
    }
}

TEST_F(AlsaPlaybackTest, DopKeepsItsMarkersUnbrokenFromTheFirstFrameToTheLast)
{
    const auto sound = AddDff("dop.dff", 2822400, 0.5);
    test::PacedCardOptions options;
    options.formats = "S24_3LE";
    const auto result = Play(options, {"--dsd", "dop"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(LastConfiguration(), "S24_3LE 176400 2");

    // Each 24-bit sample carries two DSD bytes, the earlier one higher, under the marker.
    const auto played = card_->Recording();
    ASSERT_GE(played.size(), 176400u / 4 * 6);
    uint8_t expectedMarker = played[2];
    for (size_t frame = 0; frame + 6 <= played.size(); frame += 6) {
        ASSERT_TRUE(played[frame + 2] == 0x05 || played[frame + 2] == 0xFA) << frame;
        ASSERT_EQ(played[frame + 2], expectedMarker) << "left marker broken at byte " << frame;
        ASSERT_EQ(played[frame + 5], expectedMarker) << "right marker broken at byte " << frame;
        expectedMarker = expectedMarker == 0x05 ? 0xFA : 0x05;
    }
    ExpectPlayed(WithoutDopMarkers(played), AsDopPayload(sound), 6);
}

TEST_F(AlsaPlaybackTest, NoUnderrunsAtHighRatesEvenWithBothCoresBusy)
{
    struct Case {
        const char* name;
        const char* formats;
        std::vector<std::string> args;
        bool dsd;
    };
    const Case cases[] = {
        {"192/24", "S24_3LE", {}, false},
        {"DSD256 native", "DSD_U8", {"--dsd", "native"}, true},
        {"DSD256 DoP", "S32_LE", {"--dsd", "dop"}, true},
    };
    // Played as a user without realtime rights: the programs started from here cannot raise their
    // scheduling priority, even when the tests run as root.
    prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0);
    const rlimit noRealtime{0, 0};
    setrlimit(RLIMIT_RTPRIO, &noRealtime);
    for (const bool busy : {false, true}) {
        if (busy && kSanitizedBuild) {
            // A sanitized build runs several times slower than the program users get: its timing
            // with both cores taken says nothing about theirs.
            continue;
        }
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (busy ? ", cores busy" : ", quiet"));
            files_.clear();
            if (c.dsd) {
                AddDff("long.dff", 11289600, 4);
            } else {
                AddWave("long.wav", 192000, 24, 4);
            }
            test::PacedCardOptions options;
            options.formats = c.formats;
            const auto load = busy ? std::make_unique<test::BusyCores>() : nullptr;
            const auto result = Play(options, c.args);
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_EQ(card_->Underruns(), 0u) << card_->Log();
            EXPECT_FALSE(card_->Recording().empty());
        }
    }
}

TEST_F(AlsaPlaybackTest, ACardThatVanishesEndsThePlaybackWithAnErrorWithoutAHang)
{
    const auto samples = AddWave("long.wav", 44100, 16, 3);
    test::PacedCardOptions options;
    options.vanishAfterSeconds = 1.0;
    const auto started = std::chrono::steady_clock::now();
    const auto result = Play(options);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("Playback device is not available"), std::string::npos) << result.err;
    EXPECT_NE(card_->Log().find("vanished"), std::string::npos);
    EXPECT_LT(card_->Recording().size(), samples.size() * 2);
}

TEST_F(AlsaPlaybackTest, CardsThatCannotPlayAreErrorsNotHangs)
{
    AddWave("a.wav", 96000, 24, 0.2);
    struct Case {
        const char* name;
        test::PacedCardOptions options;
        std::string device;
        const char* message;
    };
    test::PacedCardOptions noFormat;
    noFormat.formats = "U8";
    test::PacedCardOptions slowOnly;
    slowOnly.rates = "44100,48000";
    const Case cases[] = {
        {"no such PCM", {}, "sonavel_nowhere",
            "Playback device is not available: cannot open sonavel_nowhere"},
        {"no format", noFormat, {}, "plays none of the supported sample formats"},
        {"no such rate", slowOnly, {}, "Playback device does not support source media format (PCM 96000Hz)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = Play(c.options, {}, c.device);
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

// A run of tracks each shorter than the device's buffer joins without a gap from the first
// track of the stream on, not only later in an album.
TEST_F(AlsaPlaybackTest, ShortTracksJoinWithoutAGapFromTheStreamsFirstTrack)
{
    std::vector<uint8_t> album;
    for (int track = 0; track < 10; ++track) {
        const auto samples = AddWave(std::to_string(track) + ".wav", 48000, 24, 0.05);
        album.insert(album.end(), samples.begin(), samples.end());
    }
    test::PacedCardOptions options;
    options.formats = "S24_3LE";
    const auto result = Play(options);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(card_->Configurations(), std::vector<std::string>{"S24_3LE 48000 2"});
    ExpectPlayed(card_->Recording(), album, 6);
    EXPECT_EQ(card_->Underruns(), 0u) << card_->Log();
}

TEST_F(AlsaPlaybackTest, NaturalEndsThatStartTheOutputAnewPlayEveryTrackWhole)
{
    // Each of these starts the output anew for the next track after a track's natural end; the
    // card must first have played the ended track to its last sample.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<double> seconds;
    };
    const Case cases[] = {
        {"shuffle, short tracks", {"--shuffle"}, {0.3, 0.05, 0.2}},
        {"shuffle, 1 s tracks", {"--shuffle"}, {1.0, 1.0, 1.0}},
        {"in memory, short tracks", {"--ram"}, {0.3, 0.05, 0.2}},
        {"in memory and shuffled, 1 s tracks", {"--ram", "--shuffle"}, {1.0, 1.0, 1.0}},
        {"one-frame tracks", {}, {1.0 / 44100, 1.0 / 44100, 0.1}},
        {"one-frame tracks shuffled", {"--shuffle"}, {1.0 / 44100, 0.1, 1.0 / 44100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        files_.clear();
        std::map<std::string, std::vector<uint8_t>> tracks;
        for (const double seconds : c.seconds) {
            const std::string name = std::to_string(files_.size() + 1) + ".wav";
            tracks[name] = AddWave(name, 44100, 16, seconds);
        }
        test::PacedCardOptions options;
        options.formats = "S16_LE";
        const auto result = Play(options, c.args);
        EXPECT_EQ(result.status, 0) << result.err;
        const auto order = AnnouncedTracks(result.out + result.err);
        ASSERT_EQ(order.size(), tracks.size()) << result.out << result.err;
        std::vector<uint8_t> expected;
        for (const auto& name : order) {
            expected.insert(expected.end(), tracks[name].begin(), tracks[name].end());
        }
        const auto music = WithoutSilence(card_->Recording(), 4);
        EXPECT_TRUE(music == expected) << FirstDifference(music, expected) << "\n" << card_->Log();
    }
}

} // namespace
} // namespace sonavel
