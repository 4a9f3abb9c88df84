/*
 * Checks the table of sample-type rows that turns 32-bit channel words into device bytes: which
 * types it holds with their sizes, the exact bytes each PCM and DSD row writes for one word, and
 * that the run converters give the same bytes as converting word by word. ConvertOne is the
 * single-word reference the other tests build on. It writes into a sentinel-filled buffer, so a
 * row that writes past its declared size is caught. The run tests instead size their targets
 * exactly, so an overrun shows under the address sanitizer.
 */
#include "engine/SampleConversion.h"

#include "engine/DopMarker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace sonavel {
namespace {

using Bytes = std::vector<uint8_t>;

// Fill byte for the conversion target; the byte just past a converted sample must still hold it
// afterwards.
constexpr uint8_t kUntouched = 0xEE;

// Converts one word with row.convert into a 40-byte buffer, which has room for the widest row of
// 32 bytes. It checks that the returned count equals row.bytes and that the next byte was not
// written, then returns only the written bytes.
Bytes ConvertOne(const SampleTypeRow& row, uint32_t word)
{
    std::array<uint8_t, 40> target;
    target.fill(kUntouched);
    const uint32_t written = row.convert(target.data(), word);
    EXPECT_EQ(written, row.bytes);
    EXPECT_EQ(target[written], kUntouched) << "wrote past its sample";
    return Bytes(target.begin(), target.begin() + written);
}

// The size check plus one lookup per listed type makes the table exactly these 21 rows;
// FindSampleTypeRow must return null for every number in between or outside.
TEST(SampleConversionTest, TableHoldsTheTwentyOneTypesWithTheirSizes)
{
    struct Expected {
        int32_t type;
        uint32_t bits;
        uint32_t bytes;
    };
    // The two DSD rows of 1 bit report 4 bytes, one channel word of four DSD bytes; the single
    // 32-byte row writes one byte per bit of the word, as the spread case below shows.
    const std::vector<Expected> expected{
        {0, 16, 2},  {1, 24, 3},  {2, 32, 4},  {3, 32, 4},  {4, 64, 8},  {8, 32, 4},  {9, 32, 4},
        {10, 32, 4}, {11, 32, 4}, {16, 16, 2}, {17, 24, 3}, {18, 32, 4}, {19, 32, 4}, {20, 64, 8},
        {24, 32, 4}, {25, 32, 4}, {26, 32, 4}, {27, 32, 4}, {32, 1, 4},  {33, 1, 4},  {40, 8, 32},
    };
    ASSERT_EQ(SampleTypeRows().size(), expected.size());
    for (const Expected& row : expected) {
        const SampleTypeRow* found = FindSampleTypeRow(row.type);
        ASSERT_NE(found, nullptr) << "type " << row.type;
        EXPECT_EQ(found->type, row.type);
        EXPECT_EQ(found->bits, row.bits) << "type " << row.type;
        EXPECT_EQ(found->bytes, row.bytes) << "type " << row.type;
    }
    // Gaps between the defined numbers, a negative one and a far-out one must all find no row.
    for (int32_t missing : {-1, 5, 6, 7, 12, 15, 21, 23, 28, 31, 34, 39, 41, 1000}) {
        EXPECT_EQ(FindSampleTypeRow(missing), nullptr) << "type " << missing;
    }
}

// Big-endian expectations; the little-endian twin of each type writes the same value with its
// bytes reversed.
struct PcmCase {
    // Type the expected bytes are written for; lsbType is checked against the same bytes reversed.
    AsioSampleType msbType;
    AsioSampleType lsbType;
    uint32_t word;
    Bytes msbBytes;
};

// Integer rows keep the top bits, so 0x1234FFFF becomes 12 34 in 16 bits. The right-justified
// 32-bit rows shift right with the sign: for 18 bits, 0x12345678 >> 14 = 0x48D1 and 0x80000000
// gives FF FE 00 00. Float rows scale by 2^-31, so word 1 is 2^-31, float 0x30000000, and
// 0xFFFFFFFF is its negative, 0xB0000000.
TEST(SampleConversionTest, PcmRowsWriteExactValuesInBothByteOrders)
{
    const std::vector<PcmCase> cases{
        // High bits kept, low bits dropped without rounding.
        {ASIOSTInt16MSB, ASIOSTInt16LSB, 0x7FFFFFFF, {0x7F, 0xFF}},
        {ASIOSTInt16MSB, ASIOSTInt16LSB, 0x80000000, {0x80, 0x00}},
        {ASIOSTInt16MSB, ASIOSTInt16LSB, 0xFFFFFFFF, {0xFF, 0xFF}},
        {ASIOSTInt16MSB, ASIOSTInt16LSB, 0x1234FFFF, {0x12, 0x34}},
        {ASIOSTInt24MSB, ASIOSTInt24LSB, 0x7FFFFFFF, {0x7F, 0xFF, 0xFF}},
        {ASIOSTInt24MSB, ASIOSTInt24LSB, 0x80000000, {0x80, 0x00, 0x00}},
        {ASIOSTInt24MSB, ASIOSTInt24LSB, 0xFFFFFFFF, {0xFF, 0xFF, 0xFF}},
        {ASIOSTInt24MSB, ASIOSTInt24LSB, 0x123456FF, {0x12, 0x34, 0x56}},
        {ASIOSTInt32MSB, ASIOSTInt32LSB, 0x7FFFFFFF, {0x7F, 0xFF, 0xFF, 0xFF}},
        {ASIOSTInt32MSB, ASIOSTInt32LSB, 0x80000000, {0x80, 0x00, 0x00, 0x00}},
        {ASIOSTInt32MSB, ASIOSTInt32LSB, 0x12345678, {0x12, 0x34, 0x56, 0x78}},
        // Scaled by 2^-31: -1.0 and the float nearest to 1 - 2^-31 (1.0), round to nearest.
        {ASIOSTFloat32MSB, ASIOSTFloat32LSB, 0x7FFFFFFF, {0x3F, 0x80, 0x00, 0x00}},
        {ASIOSTFloat32MSB, ASIOSTFloat32LSB, 0x80000000, {0xBF, 0x80, 0x00, 0x00}},
        {ASIOSTFloat32MSB, ASIOSTFloat32LSB, 0xFFFFFFFF, {0xB0, 0x00, 0x00, 0x00}},
        {ASIOSTFloat32MSB, ASIOSTFloat32LSB, 0x00000001, {0x30, 0x00, 0x00, 0x00}},
        {ASIOSTFloat32MSB, ASIOSTFloat32LSB, 0x12345678, {0x3E, 0x11, 0xA2, 0xB4}},
        {ASIOSTFloat32MSB, ASIOSTFloat32LSB, 0x00000000, {0x00, 0x00, 0x00, 0x00}},
        {ASIOSTFloat64MSB, ASIOSTFloat64LSB, 0x7FFFFFFF, {0x3F, 0xEF, 0xFF, 0xFF, 0xFF, 0xC0, 0x00, 0x00}},
        {ASIOSTFloat64MSB, ASIOSTFloat64LSB, 0x80000000, {0xBF, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {ASIOSTFloat64MSB, ASIOSTFloat64LSB, 0xFFFFFFFF, {0xBE, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {ASIOSTFloat64MSB, ASIOSTFloat64LSB, 0x12345678, {0x3F, 0xC2, 0x34, 0x56, 0x78, 0x00, 0x00, 0x00}},
        // Right-justified, sign-extended.
        {ASIOSTInt32MSB16, ASIOSTInt32LSB16, 0x7FFFFFFF, {0x00, 0x00, 0x7F, 0xFF}},
        {ASIOSTInt32MSB16, ASIOSTInt32LSB16, 0x80000000, {0xFF, 0xFF, 0x80, 0x00}},
        {ASIOSTInt32MSB16, ASIOSTInt32LSB16, 0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
        {ASIOSTInt32MSB16, ASIOSTInt32LSB16, 0x12345678, {0x00, 0x00, 0x12, 0x34}},
        {ASIOSTInt32MSB18, ASIOSTInt32LSB18, 0x7FFFFFFF, {0x00, 0x01, 0xFF, 0xFF}},
        {ASIOSTInt32MSB18, ASIOSTInt32LSB18, 0x80000000, {0xFF, 0xFE, 0x00, 0x00}},
        {ASIOSTInt32MSB18, ASIOSTInt32LSB18, 0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
        {ASIOSTInt32MSB18, ASIOSTInt32LSB18, 0x12345678, {0x00, 0x00, 0x48, 0xD1}},
        {ASIOSTInt32MSB20, ASIOSTInt32LSB20, 0x7FFFFFFF, {0x00, 0x07, 0xFF, 0xFF}},
        {ASIOSTInt32MSB20, ASIOSTInt32LSB20, 0x80000000, {0xFF, 0xF8, 0x00, 0x00}},
        {ASIOSTInt32MSB20, ASIOSTInt32LSB20, 0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
        {ASIOSTInt32MSB20, ASIOSTInt32LSB20, 0x12345678, {0x00, 0x01, 0x23, 0x45}},
        {ASIOSTInt32MSB24, ASIOSTInt32LSB24, 0x7FFFFFFF, {0x00, 0x7F, 0xFF, 0xFF}},
        {ASIOSTInt32MSB24, ASIOSTInt32LSB24, 0x80000000, {0xFF, 0x80, 0x00, 0x00}},
        {ASIOSTInt32MSB24, ASIOSTInt32LSB24, 0xFFFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
        {ASIOSTInt32MSB24, ASIOSTInt32LSB24, 0x12345678, {0x00, 0x12, 0x34, 0x56}},
    };
    // FindSampleTypeRow is dereferenced directly; the table test above requires every type used
    // here to have a row.
    for (const PcmCase& test : cases) {
        SCOPED_TRACE(testing::Message() << "type " << test.msbType << " word 0x" << std::hex << test.word);
        EXPECT_EQ(ConvertOne(*FindSampleTypeRow(test.msbType), test.word), test.msbBytes);
        const Bytes lsbBytes(test.msbBytes.rbegin(), test.msbBytes.rend());
        EXPECT_EQ(ConvertOne(*FindSampleTypeRow(test.lsbType), test.word), lsbBytes);
    }
}

// The word carries the source bytes in time order from its low byte up, so 0x0FF08001 is 01 80 F0
// 0F. The MSB1 row writes them as they are. LSB1 also reverses the bits within each byte: 69 2C D2
// B4 become 96 34 4B 2D. The 32-byte row writes one byte per bit, each byte's most significant bit
// first.
TEST(SampleConversionTest, DsdRowsKeepMirrorOrSpreadTheBits)
{
    // The channel word of the source bytes 01 80 F0 0F.
    const uint32_t word = 0x0FF08001;
    EXPECT_EQ(ConvertOne(*FindSampleTypeRow(ASIOSTDSDInt8MSB1), word), (Bytes{0x01, 0x80, 0xF0, 0x0F}));
    EXPECT_EQ(ConvertOne(*FindSampleTypeRow(ASIOSTDSDInt8LSB1), word), (Bytes{0x80, 0x01, 0x0F, 0xF0}));
    EXPECT_EQ(ConvertOne(*FindSampleTypeRow(ASIOSTDSDInt8LSB1), 0xB4D22C69), (Bytes{0x96, 0x34, 0x4B, 0x2D}));
    const Bytes spread{0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0,
                       1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    EXPECT_EQ(ConvertOne(*FindSampleTypeRow(ASIOSTDSDInt8NER8), word), spread);
}

// Every length up to nineteen words, so that groups of four and of eight meet every way a run
// can end.
TEST(SampleConversionTest, RunConversionEqualsOneCallPerWord)
{
    // Full-scale, sign, zero and mixed-bit words; each row converts every prefix from 0 to 19
    // words, so length 0 checks that an empty run writes nothing and returns 0.
    const std::vector<uint32_t> words{0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x12345678, 0,          0x96969696, 0x0FF08001,
                                      0x00000100, 0xFEDCBA98, 0x01020304, 0xA5A5A5A5, 0x7F000001, 0x80FFFFFF, 0x00FF00FF,
                                      0x11111111, 0xC0000000, 0x3FFFFFFF, 0x00000001, 0xDEADBEEF};
    for (const SampleTypeRow& row : SampleTypeRows()) {
        for (size_t length = 0; length <= words.size(); ++length) {
            SCOPED_TRACE(testing::Message() << "type " << row.type << " length " << length);
            const std::span<const uint32_t> run(words.data(), length);
            Bytes perWord;
            for (uint32_t word : run) {
                const Bytes one = ConvertOne(row, word);
                perWord.insert(perWord.end(), one.begin(), one.end());
            }
            // Exactly as large as the run, so that a store past its end shows under the address sanitizer.
            Bytes converted(perWord.size());
            // convertRun returns the number of bytes it wrote, which must equal the per-word
            // total.
            EXPECT_EQ(row.convertRun(converted.data(), run), perWord.size());
            EXPECT_EQ(converted, perWord);
        }
    }
}

// Each DSD word goes out as two DoP samples: its first two bytes (the earlier in time) under the
// marker the channel's alternation is at, its last two under the other.
TEST(SampleConversionTest, DopCarriesEachDsdWordAsTwoSamplesEarlierBytesFirst)
{
    // Marker state 1 starts on 0xFA and state 0 on 0x05, and the markers alternate sample by
    // sample across words (FA 05 FA 05). In Int32LSB each sample is a zero byte, the later DSD
    // byte, the earlier one, then the marker on top. Int24LSB drops the zero byte, so 0x44332211
    // starts with 22 11 05 from state 0.
    const std::vector<uint32_t> words{0x44332211, 0x88776655};
    Bytes wide(16);
    EXPECT_EQ(FindSampleTypeRow(ASIOSTInt32LSB)->expandDopRun(wide.data(), words, 1), wide.size());
    EXPECT_EQ(wide, (Bytes{0x00, 0x22, 0x11, 0xFA, 0x00, 0x44, 0x33, 0x05, 0x00, 0x66, 0x55, 0xFA, 0x00, 0x88,
                        0x77, 0x05}));
    Bytes packed(12);
    EXPECT_EQ(FindSampleTypeRow(ASIOSTInt24LSB)->expandDopRun(packed.data(), words, 0), packed.size());
    EXPECT_EQ(packed, (Bytes{0x22, 0x11, 0x05, 0x44, 0x33, 0xFA, 0x66, 0x55, 0x05, 0x88, 0x77, 0xFA}));
}

// Every length up to nine words from both marker states, so that grouped stores meet every way an
// expanded run can end: the same bytes as converting each DoP sample on its own.
TEST(SampleConversionTest, DopRunEqualsOneConversionPerSample)
{
    // The reference marker for each half is markerState ^ half, so every word starts back on
    // markerState and its second sample takes the other marker, the alternation expandDopRun must
    // reproduce.
    const std::vector<uint32_t> words{0x44332211, 0x88776655, 0x96969696, 0xFFFFFFFF, 0,
                                      0x0FF08001, 0x12345678, 0x69696969, 0xFEDCBA98};
    for (const SampleTypeRow& row : SampleTypeRows()) {
        for (uint32_t markerState : {0u, 1u}) {
            for (size_t length = 0; length <= words.size(); ++length) {
                SCOPED_TRACE(testing::Message() << "type " << row.type << " marker state " << markerState
                                                << " length " << length);
                Bytes perSample;
                for (size_t index = 0; index < length; ++index) {
                    for (uint32_t half : {0u, 1u}) {
                        const Bytes one = ConvertOne(row, DopHalfWord(markerState ^ half, words[index], half));
                        perSample.insert(perSample.end(), one.begin(), one.end());
                    }
                }
                // Exactly as large as the run, so that a store past its end shows under the address
                // sanitizer.
                Bytes expanded(perSample.size());
                // std::span(words).first(length) passes only the first length words, so length 0
                // checks an empty expansion.
                EXPECT_EQ(row.expandDopRun(expanded.data(), std::span(words).first(length), markerState),
                          expanded.size());
                EXPECT_EQ(expanded, perSample);
            }
        }
    }
}

} // namespace
} // namespace sonavel
