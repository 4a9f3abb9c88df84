#include "tests/plugins/RenderedPlayback.h"

#include "tests/support/Shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace sonavel::test {

Rendering Render(const TempDir& dir, const std::string& name, const std::vector<std::filesystem::path>& files,
                 const std::vector<std::string>& options)
{
    Rendering rendering;
    rendering.output = dir.Path() / (name + ".out");
    std::vector<std::string> args{"render", "--out", rendering.output.string()};
    args.insert(args.end(), options.begin(), options.end());
    for (const auto& file : files) {
        args.push_back(file.string());
    }
    rendering.result =
        RunProgram("sonavel-cli", args, {"XDG_CONFIG_HOME=" + (dir.Path() / "config").string()});
    rendering.restarted = std::filesystem::exists(rendering.output.string() + ".2.wav");
    return rendering;
}

std::vector<int32_t> PlayedWords(const WrittenStream& stream, size_t count)
{
    const auto first =
        std::find_if(stream.words.begin(), stream.words.end(), [](int32_t w) { return w != 0; });
    const auto available = static_cast<size_t>(stream.words.end() - first);
    return std::vector<int32_t>(first, first + static_cast<std::ptrdiff_t>(std::min(count, available)));
}

void ExpectAlbumPlaysWithoutAGap(
    const TempDir& dir, const std::filesystem::path& album, const std::vector<uint8_t>& samples,
    const std::function<std::filesystem::path(const std::filesystem::path&)>& encode)
{
    std::vector<std::filesystem::path> tracks;
    for (const std::string trim : {"trim 0s 50017s", "trim 50017s 41000s", "trim 91017s"}) {
        const auto part = dir.Path() / ("part" + std::to_string(tracks.size()) + ".wav");
        ASSERT_TRUE(Shell("sox '" + album.string() + "' '" + part.string() + "' " + trim));
        tracks.push_back(encode(part));
    }
    const auto rendered = Render(dir, "album", tracks);
    ASSERT_EQ(rendered.result.status, 0) << rendered.result.err;
    EXPECT_NE(rendered.result.out.find("tracks: 3, underruns: 0"), std::string::npos) << rendered.result.out;
    EXPECT_FALSE(rendered.restarted);
    const auto expected = ExpectedWords(samples, 24);
    EXPECT_EQ(PlayedWords(ReadWrittenStream(rendered.output), expected.size()), expected);
}

std::vector<uint8_t> DsdiffSound(const std::filesystem::path& path)
{
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    const auto be64 = [&bytes](size_t at) {
        uint64_t value = 0;
        for (size_t i = 0; i < 8; ++i) {
            value = value << 8 | bytes[at + i];
        }
        return value;
    };
    // FRM8, its size and "DSD ", then chunks of an id and a 64-bit size.
    size_t at = 16;
    while (at + 12 <= bytes.size()) {
        const uint64_t size = be64(at + 4);
        const size_t body = at + 12;
        if (std::memcmp(bytes.data() + at, "DSD ", 4) == 0) {
            const size_t end = static_cast<size_t>(std::min<uint64_t>(bytes.size(), body + size));
            return std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(body),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(end));
        }
        if (size > bytes.size()) {
            break;
        }
        at = body + static_cast<size_t>(size) + static_cast<size_t>(size % 2);
    }
    return {};
}

} // namespace sonavel::test
