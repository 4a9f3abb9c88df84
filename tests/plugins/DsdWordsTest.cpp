// DSD bytes regrouped: channel stretches interleaved by byte, and byte-interleaved data into channel
// words. The layouts are written out byte by byte here and set against the converters over lengths
// that end inside and just past their vector groups.
#include "plugins/common/DsdWords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace sonavel::dsd {
namespace {

std::vector<uint8_t> Noise(size_t bytes)
{
    std::vector<uint8_t> data(bytes);
    uint32_t state = 0x2468ACE1;
    for (uint8_t& byte : data) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return data;
}

uint8_t Mirrored(uint8_t byte)
{
    uint8_t mirrored = 0;
    for (int bit = 0; bit < 8; ++bit) {
        mirrored = static_cast<uint8_t>(mirrored | ((byte >> bit) & 1) << (7 - bit));
    }
    return mirrored;
}

// Channel stretches lie a few bytes further apart than they are long, as in a block not read to
// its end.
TEST(DsdWordsTest, ChannelBytesInterleaveByteByByteMirroredOnRequest)
{
    for (uint16_t channels : {1, 2, 6}) {
        for (size_t length : {0, 1, 15, 16, 17, 33, 1001}) {
            for (bool mirror : {false, true}) {
                const size_t stride = length + 5;
                const std::vector<uint8_t> in = Noise(channels * stride);
                std::vector<uint8_t> expected(channels * length);
                for (size_t k = 0; k < length; ++k) {
                    for (size_t c = 0; c < channels; ++c) {
                        const uint8_t byte = in[c * stride + k];
                        expected[k * channels + c] = mirror ? Mirrored(byte) : byte;
                    }
                }
                std::vector<uint8_t> out(expected.size() + 1, 0xEE);
                InterleaveChannelBytes(in.data(), stride, channels, length, mirror, out.data());
                SCOPED_TRACE(testing::Message()
                             << channels << " channels, " << length << " bytes, mirror " << mirror);
                EXPECT_EQ(out.back(), 0xEE);
                out.pop_back();
                EXPECT_EQ(out, expected);
            }
        }
    }
}

// Output frames: around the groups of four and eight, odd, and long.
constexpr size_t kFrameCounts[] = {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 1001};
constexpr uint16_t kChannelCounts[] = {1, 2, 6};

TEST(DsdWordsTest, NativeWordsHoldEachChannelsFourBytesInTimeOrder)
{
    for (uint16_t channels : kChannelCounts) {
        for (size_t frames : kFrameCounts) {
            const std::vector<uint8_t> in = Noise(frames * channels * 4);
            std::vector<uint8_t> expected(in.size());
            for (size_t f = 0; f < frames; ++f) {
                for (size_t c = 0; c < channels; ++c) {
                    for (size_t k = 0; k < 4; ++k) {
                        expected[(f * channels + c) * 4 + k] = in[(f * 4 + k) * channels + c];
                    }
                }
            }
            // One byte past the end shows a write beyond the frames.
            std::vector<uint8_t> out(in.size() + 1, 0xEE);
            InterleavedToNativeWords(in.data(), frames, channels, out.data());
            EXPECT_EQ(out.back(), 0xEE) << channels << " channels, " << frames << " frames";
            out.pop_back();
            EXPECT_EQ(out, expected) << channels << " channels, " << frames << " frames";
        }
    }
}

TEST(DsdWordsTest, DopWordsCarryTwoBytesUnderAlternatingMarkers)
{
    for (uint16_t channels : kChannelCounts) {
        for (size_t frames : kFrameCounts) {
            const std::vector<uint8_t> in = Noise(frames * channels * 2);
            std::vector<uint8_t> expected(frames * channels * 4);
            for (size_t f = 0; f < frames; ++f) {
                for (size_t c = 0; c < channels; ++c) {
                    uint8_t* word = &expected[(f * channels + c) * 4];
                    word[0] = 0x00;
                    word[1] = in[(2 * f + 1) * channels + c];
                    word[2] = in[2 * f * channels + c];
                    word[3] = f % 2 == 0 ? 0x05 : 0xFA;
                }
            }
            std::vector<uint8_t> out(expected.size() + 1, 0xEE);
            InterleavedToDopWords(in.data(), frames, channels, out.data());
            EXPECT_EQ(out.back(), 0xEE) << channels << " channels, " << frames << " frames";
            out.pop_back();
            EXPECT_EQ(out, expected) << channels << " channels, " << frames << " frames";
        }
    }
}

} // namespace
} // namespace sonavel::dsd
