// The renderer on its own, fed by the test: its output runs dry in the middle of a DSD track, and
// what it plays meanwhile must be DSD silence that a DAC stays locked to.
#include "engine/DecodedDataQueue.h"
#include "engine/PlayerMessages.h"
#include "engine/WaveDataPlay.h"
#include "tests/engine/DsdStreams.h"
#include "tests/engine/PlaybackTestHarness.h"
#include "tests/engine/ScriptedSlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace sonavel {
namespace {

constexpr uint32_t kDsd64 = 2822400;
constexpr uint32_t kWordRate = kDsd64 / 32;
constexpr uint16_t kChannels = 2;

WAVEFORMATEX Dsd64Words()
{
    WAVEFORMATEX format{};
    format.wFormatTag = 1;
    format.nChannels = kChannels;
    format.nSamplesPerSec = kWordRate;
    format.nBlockAlign = 4 * kChannels;
    format.nAvgBytesPerSec = kWordRate * format.nBlockAlign;
    format.wBitsPerSample = 32;
    return format;
}

// Frames of native words: four bytes of each channel in turn.
std::vector<uint8_t> Frames(const std::vector<std::vector<uint8_t>>& channels, size_t firstWord, size_t words)
{
    std::vector<uint8_t> frames;
    for (size_t word = firstWord; word < firstWord + words; ++word) {
        for (const auto& channel : channels) {
            frames.insert(frames.end(), channel.begin() + static_cast<std::ptrdiff_t>(4 * word),
                channel.begin() + static_cast<std::ptrdiff_t>(4 * word + 4));
        }
    }
    return frames;
}

struct UnderrunCase {
    bool native;
    int32_t type;
    int bufferSize; // an odd one makes every silent half an odd number of DoP words
};

class DsdUnderrunTest : public ::testing::TestWithParam<UnderrunCase> { };

TEST_P(DsdUnderrunTest, TheGapIsDsdSilenceAndTheStreamGoesOnUnbroken)
{
    const UnderrunCase c = GetParam();
    test::FileWriterSetup setup;
    setup.speed = 4;
    setup.type = c.type;
    setup.bufferSize = c.bufferSize;
    test::FileWriterOutput output(setup);
    auto settings = std::make_shared<OutputSettingsStore>();
    OutputSettings values;
    values.deviceName = u"File Writer";
    values.decodeMode = c.native ? kDecodeModeNativeDsd : 0;
    settings->Set(values);
    test::ScriptedSlot track(Dsd64Words(), true, std::make_shared<CDecodedDataQueue>());
    CWaveDataPlay renderer(output.Wrapper(), settings, track, track);
    track.Attach(renderer);

    // Three runs of a fifth of a second, the output running dry after the first and the second.
    // Each run is more than a chunk of words, so that some of it reaches the output at once.
    constexpr size_t kRuns = 3;
    const size_t words = kWordRate / 5;
    std::vector<std::vector<uint8_t>> channels;
    for (uint16_t channel = 0; channel < kChannels; ++channel) {
        channels.push_back(test::TrackBytes(4 * kRuns * words, 11 + channel));
        std::replace(channels.back().begin(), channels.back().end(), test::kDsdIdleByte, uint8_t{0x97});
    }
    track.Deliver(Frames(channels, 0, words));
    renderer.SetSlotFormat(kChannels, 4 * kChannels, true, false, kWordRate, true);
    MusicTrackInfo entry;
    ASSERT_EQ(renderer.StartOutput(entry, 32, false, kWordRate), CWaveDataPlay::kOutputStarting);
    ASSERT_EQ(renderer.StartPlaying(), 0);
    for (size_t run = 1; run < kRuns; ++run) {
        const uint64_t underruns = renderer.Underruns();
        ASSERT_TRUE(test::Eventually([&] { return renderer.Underruns() > underruns; }));
        const uint64_t delivered = renderer.DeliveredSamples();
        track.Deliver(Frames(channels, run * words, words));
        ASSERT_TRUE(test::Eventually([&] { return renderer.DeliveredSamples() > delivered; }));
    }
    const uint64_t underruns = renderer.Underruns();
    ASSERT_TRUE(test::Eventually([&] { return renderer.Underruns() > underruns; }));
    track.Complete();
    ASSERT_TRUE(track.WaitForTrackEnd());
    renderer.StopOutput(OutputStop::Close);

    const test::DsdOutput written = test::ReadDsdOutput(output.LastOutput(), c.native);
    ASSERT_EQ(written.channels.size(), kChannels);
    for (uint16_t channel = 0; channel < kChannels; ++channel) {
        SCOPED_TRACE("channel " + std::to_string(channel));
        const auto& carried = written.channels[channel];
        test::ExpectCarries(carried, channels[channel], test::LeadInBytes(kDsd64), false);
        const auto isData = [](uint8_t byte) { return byte != test::kDsdIdleByte; };
        const auto first = std::find_if(carried.begin(), carried.end(), isData);
        const auto last = std::find_if(carried.rbegin(), carried.rend(), isData).base();
        EXPECT_GT(last - first, static_cast<std::ptrdiff_t>(channels[channel].size()))
            << "the gap is in the output";
    }
}

INSTANTIATE_TEST_SUITE_P(NativeAndDop, DsdUnderrunTest,
    ::testing::Values(UnderrunCase{false, ASIOSTInt32LSB, 509}, UnderrunCase{true, ASIOSTDSDInt8NER8, 512},
        UnderrunCase{true, ASIOSTDSDInt8LSB1, 512}),
    [](const ::testing::TestParamInfo<UnderrunCase>& info) {
        return (info.param.native ? "Native" : "Dop") + std::to_string(info.param.type) + "Buffer" +
            std::to_string(info.param.bufferSize);
    });

} // namespace
} // namespace sonavel
