// sonavel-cli renders DST files through the file writer as it renders the uncompressed files they
// were made from, natively and in DoP, two tracks joined without a gap.
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace sonavel {
namespace {

const std::filesystem::path kFixtures = SONAVEL_DST_FIXTURES;

std::vector<char> Contents(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(DstRenderTest, RendersTheSameStreamAsTheUncompressedFiles)
{
#ifdef SONAVEL_SANITIZED_BUILD
    GTEST_SKIP() << "rendering DST in real time needs the uninstrumented program";
#endif
    test::TempDir dir;
    const std::vector<std::string> environment{"XDG_CONFIG_HOME=" + (dir.Path() / "config").string()};
    for (const std::string mode : {"native", "dop"}) {
        std::vector<std::vector<char>> written;
        for (const std::string kind : {"plain", "dst"}) {
            const auto out = dir.Path() / (mode + "-" + kind + ".wav");
            const auto file = (kFixtures / ("2ch64." + kind + ".dff")).string();
            // DST decoding needs a small share of a core at real time, even with both cores busy.
            const std::string speed = kind == "dst" ? "1" : "20";
            const auto result = test::RunProgram(
                "sonavel-cli", {"render", "--out", out.string(), "--speed", speed, "--dsd", mode, file, file},
                environment);
            ASSERT_EQ(result.status, 0) << result.err;
            EXPECT_NE(result.out.find("tracks: 2, underruns: 0"), std::string::npos) << result.out;
            written.push_back(Contents(out));
        }
        // The silence around the tracks varies from run to run; the middle half of the uncompressed
        // files' stream, across the join, must lie in the DST files' stream as it is.
        const auto& plain = written[0];
        ASSERT_GT(plain.size(), 2u * 705600) << mode;
        const auto from = plain.begin() + static_cast<std::ptrdiff_t>(plain.size() / 4);
        const auto to = plain.end() - static_cast<std::ptrdiff_t>(plain.size() / 4);
        EXPECT_NE(
            std::search(written[1].begin(), written[1].end(), std::boyer_moore_horspool_searcher(from, to)),
            written[1].end())
            << mode;
    }
}

} // namespace
} // namespace sonavel
