// A second, independent decoder: Debian's ffmpeg turns DST into PCM through its DSD-to-PCM filter.
// What ours decodes, stored as uncompressed DSDIFF, must give ffmpeg the same PCM as the DST file.
// Only files whose frames are all coded and unsegmented: ffmpeg 5.1 reads no other.
#include "tests/plugins/HostedPlugins.h"
#include "tests/support/DffBuilder.h"
#include "tests/support/DstFrameWriter.h"
#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace sonavel {
namespace {

const std::filesystem::path kFixtures = SONAVEL_DST_FIXTURES;
constexpr uint32_t kRate = 2822400;

// The PCM goes to `dir`, never beside the file: the fixtures lie in the source tree.
std::vector<char> FfmpegPcm(const std::filesystem::path& file, const std::filesystem::path& dir)
{
    const auto pcm = (dir / (file.filename().string() + ".f32")).string();
    if (!test::Shell("ffmpeg -v error -y -i '" + file.string() + "' -f f32le '" + pcm + "'")) {
        return {};
    }
    std::ifstream in(pcm, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The DSD our plug-in decodes from `file`, interleaved by byte again from its native words.
std::vector<uint8_t> DecodedDsd(test::HostedPlugins& hosted, const std::filesystem::path& file,
                                uint16_t channels)
{
    int32_t result = PPI_FAIL;
    auto plugin = hosted.Open(file, &result);
    uint64_t frames = 0;
    if (result != PPI_OK || plugin->SetOutputMode(PPI_MODE_NATIVE_DSD) != PPI_OK ||
        plugin->GetTotalFrames(&frames) != PPI_OK) {
        return {};
    }
    const auto words = test::ReadRange(*plugin, 0, frames - 1);
    std::vector<uint8_t> dsd(words.size());
    for (size_t f = 0; f < frames; ++f) {
        for (uint16_t c = 0; c < channels; ++c) {
            for (size_t j = 0; j < 4; ++j) {
                dsd[(4 * f + j) * channels + c] = words[(f * channels + c) * 4 + j];
            }
        }
    }
    return dsd;
}

TEST(DstFfmpegTest, OurDecodeGivesFfmpegThePcmOfTheDstFile)
{
    test::TempDir dir;
    test::HostedPlugins hosted;
    std::vector<std::pair<std::filesystem::path, uint16_t>> files{{kFixtures / "2ch64.dst.dff", 2},
                                                                  {kFixtures / "6ch64.dst.dff", 6}};
    // Frames of our writer with what the fixtures lack and ffmpeg reads: Rice-coded filters and
    // tables of every method, filters and tables shared by channels, probability one half.
    test::DstFile written;
    written.rate = kRate;
    written.channels = 3;
    for (int method = 0; method < 3; ++method) {
        test::DstFrameSpec spec;
        spec.channels = 3;
        spec.sameMapping = false;
        spec.filterMap = {false, {{0}, {1}, {0}}};
        spec.tableMap = {false, {{0}, {0}, {1}}};
        spec.halfProbability = {method == 1, true, false};
        spec.filters = {{{90, -40, 31, 7, -3, 60, 2, 1, -5}, method, 3},
                        {{-120, 50, 20, -9, 4}, 2 - method, 2}};
        spec.tables = {{{3, 5, 9, 14, 30, 44, 60, 71}, method, 2},
                       {{10, 20, 40, 80, 120}, (method + 1) % 3, 1}};
        written.frames.push_back(
            test::WriteDstFrame(spec, test::PredictableDsd(spec, static_cast<uint32_t>(method))));
    }
    files.emplace_back(dir.Write("written.dst.dff", test::BuildDstDff(written)), 3);

    for (const auto& [file, channels] : files) {
        const auto dsd = DecodedDsd(hosted, file, channels);
        ASSERT_FALSE(dsd.empty()) << file;
        const auto plain = dir.Write(file.stem().string() + ".decoded.dff",
                                     test::DffBuilder().Properties(kRate, channels).Sound(dsd).Build());
        const auto expected = FfmpegPcm(file, dir.Path());
        ASSERT_FALSE(expected.empty()) << file;
        EXPECT_TRUE(FfmpegPcm(plain, dir.Path()) == expected) << file;
    }
}

} // namespace
} // namespace sonavel
