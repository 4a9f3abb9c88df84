// DST-compressed DSDIFF files made by the reference DST encoder, each beside the uncompressed file
// it was made from: through the hosted plug-in both give the same words.
#include "tests/plugins/HostedPlugins.h"

#include "text/MusicResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

namespace sonavel {
namespace {

const std::filesystem::path kFixtures = SONAVEL_DST_FIXTURES;

class PluginDstFixturesTest : public ::testing::TestWithParam<std::string> {
protected:
    test::HostedPlugins::Instance Open(const std::string& file)
    {
        int32_t result = PPI_FAIL;
        auto plugin = hosted_.Open(kFixtures / file, &result);
        EXPECT_EQ(result, PPI_OK) << file;
        return plugin;
    }

    test::HostedPlugins hosted_;
};

TEST_P(PluginDstFixturesTest, DecodesToThePlainFilesWordsInBothLayoutsForEveryFrame75Range)
{
    auto plain = Open(GetParam() + ".plain.dff");
    auto dst = Open(GetParam() + ".dst.dff");
    ASSERT_TRUE(plain && dst);
    for (const int32_t mode : {PPI_MODE_NATIVE_DSD, PPI_MODE_DSD_OVER_PCM}) {
        ASSERT_EQ(plain->SetOutputMode(mode), PPI_OK);
        ASSERT_EQ(dst->SetOutputMode(mode), PPI_OK);
        PpiWaveFormat a{}, b{};
        ASSERT_EQ(plain->GetFormat(&a), PPI_OK);
        ASSERT_EQ(dst->GetFormat(&b), PPI_OK);
        EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
        uint64_t frames = 0, dstFrames = 0, bytes = 0, dstBytes = 0;
        ASSERT_EQ(plain->GetTotalFrames(&frames), PPI_OK);
        ASSERT_EQ(dst->GetTotalFrames(&dstFrames), PPI_OK);
        plain->GetTotalBytes(&bytes);
        dst->GetTotalBytes(&dstBytes);
        EXPECT_EQ(frames, dstFrames);
        EXPECT_EQ(bytes, dstBytes);
        const auto whole = test::ReadRange(*plain, 0, frames - 1);
        ASSERT_FALSE(whole.empty());
        EXPECT_TRUE(whole == test::ReadRange(*dst, 0, frames - 1)) << "mode " << mode;
        // Every 1/75 s of the file on its own, in an order that seeks back and forth.
        const uint64_t perFrame75 = a.nSamplesPerSec / 75;
        std::vector<uint64_t> order(frames / perFrame75);
        for (size_t k = 0; k < order.size(); ++k) {
            order[k] = k;
        }
        std::shuffle(order.begin(), order.end(), std::mt19937(7));
        for (const uint64_t k : order) {
            const uint64_t first = k * perFrame75;
            const auto got = test::ReadRange(*dst, first, first + perFrame75 - 1);
            ASSERT_EQ(got.size(), perFrame75 * a.nBlockAlign);
            EXPECT_EQ(std::memcmp(got.data(), whole.data() + first * a.nBlockAlign, got.size()), 0)
                << "mode " << mode << " frame75 " << k;
        }
    }
}

TEST_P(PluginDstFixturesTest, TheMusicSourceDeliversThePlainFilesBytes)
{
    const auto plain = hosted_.ReadThroughSource(kFixtures / (GetParam() + ".plain.dff"));
    const auto dst = hosted_.ReadThroughSource(kFixtures / (GetParam() + ".dst.dff"));
    ASSERT_EQ(plain.result, kResultOk);
    ASSERT_EQ(dst.result, kResultOk);
    EXPECT_EQ(dst.info.endFrame, plain.info.endFrame);
    EXPECT_EQ(dst.info.formatName, plain.info.formatName);
    ASSERT_FALSE(plain.bytes.empty());
    EXPECT_TRUE(dst.bytes == plain.bytes);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, PluginDstFixturesTest, ::testing::Values("2ch64", "6ch64"));

} // namespace
} // namespace sonavel
