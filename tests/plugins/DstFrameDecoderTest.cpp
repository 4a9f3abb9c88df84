// The DST frame decoder against frames of the test-side writer, one syntax path per case, and
// against frames that break the syntax.
#include "DstFrameDecoder.h"
#include "DstCrc.h"
#include "tests/support/DstFrameWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sonavel {
namespace {

using dst::CDstFrameDecoder;
using dst::DstResult;
using test::DstFrameSpec;
using test::DstSet;

// A filter of `order` taps whose values still keep the prediction within 16 bits.
std::vector<int32_t> Taps(size_t order, int32_t scale)
{
    std::vector<int32_t> taps;
    for (size_t k = 0; k < order; ++k) {
        taps.push_back(static_cast<int32_t>((k * 37 + 11) % 61) * scale / 60 - scale / 2);
    }
    return taps;
}

std::vector<int32_t> Probabilities(size_t length)
{
    std::vector<int32_t> p;
    for (size_t k = 0; k < length; ++k) {
        p.push_back(static_cast<int32_t>(4 + (k * 13) % 90));
    }
    return p;
}

struct Case {
    std::string name;
    DstFrameSpec spec;
};

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    DstFrameSpec base;
    base.filters = {{Taps(16, 200)}};
    base.tables = {{Probabilities(20)}};
    cases.push_back({"one plain filter and table for both channels", base});

    DstFrameSpec own = base;
    own.sameMapping = false;
    own.filterMap = {false, {{0}, {1}}};
    own.tableMap = {false, {{0}, {1}}};
    own.filters = {{Taps(128, 120)}, {Taps(1, 90)}};
    own.tables = {{Probabilities(64)}, {{128}}};
    cases.push_back({"own filter and table per channel, orders 128 and 1, a one-entry table", own});

    for (int method = 0; method < 3; ++method) {
        for (const uint32_t lsb : {0u, 3u, 7u}) {
            DstFrameSpec rice = base;
            rice.sameMapping = false;
            rice.filterMap = {false, {{0}, {1}}};
            rice.tableMap = {false, {{0}, {1}}};
            rice.filters = {{Taps(40, 400), method, lsb}, {Taps(5, 60), method, lsb}};
            rice.tables = {{Probabilities(33), method, lsb}, {{7, 9, 11, 120, 1}, method, lsb}};
            cases.push_back({"Rice-coded sets, method " + std::to_string(method) + ", " +
                                 std::to_string(lsb) + " low bits",
                             rice});
        }
    }

    DstFrameSpec shared = base;
    shared.channels = 5;
    shared.sameMapping = false;
    shared.filterMap = {false, {{0}, {1}, {0}, {2}, {1}}};
    shared.tableMap = {false, {{0}, {0}, {1}, {1}, {0}}};
    shared.filters = {{Taps(24, 300)}, {Taps(9, 150)}, {Taps(70, 100)}};
    shared.tables = {{Probabilities(10)}, {Probabilities(50)}};
    cases.push_back({"filters and tables shared between channels", shared});

    DstFrameSpec segmented = base;
    segmented.filterSegments = {true, 16, {{100, 50}}};
    segmented.filterMap = {true, {{0, 1, 0}}};
    segmented.filters = {{Taps(12, 200)}, {Taps(48, 80)}};
    segmented.tables = {{Probabilities(8)}, {Probabilities(30)}};
    cases.push_back({"same segmentation for filters and tables and for all channels", segmented});

    DstFrameSpec apart = base;
    apart.channels = 3;
    apart.sameSegmentation = false;
    apart.filterSegments = {false, 8, {{300}, {}, {129, 200, 100, 16}}};
    apart.tableSegments = {false, 4, {{1, 1, 5, 400, 2, 1, 7, 3}, {1000}, {}}};
    apart.sameMapping = false;
    apart.filterMap = {false, {{0, 1}, {2}, {1, 3, 0, 2, 1}}};
    apart.tableMap = {false, {{0, 1, 2, 3, 4, 0, 1, 5, 2}, {1, 5}, {4}}};
    apart.filters = {{Taps(3, 300)}, {Taps(128, 60), 2, 4}, {Taps(30, 255)}, {Taps(7, 500), 1, 5}};
    apart.tables = {{Probabilities(2)}, {Probabilities(64), 0, 2}, {{128}},
                    {Probabilities(5)}, {Probabilities(40)},       {Probabilities(17), 2, 3}};
    cases.push_back(
        {"own segmentation per channel, tables cut apart from filters, all lengths a channel may state",
         apart});

    DstFrameSpec sameMapAcross = base;
    sameMapAcross.channels = 4;
    sameMapAcross.sameSegmentation = false;
    sameMapAcross.tableSegments = {true, 2, {{10, 10}}};
    sameMapAcross.sameMapping = false;
    sameMapAcross.tableMap = {true, {{0, 1, 1}}};
    sameMapAcross.tables = {{Probabilities(12)}, {Probabilities(3)}};
    cases.push_back({"one table mapping for all channels over their own segments", sameMapAcross});

    DstFrameSpec half = own;
    half.halfProbability = {true, false};
    cases.push_back({"first bits of a channel at probability one half", half});

    DstFrameSpec dsd128 = base;
    dsd128.channels = 6;
    dsd128.frameBytes = 9408;
    cases.push_back({"DSD128, 6 channels", dsd128});
    return cases;
}

TEST(DstFrameDecoderTest, EachSyntaxPathDecodesToTheDsdItCodes)
{
    for (const Case& c : Cases()) {
        const auto dsd = test::PredictableDsd(c.spec, 3);
        const auto frame = test::WriteDstFrame(c.spec, dsd);
        ASSERT_LT(frame.size(), dsd.size()) << c.name;
        CDstFrameDecoder decoder;
        ASSERT_TRUE(decoder.Configure(c.spec.channels, c.spec.frameBytes)) << c.name;
        std::vector<uint8_t> out(decoder.DecodedBytes(), 0x55);
        ASSERT_EQ(decoder.Decode(frame, out), DstResult::kOk) << c.name;
        EXPECT_TRUE(out == dsd) << c.name;
        // A plain frame between coded ones, and the coded one again: nothing carries over.
        const auto other = test::PredictableDsd(c.spec, 4);
        ASSERT_EQ(decoder.Decode(test::WritePlainDstFrame(other), out), DstResult::kOk) << c.name;
        EXPECT_TRUE(out == other) << c.name;
        ASSERT_EQ(decoder.Decode(frame, out), DstResult::kOk) << c.name;
        EXPECT_TRUE(out == dsd) << c.name;
    }
}

TEST(DstFrameDecoderTest, FramesThatBreakTheSyntaxAreRefused)
{
    DstFrameSpec spec;
    spec.filters = {{Taps(16, 200)}};
    spec.tables = {{Probabilities(20)}};
    const auto dsd = test::PredictableDsd(spec, 1);
    const auto good = test::WriteDstFrame(spec, dsd);
    CDstFrameDecoder decoder;
    ASSERT_TRUE(decoder.Configure(2, 4704));
    std::vector<uint8_t> out(decoder.DecodedBytes());

    auto refused = [&](const std::string& name, std::vector<uint8_t> frame) {
        EXPECT_EQ(decoder.Decode(frame, out), DstResult::kBadFrame) << name;
    };
    refused("empty", {});
    refused("header cut short", {good.begin(), good.begin() + 20});
    auto stuffed = test::WritePlainDstFrame(dsd);
    stuffed[0] = 0x01;
    refused("plain frame with stuffing bits set", stuffed);
    refused("plain frame shorter than a frame of DSD", {stuffed.begin(), stuffed.end() - 1});
    std::vector<uint8_t> longer(out.size() + 2, 0xFF);
    refused("coded frame longer than the plain one", longer);

    DstFrameSpec shortSegment = spec;
    shortSegment.filterSegments = {true, 1, {{100}}};
    shortSegment.filterMap = {true, {{0, 0}}};
    refused("filter segment under 1024 bits", test::WriteDstFrame(shortSegment, dsd));
    DstFrameSpec tooMany = spec;
    tooMany.filterSegments = {true, 128, {{1, 1, 1, 1, 1}}};
    tooMany.filterMap = {true, {{0, 0, 0, 0, 0, 0}}};
    refused("five filter segment lengths", test::WriteDstFrame(tooMany, dsd));
    DstFrameSpec skipped = spec;
    skipped.sameMapping = false;
    skipped.filterMap = {false, {{0}, {2}}};
    skipped.filters = {{Taps(4, 10)}, {Taps(4, 10)}, {Taps(4, 10)}};
    refused("mapping skips a filter", test::WriteDstFrame(skipped, dsd));
    DstFrameSpec outOfRange = spec;
    outOfRange.tables = {{{10, 10, 127, 128, 129}, 0, 2}};
    refused("Rice-coded probability above 128", test::WriteDstFrame(outOfRange, dsd));
    DstFrameSpec coarse = spec;
    coarse.filters = {{{5, 6}, 1, 0}};
    refused("Rice method needing more values than the filter has", test::WriteDstFrame(coarse, dsd));

    EXPECT_FALSE(decoder.Configure(0, 4704));
    EXPECT_FALSE(decoder.Configure(33, 4704));
    EXPECT_FALSE(decoder.Configure(2, 100));
    EXPECT_EQ(decoder.Decode(good, out), DstResult::kNotConfigured);
}

TEST(DstFrameDecoderTest, CorruptCodedDataDecodesWithinBoundsToOtherBits)
{
    DstFrameSpec spec;
    spec.filters = {{Taps(16, 200)}};
    spec.tables = {{Probabilities(20)}};
    const auto dsd = test::PredictableDsd(spec, 1);
    auto frame = test::WriteDstFrame(spec, dsd);
    frame[frame.size() / 2] ^= 0x10;
    frame.resize(frame.size() - 50);
    CDstFrameDecoder decoder;
    ASSERT_TRUE(decoder.Configure(2, 4704));
    std::vector<uint8_t> out(decoder.DecodedBytes());
    ASSERT_EQ(decoder.Decode(frame, out), DstResult::kOk);
    EXPECT_FALSE(out == dsd);
}

TEST(DstFrameDecoderTest, FrameCrcFormsGiveTheirCatalogueCheckValues)
{
    const std::vector<uint8_t> nine{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(dst::DstCrc(nine, dst::DstCrcForm::kMpeg), 0x0376E6E7u);
    EXPECT_EQ(dst::DstCrc(nine, dst::DstCrcForm::kBzip2), 0xFC891918u);
    EXPECT_EQ(dst::DstCrc(nine, dst::DstCrcForm::kIeee), 0xCBF43926u);
    EXPECT_EQ(dst::DstCrc(nine, dst::DstCrcForm::kZeroPreset), ~0x765E7680u);
    std::vector<uint8_t> bytes(9408);
    for (size_t k = 0; k < bytes.size(); ++k) {
        bytes[k] = static_cast<uint8_t>(k * 131 + k / 7);
    }
    EXPECT_EQ(dst::DstCrc(bytes, dst::DstCrcForm::kMpeg), test::MpegCrc32(bytes));
    EXPECT_EQ(dst::DstCrc(bytes, dst::DstCrcForm::kIeee), test::IeeeCrc32(bytes));
}

} // namespace
} // namespace sonavel
