/*
 * Checks how source frames become 32-bit channel words and how silence is laid into device
 * buffers. Fetch reads one channel of the frame at block.frameIndex from a FetchDescriptor, and
 * FetchRun reads consecutive frames into a vector. The tests hold FetchRun to Fetch's
 * frame-by-frame result, past the block's end too. Format and Block build descriptors from raw
 * bytes, and the native DSD test passes the fetched words on through a sample-type row to show the
 * bytes reach the device unchanged.
 */
#include "engine/ChannelWord.h"
#include "engine/OutputSilence.h"
#include "engine/SampleConversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace sonavel {
namespace {

using Bytes = std::vector<uint8_t>;

// A 44100 Hz format whose block align is channels * bytesPerSample and whose bit depth is 8 bits
// per byte, so 3 bytes give 24 bits.
WAVEFORMATEX Format(uint16_t tag, uint16_t channels, uint16_t bytesPerSample)
{
    WAVEFORMATEX format;
    format.wFormatTag = tag;
    format.nChannels = channels;
    format.nSamplesPerSec = 44100;
    format.nBlockAlign = static_cast<uint16_t>(channels * bytesPerSample);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    format.wBitsPerSample = static_cast<uint16_t>(8 * bytesPerSample);
    return format;
}

// frameCount counts only whole frames: 13 bytes at block align 4 give 3. The descriptor points
// into data, which must outlive it.
FetchDescriptor Block(const Bytes& data, const WAVEFORMATEX& format, uint8_t isDsd = 0)
{
    FetchDescriptor block;
    block.data = data.data();
    block.format = format;
    block.frameCount = static_cast<uint32_t>(data.size() / format.nBlockAlign);
    block.isDsd = isDsd;
    return block;
}

// The value's bytes in the machine's order, used to feed float and double samples.
template <typename T>
Bytes BytesOf(T value)
{
    Bytes bytes(sizeof value);
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// Samples land at the top of the word. 8-bit samples are unsigned, so 0x80 is zero and 0x00 is
// full negative, 0x80000000. Wider ones are signed little-endian, so 34 12 gives 0x12340000. A
// 5-byte sample gives 0.
TEST(ChannelWordTest, IntegerPcmIsLeftJustifiedFullScale)
{
    struct Case {
        Bytes sample;
        uint32_t word;
    };
    const std::vector<Case> cases{
        {{0x80}, 0x00000000},
        {{0xFF}, 0x7F000000},
        {{0x00}, 0x80000000},
        {{0x7F}, 0xFF000000},
        {{0x34, 0x12}, 0x12340000},
        {{0xFF, 0x7F}, 0x7FFF0000},
        {{0x00, 0x80}, 0x80000000},
        {{0xFF, 0xFF}, 0xFFFF0000},
        {{0x56, 0x34, 0x12}, 0x12345600},
        {{0x00, 0x00, 0x80}, 0x80000000},
        {{0x78, 0x56, 0x34, 0x12}, 0x12345678},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFF},
        {{1, 2, 3, 4, 5}, 0x00000000},
    };
    for (const Case& test : cases) {
        const uint16_t size = static_cast<uint16_t>(test.sample.size());
        SCOPED_TRACE(testing::Message() << size << "-byte sample");
        EXPECT_EQ(Fetch(0, Block(test.sample, Format(WAVE_FORMAT_PCM, 1, size))), test.word);
    }
}

// Scaling by 2^31 puts 0.5 at 0x40000000. Values at or past ±1 and infinities clamp to 0x7FFFFFFF
// or 0x80000000, and NaN gives 0. Values between steps truncate toward zero: 1.75 steps give 1,
// -1.75 give 0xFFFFFFFF, and 0.25 give 0. Each case runs as a double and as a float.
TEST(ChannelWordTest, FloatIsScaledClampedAndTruncatedTowardZero)
{
    struct Case {
        double value;
        uint32_t word;
    };
    const double step = 1.0 / 2147483648.0;
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<Case> cases{
        {1.0, 0x7FFFFFFF},
        {-1.0, 0x80000000},
        {0.5, 0x40000000},
        {-0.5, 0xC0000000},
        {2.0, 0x7FFFFFFF},
        {-3.0, 0x80000000},
        {infinity, 0x7FFFFFFF},
        {-infinity, 0x80000000},
        {1.75 * step, 0x00000001},
        {-1.75 * step, 0xFFFFFFFF},
        {0.25 * step, 0x00000000},
        {-0.25 * step, 0x00000000},
        {std::numeric_limits<double>::quiet_NaN(), 0x00000000},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "value " << test.value);
        EXPECT_EQ(Fetch(0, Block(BytesOf(test.value), Format(WAVE_FORMAT_IEEE_FLOAT, 1, 8))), test.word);
        EXPECT_EQ(
            Fetch(0, Block(BytesOf(static_cast<float>(test.value)), Format(WAVE_FORMAT_IEEE_FLOAT, 1, 4))),
            test.word);
    }
    // Precision only a double carries.
    EXPECT_EQ(Fetch(0, Block(BytesOf(1.0 - step), Format(WAVE_FORMAT_IEEE_FLOAT, 1, 8))), 0x7FFFFFFFu);
    // Only a double carries these values exactly; -1 + 2^-31 gives 0x80000001. A float sample of 2
    // bytes gives word 0.
    EXPECT_EQ(Fetch(0, Block(BytesOf(-1.0 + step), Format(WAVE_FORMAT_IEEE_FLOAT, 1, 8))), 0x80000001u);
    EXPECT_EQ(Fetch(0, Block(Bytes{0x00, 0x3C}, Format(WAVE_FORMAT_IEEE_FLOAT, 1, 2))), 0u);
}

// A mono source feeds channels 0 and 1 the same word. Any other channel, a frame at or past
// frameCount, null data or a zero channel count gives kPcmSilenceWord.
TEST(ChannelWordTest, MonoFeedsTwoChannelsAndMissingSamplesAreSilence)
{
    const Bytes mono{0x34, 0x12, 0x78, 0x56};
    FetchDescriptor block = Block(mono, Format(WAVE_FORMAT_PCM, 1, 2));
    block.frameIndex = 1;
    // frameIndex 1 reads the second sample, bytes 78 56, giving 0x56780000.
    EXPECT_EQ(Fetch(0, block), 0x56780000u);
    EXPECT_EQ(Fetch(1, block), 0x56780000u);
    for (uint32_t channel = 2; channel < 8; ++channel) {
        EXPECT_EQ(Fetch(channel, block), kPcmSilenceWord) << "channel " << channel;
    }
    block.frameIndex = 2;
    EXPECT_EQ(Fetch(0, block), kPcmSilenceWord);

    const Bytes stereo{0x01, 0x02, 0x03, 0x04};
    FetchDescriptor pair = Block(stereo, Format(WAVE_FORMAT_PCM, 2, 2));
    // Channel 1 of stereo frame 0 is bytes 03 04, giving 0x04030000.
    EXPECT_EQ(Fetch(1, pair), 0x04030000u);
    EXPECT_EQ(Fetch(2, pair), kPcmSilenceWord);
    pair.data = nullptr;
    EXPECT_EQ(Fetch(0, pair), kPcmSilenceWord);

    FetchDescriptor noChannels = Block(stereo, Format(WAVE_FORMAT_PCM, 1, 2));
    noChannels.format.nChannels = 0;
    EXPECT_EQ(Fetch(0, noChannels), kPcmSilenceWord);
}

// With isDsd set, each 4-byte sample is one channel word carried unchanged. The MSB1 row writes it
// back byte for byte, so the device gets each channel's bytes in file order.
TEST(ChannelWordTest, NativeDsdBytesPassUnchangedToTheDevice)
{
    // Three stereo frames of 4-byte DSD words, every byte different.
    Bytes source(24);
    for (size_t index = 0; index < source.size(); ++index) {
        // Stepping by 37, an odd number, keeps all 24 bytes distinct, so a byte taken from the
        // wrong place shows.
        source[index] = static_cast<uint8_t>(0x96 + 37 * index);
    }
    const FetchDescriptor block = Block(source, Format(WAVE_FORMAT_PCM, 2, 4), 1);
    const SampleTypeRow& row = *FindSampleTypeRow(ASIOSTDSDInt8MSB1);
    for (uint32_t channel = 0; channel < 2; ++channel) {
        std::vector<uint32_t> words(4);
        FetchRun(channel, block, words);
        // The frame past the block gives the DSD silence word, not the PCM one.
        EXPECT_EQ(words[3], kDsdSilenceWord) << "past the block";
        Bytes device(12);
        row.convertRun(device.data(), std::span(words).first(3));
        for (size_t frame = 0; frame < 3; ++frame) {
            const Bytes expected(source.begin() + 8 * frame + 4 * channel,
                                 source.begin() + 8 * frame + 4 * channel + 4);
            EXPECT_EQ(Bytes(device.begin() + 4 * frame, device.begin() + 4 * frame + 4), expected)
                << "channel " << channel << " frame " << frame;
        }
    }
    EXPECT_EQ(Fetch(2, block), kDsdSilenceWord);
    // A DSD sample narrower than its word is not read past the block.
    const Bytes narrow{0x11, 0x22};
    // A 2-byte DSD sample is narrower than its 4-byte word, so it gives silence instead of reading
    // past the block.
    EXPECT_EQ(Fetch(0, Block(narrow, Format(WAVE_FORMAT_PCM, 1, 2), 1)), kDsdSilenceWord);
}

// The renderer's silence is the silence word in the device's layout, like converted words: native
// DSD idles 1001 0110 in time order whatever the type, PCM is zero in every type.
TEST(ChannelWordTest, SilenceWordsFillBuffersInTheDeviceLayout)
{
    struct Case {
        int32_t type;
        uint32_t word;
        Bytes pattern;
    };
    const std::vector<Case> cases{
        {ASIOSTDSDInt8MSB1, kDsdSilenceWord, {0x96}},
        {ASIOSTDSDInt8LSB1, kDsdSilenceWord, {0x69}},
        {ASIOSTDSDInt8NER8, kDsdSilenceWord, {1, 0, 0, 1, 0, 1, 1, 0}},
        {ASIOSTInt32LSB, kPcmSilenceWord, {0}},
        {ASIOSTFloat64MSB, kPcmSilenceWord, {0}},
    };
    for (const Case& c : cases) {
        // Two whole samples and part of a third.
        const SampleTypeRow& row = *FindSampleTypeRow(c.type);
        // Two whole samples plus three bytes; FillSilenceWord must continue the pattern into the
        // partial tail, so no 0xEE byte may remain.
        Bytes target(2 * row.bytes + 3, 0xEE);
        FillSilenceWord(row, target, c.word);
        for (size_t index = 0; index < target.size(); ++index) {
            ASSERT_EQ(target[index], c.pattern[index % c.pattern.size()]) << "type " << c.type << " byte " << index;
        }
    }
}

// FillDopSilence writes only whole samples, so 9 of 11 bytes are filled with 3-byte samples and
// the last two keep 0xEE. Each sample carries two idle bytes under markers that alternate from the
// given state: state 1 starts on FA, state 0 on 05.
TEST(ChannelWordTest, FillDopSilenceWritesWholeSamplesInTheRowType)
{
    Bytes target(11, 0xEE);
    EXPECT_EQ(FillDopSilence(*FindSampleTypeRow(ASIOSTInt24LSB), target, 1), 0u);
    EXPECT_EQ(target, (Bytes{0x96, 0x96, 0xFA, 0x96, 0x96, 0x05, 0x96, 0x96, 0xFA, 0xEE, 0xEE}));
    Bytes wide(8);
    EXPECT_EQ(FillDopSilence(*FindSampleTypeRow(ASIOSTInt32LSB), wide, 0), 0u);
    EXPECT_EQ(wide, (Bytes{0x00, 0x96, 0x96, 0x05, 0x00, 0x96, 0x96, 0xFA}));
}

// One case per source kind; each is fetched word by word and as a run, past the block's end.
TEST(ChannelWordTest, FetchRunEqualsFetchingFrameByFrame)
{
    // The cases cover 8-, 16-, 24- and 32-bit integers, both float widths, native DSD, and sample
    // sizes of 5 and 6 bytes.
    struct Case {
        WAVEFORMATEX format;
        uint8_t isDsd;
    };
    const std::vector<Case> cases{
        {Format(WAVE_FORMAT_PCM, 2, 1), 0},        {Format(WAVE_FORMAT_PCM, 2, 2), 0},
        {Format(WAVE_FORMAT_PCM, 1, 3), 0},        {Format(WAVE_FORMAT_PCM, 2, 4), 0},
        {Format(WAVE_FORMAT_IEEE_FLOAT, 2, 4), 0}, {Format(WAVE_FORMAT_IEEE_FLOAT, 2, 8), 0},
        {Format(WAVE_FORMAT_PCM, 2, 4), 1},        {Format(WAVE_FORMAT_PCM, 2, 6), 0},
        {Format(WAVE_FORMAT_PCM, 1, 5), 0},        {Format(WAVE_FORMAT_PCM, 2, 3), 0},
    };
    for (const Case& test : cases) {
        // Exactly thirteen frames, so that a read past the block shows under the address sanitizer;
        // enough for runs that are read four frames at a time.
        Bytes data(13 * test.format.nBlockAlign);
        for (size_t index = 0; index < data.size(); ++index) {
            data[index] = static_cast<uint8_t>(index * 29 + 3);
        }
        // Channel 2 lies past every layout here, and channel 1 of the mono cases reads the mono
        // channel.
        for (uint32_t channel = 0; channel < 3; ++channel) {
            // Starting at frame 1, lengths of 12 and more reach the block's end at 13 frames, so
            // the words past it are compared too.
            for (size_t length : {0, 1, 3, 4, 5, 12, 20, 25}) {
                SCOPED_TRACE(testing::Message() << "block align " << int{test.format.nBlockAlign} << " dsd "
                                                << int{test.isDsd} << " channel " << channel << " length " << length);
                FetchDescriptor block = Block(data, test.format, test.isDsd);
                block.frameIndex = 1;
                std::vector<uint32_t> run(length);
                FetchRun(channel, block, run);
                std::vector<uint32_t> oneByOne;
                for (size_t frame = 0; frame < run.size(); ++frame) {
                    oneByOne.push_back(Fetch(channel, block));
                    ++block.frameIndex;
                }
                EXPECT_EQ(run, oneByOne);
            }
        }
    }
}

// Floats at and beyond full scale, infinities, NaNs and subnormals, read as runs of stereo frames
// from several first frames to the block's end and past it: the same words as fetching them one
// by one, whether a frame falls in a group of the vector path or in its tail.
TEST(ChannelWordTest, FloatRunsBoundLikeSingleFetches)
{
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kSmallest = std::numeric_limits<float>::denorm_min();
    const std::vector<float> specials{1.0f, kNan, kInfinity, -kInfinity, 2.0f, -kNan, 0.99999994f, -0.5f,
        1e-40f, 0.25f, -2.0f, -1.0f, 1e30f, -1e30f, 0.0f, -0.0f, -1e-40f, kSmallest, -kSmallest,
        std::numeric_limits<float>::min(), 4.6566e-10f, -4.6566e-10f, 1.0000001f, -1.0000001f};
    // 37 frames, the specials spread so that each lands in both channels and at every place in a group.
    std::vector<float> values;
    // Stepping by 7 through 24 specials reaches every one, since 7 and 24 share no factor. 74
    // values make 37 stereo frames.
    for (size_t index = 0; index < 74; ++index) {
        values.push_back(specials[(index * 7) % specials.size()]);
    }
    Bytes data(values.size() * sizeof(float));
    std::memcpy(data.data(), values.data(), data.size());
    for (uint32_t channel = 0; channel < 2; ++channel) {
        for (uint32_t first : {0u, 1u, 3u, 28u}) {
            FetchDescriptor block = Block(data, Format(WAVE_FORMAT_IEEE_FLOAT, 2, 4));
            block.frameIndex = first;
            // Each run reaches two frames past the end; from frame 28 of 37 it is 37 - 28 + 2 = 11
            // words.
            std::vector<uint32_t> run(block.frameCount - first + 2);
            FetchRun(channel, block, run);
            std::vector<uint32_t> oneByOne;
            for (size_t frame = 0; frame < run.size(); ++frame) {
                oneByOne.push_back(Fetch(channel, block));
                ++block.frameIndex;
            }
            EXPECT_EQ(run, oneByOne) << "channel " << channel << " from frame " << first;
        }
    }
}

} // namespace
} // namespace sonavel
