// Albums through the playback thread, the renderer and the file writer at the engine's own
// timing, one row per risk: track lengths around the half buffer (512 frames) and the feeder's
// chunk (10240 frames), device clocks from real time to a hundred times faster, every source kind.
// What comes out must be the album, sample for sample, in one stream ended by one stop.
#include "engine/PlayerMessages.h"
#include "tests/engine/DsdStreams.h"
#include "tests/engine/PlaybackTestHarness.h"
#include "tests/engine/StreamOracle.h"
#include "tests/support/BusyCores.h"
#include "tests/support/Mp3Fixtures.h"
#include "tests/support/Shell.h"

#include <gtest/gtest.h>

namespace sonavel {
namespace {

using test::PlaybackHarness;
using test::Stopped;

constexpr uint32_t kRate = 44100;
constexpr uint32_t kHalf = 512;
constexpr uint32_t kChunk = 10240;
constexpr uint32_t kSecond = kRate;
// DSD64 bytes per channel: a second, and one 32-bit word.
constexpr uint32_t kDsdSecond = 2822400 / 8;
constexpr uint32_t kDsdWord = 4;

enum class Kind { Wave, Flac, Mp3, Cue, DsdNative, DsdDop };

struct StressRow {
    const char* name;
    Kind kind;
    // Frames per track; cue sheet tracks in 1/75 s; DSD in bytes per channel.
    std::vector<uint32_t> lengths;
    double speed;
    uint16_t channels = 2;
    uint16_t bits = 16;
    bool isFloat = false;
};

struct Album {
    std::vector<int32_t> words; // PCM: the channel words of every track in order
    // DSD, per channel: every track's bytes, its last word completed with silence where the
    // track ends inside one (tracks join in whole words).
    std::vector<std::vector<uint8_t>> dsd;
};

void Append(std::vector<int32_t>& to, const std::vector<int32_t>& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

std::filesystem::path Convert(const std::filesystem::path& wave, const std::string& extension)
{
    auto converted = wave;
    converted.replace_extension(extension);
    const std::string command = extension == ".mp3"
        ? "lame --quiet -b 192 '" + wave.string() + "' '" + converted.string() + "'"
        : "flac -s -f -o '" + converted.string() + "' '" + wave.string() + "'";
    EXPECT_TRUE(test::Shell(command)) << command;
    return converted;
}

Album MakeAlbum(PlaybackHarness& harness, const StressRow& row)
{
    Album album;
    const auto& dir = harness.Dir();
    if (row.kind == Kind::Cue) {
        uint32_t total = 0;
        std::string sheet = "FILE album.wav WAVE\n";
        for (size_t i = 0; i < row.lengths.size(); ++i) {
            char index[64];
            std::snprintf(index, sizeof index, "TRACK %02zu AUDIO\nINDEX 01 %02u:%02u:%02u\n", i + 1,
                total / 75 / 60, total / 75 % 60, total % 75);
            sheet += index;
            total += row.lengths[i];
        }
        const auto track = test::MakePcmTrack(total * (kRate / 75), row.channels, kRate, row.bits, false, 1);
        dir.Write("album.wav", track.file);
        harness.AddFile(dir.WriteText("album.cue", sheet));
        album.words = track.words;
        return album;
    }
    for (size_t i = 0; i < row.lengths.size(); ++i) {
        const auto seed = static_cast<uint32_t>(i + 1);
        const std::string name = std::to_string(i);
        if (row.kind == Kind::DsdNative || row.kind == Kind::DsdDop) {
            const auto sound = harness.AddDff(name + ".dff", 2822400, row.channels, row.lengths[i], seed);
            album.dsd.resize(row.channels);
            for (uint16_t channel = 0; channel < row.channels; ++channel) {
                const auto bytes = test::ChannelOf(sound, row.channels, channel);
                auto& carried = album.dsd[channel];
                carried.insert(carried.end(), bytes.begin(), bytes.end());
                carried.resize((carried.size() + kDsdWord - 1) / kDsdWord * kDsdWord, test::kDsdIdleByte);
            }
            continue;
        }
        const auto track = test::MakePcmTrack(row.lengths[i], row.channels, kRate, row.bits, row.isFloat, seed);
        const auto wave = dir.Write(name + ".wav", track.file);
        if (row.kind == Kind::Mp3) {
            const auto mp3 = Convert(wave, ".mp3");
            harness.AddFile(mp3);
            Append(album.words, test::ExpectedWords(test::Mp3SourceSamples(mp3, true), 16));
        } else {
            harness.AddFile(row.kind == Kind::Flac ? Convert(wave, ".flac") : wave);
            Append(album.words, track.words);
        }
    }
    return album;
}

void PlayAlbum(const StressRow& row, double speed)
{
    test::FileWriterSetup setup = test::AtSpeed(speed);
    setup.channels = row.channels;
    PlaybackHarness harness(setup);
    const Album album = MakeAlbum(harness, row);
    const bool dsd = row.kind == Kind::DsdNative || row.kind == Kind::DsdDop;
    harness.SetDecodeMode(row.kind == Kind::DsdNative ? kDecodeModeNativeDsd : 0);
    harness.Start(false);
    harness.Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    ASSERT_TRUE(harness.Recorder().WaitFor(Stopped)) << "playback did not end";
    const size_t tracks = harness.Playlist().Store().GetEntryCount();
    EXPECT_EQ(harness.Recorder().Starts().size(), tracks);
    EXPECT_EQ(harness.Recorder().Count(kPlayerEventStopped), 1);
    EXPECT_TRUE(harness.Recorder().Errors().empty());
    if (!dsd) {
        test::ExpectOneStreamHolds(harness.Output(), album.words, row.channels);
        return;
    }
    ASSERT_EQ(harness.Output().Outputs().size(), 1u) << "the output restarted";
    const test::DsdOutput output = test::ReadDsdOutput(harness.LastOutput(), row.kind == Kind::DsdNative);
    ASSERT_EQ(output.channels.size(), row.channels);
    for (uint16_t channel = 0; channel < row.channels; ++channel) {
        SCOPED_TRACE("channel " + std::to_string(channel));
        test::ExpectCarries(output.channels[channel], album.dsd[channel], test::LeadInBytes(2822400), true);
    }
}

// A second, then `count` tracks shorter than a half buffer of lengths 1 to 509, then a second.
std::vector<uint32_t> ShortRun(uint32_t count)
{
    std::vector<uint32_t> lengths{kSecond};
    for (uint32_t track = 0; track < count; ++track) {
        lengths.push_back(track * 97 % 509 + 1);
    }
    lengths.push_back(kSecond);
    return lengths;
}

const StressRow kRows[] = {
    {"OneFrameTracksAtBothEnds", Kind::Wave, {1, kSecond, 1}, 1},
    {"HalfBufferEdgesAtTwenty", Kind::Wave, {kHalf - 1, kSecond, kHalf, kSecond, kHalf + 1}, 20, 2, 24},
    {"ChunkEdgesAtAHundred", Kind::Wave, {kChunk - 1, kSecond, kChunk + 1}, 100, 2, 32},
    {"OneFrameBetweenTwoTracks", Kind::Wave, {kSecond, 1, kSecond}, 1},
    {"ARunOfTracksShorterThanAHalfAtRealTime", Kind::Wave, {kSecond, 1, 100, 1, 300, 2, 511, 7, kSecond}, 1},
    {"ARunOfTracksShorterThanAHalfAtTwenty", Kind::Wave, {kSecond, 1, 100, 1, 300, 2, 511, 7, kSecond}, 20},
    // The second before a run is when the tracks of the run are prepared: at five times real time
    // that is 200 ms, enough on a loaded machine, as the real-time rows show with both cores busy.
    {"ARunOfTracksShorterThanAHalfAtFive", Kind::Wave, {kSecond, 3, 1, 200, 1, 1, 64, 1, 5, kSecond}, 5},
    {"FortyTracksShorterThanAHalfAtFive", Kind::Wave, ShortRun(40), 5},
    {"FloatAroundAHalf", Kind::Wave, {kHalf, kSecond, kHalf + 1}, 20, 2, 32, true},
    {"Mono", Kind::Wave, {kSecond, kChunk + 1, kSecond}, 100, 1},
    {"SixChannels", Kind::Wave, {kChunk - 1, kHalf + 1, kSecond}, 20, 6, 24},
    {"Mp3", Kind::Mp3, {kSecond, kChunk + 1, kSecond}, 20},
    {"Flac", Kind::Flac, {kChunk + 1, kSecond, 1}, 100, 2, 24},
    {"CueSheetWithAFrame75Track", Kind::Cue, {75, 1, 75}, 20},
    {"DsdNativeWithAOneWordTrack", Kind::DsdNative, {kDsdSecond, kDsdWord, kDsdSecond / 2}, 20},
    {"DsdOverPcm", Kind::DsdDop, {kDsdSecond / 2, kDsdSecond, kDsdWord}, 100},
    {"DsdNativeTracksEndingInsideAWord", Kind::DsdNative, {kDsdSecond / 2 + 1, kDsdWord + 3, kDsdSecond / 2 + 3}, 20},
    {"DsdOverPcmTracksEndingInsideAWord", Kind::DsdDop, {kDsdSecond / 2 + 2, 5, kDsdSecond / 2 + 1}, 20},
};

class GaplessStressTest : public ::testing::TestWithParam<StressRow> { };

TEST_P(GaplessStressTest, TheOutputIsTheAlbumInOneStream)
{
    PlayAlbum(GetParam(), GetParam().speed);
}

TEST_P(GaplessStressTest, TheOutputIsTheAlbumAtRealTimeWhileBothCoresAreBusy)
{
    const test::BusyCores busy;
    PlayAlbum(GetParam(), 1);
}

INSTANTIATE_TEST_SUITE_P(Albums, GaplessStressTest, ::testing::ValuesIn(kRows),
    [](const ::testing::TestParamInfo<StressRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace sonavel
