/*
 * Checks what the file writer's output sounded against what a test expects, and builds the sources
 * to compare with. SoundingWords drops every all-zero frame, so gaps don't count.
 * ExpectOneStreamHolds instead requires a single file whose span from the first to the last
 * nonzero word equals the expected words exactly. MakePcmTrack and Mp3SourceSamples produce a
 * source, or its sample bytes, to set against those words.
 */
#include "tests/engine/StreamOracle.h"

#include "engine/OutputSettings.h"
#include "sources/MusicDataMP3.h"
#include "tests/engine/PlaybackTestHarness.h"
#include "tests/support/WaveBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace sonavel::test {

std::vector<int32_t> SoundingWords(const WrittenStream& stream)
{
    std::vector<int32_t> words;
    for (size_t frame = 0; frame < stream.Frames(); ++frame) {
        // The frame's words start at frame times channels in the interleaved vector.
        const auto first = stream.words.begin() + static_cast<std::ptrdiff_t>(frame * stream.channels);
        const auto last = first + stream.channels;
        // A frame stays whole if any channel is nonzero, so one silent channel beside a sounding
        // one is kept.
        if (std::any_of(first, last, [](int32_t word) { return word != 0; })) {
            words.insert(words.end(), first, last);
        }
    }
    return words;
}

std::vector<int32_t> SoundingWords(const FileWriterOutput& output)
{
    std::vector<int32_t> words;
    // Files are joined in the order Outputs returns them.
    for (const auto& path : output.Outputs()) {
        const auto more = SoundingWords(ReadWrittenStream(path));
        words.insert(words.end(), more.begin(), more.end());
    }
    return words;
}

void ExpectOneStreamHolds(const FileWriterOutput& output, const std::vector<int32_t>& expected, uint16_t channels)
{
    const auto files = output.Outputs();
    ASSERT_EQ(files.size(), 1u) << "the output restarted";
    const WrittenStream stream = ReadWrittenStream(files.front());
    ASSERT_EQ(stream.channels, channels);
    const auto isSound = [](int32_t word) { return word != 0; };
    const auto first = std::find_if(stream.words.begin(), stream.words.end(), isSound);
    // The start is rounded down to a frame boundary. With 2 channels and the first nonzero word at
    // 5, the span starts at word 4.
    const auto start = stream.words.begin() + (first - stream.words.begin()) / channels * channels;
    // base() points one past the last nonzero word. With no sound at all it is begin, and std::max
    // below makes the span empty rather than reversed.
    const auto end = std::find_if(stream.words.rbegin(), stream.words.rend(), isSound).base();
    const std::vector<int32_t> played(start, std::max(start, end));
    // Sizes are checked first, so std::mismatch never reads past the end of expected.
    ASSERT_EQ(played.size(), expected.size()) << "silence came between the tracks, or samples were lost";
    const auto mismatch = std::mismatch(played.begin(), played.end(), expected.begin());
    EXPECT_TRUE(mismatch.first == played.end())
        << "first difference at word " << (mismatch.first - played.begin()) << " of " << expected.size();
}

PcmTrack MakePcmTrack(uint32_t frames, uint16_t channels, uint32_t rate, uint16_t bits, bool isFloat, uint32_t seed)
{
    PcmTrack track;
    if (!isFloat) {
        // Bytes are frames × channels × bits/8; 100 stereo frames at 24 bits give 600.
        const auto samples = TrackBytes(size_t{frames} * channels * (bits / 8), seed);
        track.words = ExpectedWords(samples, bits);
        WaveBuilder builder;
        // More than two channels get the extensible header; fewer get the plain header with format
        // tag 1.
        if (channels > 2) {
            builder.ExtensibleFormat(channels, rate, bits, 1);
        } else {
            builder.Format(1, channels, rate, bits);
        }
        track.file = builder.Data(samples).Build();
        return track;
    }
    const auto values = TrackBytes(size_t{frames} * channels * 2, seed);
    track.words = ExpectedWords(values, 16);
    std::vector<uint8_t> samples;
    for (const int32_t word : track.words) {
        // The top 16 bits of the word are the sample, scaled by 1/32768; 16384 becomes 0.5.
        const float value = static_cast<float>(word >> 16) / 32768.0f;
        uint8_t bytes[4];
        std::memcpy(bytes, &value, 4);
        samples.insert(samples.end(), bytes, bytes + 4);
    }
    track.file = WaveBuilder().Format(3, channels, rate, 32).Data(samples).Build();
    return track;
}

std::vector<uint8_t> Mp3SourceSamples(const std::filesystem::path& mp3, bool useThreshold)
{
    CMusicDataMP3 source(false);
    MusicOpenParams params;
    params.path = mp3.u16string();
    params.useThreshold = useThreshold;
    params.thresholdDb = OutputSettings{}.thrGapless;
    MusicTrackInfo info;
    // Any nonzero return fails the open, and the range is set to the whole track.
    if (source.Open(&params) != 0 || source.GetTrackInfo(0, &info) != 0 ||
        source.SetRange(0, info.endFrame, 0) != 0) {
        ADD_FAILURE() << mp3 << " does not open";
        return {};
    }
    std::vector<uint8_t> samples;
    void* block = nullptr;
    uint32_t bytes = 0;
    // Reading stops on a nonzero return or a null block. Each block is freed once it has been
    // copied.
    while (source.ReadNext(&block, &bytes) == 0 && block != nullptr) {
        const auto* data = static_cast<const uint8_t*>(block);
        samples.insert(samples.end(), data, data + bytes);
        source.FreeBuffer(block);
    }
    return samples;
}

} // namespace sonavel::test
