#include "tests/plugins/AlacCaf.h"
#include "tests/plugins/HostedPlugins.h"
#include "tests/plugins/HostileFiles.h"
#include "tests/plugins/PcmDelivery.h"
#include "tests/plugins/RenderedPlayback.h"
#include "tests/plugins/ToneSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaveBuilder.h"
#include "tests/support/WrittenStream.h"

#include "text/MusicResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace sonavel {
namespace {

using test::PcmLayout;
using test::Quoted;
using test::Shell;

struct AlacCase {
    PcmLayout layout;
    // Debian's encoder writes 16 and 24 bits; other depths are stored uncompressed by the test.
    bool stored;
};

class PluginM4aTest : public ::testing::Test {
protected:
    std::filesystem::path Wave(const std::string& name, const PcmLayout& c,
                               const std::vector<uint8_t>& samples)
    {
        return dir_.Write(name + ".wav",
                          test::WaveBuilder().Format(1, c.channels, c.rate, c.bits).Data(samples).Build());
    }

    std::filesystem::path Encode(const std::filesystem::path& wave, const std::string& name,
                                 const std::string& codec, const std::string& options = "")
    {
        const auto m4a = dir_.Path() / (name + ".m4a");
        EXPECT_TRUE(Shell("ffmpeg -nostdin -v error -y -i " + Quoted(wave) + " -c:a " + codec + " " +
                          options + " " + Quoted(m4a)));
        return m4a;
    }

    std::filesystem::path EncodeAlac(const std::string& name, const AlacCase& c,
                                     const std::vector<uint8_t>& samples)
    {
        if (!c.stored) {
            // Eight channels are 7.1 (wide) to ALAC; named so, they are taken one for one, not remixed.
            return Encode(Wave(name, c.layout, samples), name, "alac",
                          c.layout.channels == 8 ? "-af 'channelmap=channel_layout=7.1(wide)'" : "");
        }
        const auto caf = dir_.Write(name + ".caf", test::UncompressedAlacCaf(c.layout, samples));
        const auto m4a = dir_.Path() / (name + ".m4a");
        EXPECT_TRUE(Shell("ffmpeg -nostdin -v error -y -i " + Quoted(caf) + " -c copy " + Quoted(m4a)));
        return m4a;
    }

    // ffmpeg's own decode of a file as 32-bit float samples.
    std::vector<uint8_t> FfmpegFloat(const std::filesystem::path& file)
    {
        const auto raw = dir_.Path() / (file.stem().string() + ".f32");
        EXPECT_TRUE(Shell("ffmpeg -nostdin -v error -y -i " + Quoted(file) + " -f f32le " + Quoted(raw)));
        return test::ReadFileBytes(raw);
    }

    test::TempDir dir_;
    test::HostedPlugins hosted_;
};

class PluginAlacLayoutTest : public PluginM4aTest, public ::testing::WithParamInterface<AlacCase> {};

TEST_P(PluginAlacLayoutTest, DecodesBitPerfectThroughThePlugInAndTheFileWriterAndSeeksExactly)
{
    const AlacCase c = GetParam();
    const PcmLayout& l = c.layout;
    const uint32_t frames = c.stored ? 4 * 4096 : 3 * 4096 + 1234;
    const auto samples = test::ToneSamples(l, frames);
    const auto file = EncodeAlac(Describe(l), c, samples);
    // The display lights its lossless label for the format text "M4A".
    test::ExpectDeliversExactly(hosted_, file, u"M4A", l, 1, samples);

    const auto rendered = test::Render(dir_, Describe(l), {file}, {"--channels", std::to_string(l.channels)});
    ASSERT_EQ(rendered.result.status, 0) << rendered.result.err;
    const auto expected = test::ExpectedWords(samples, static_cast<uint16_t>(8 * test::SampleBytes(l)));
    EXPECT_EQ(test::PlayedWords(test::ReadWrittenStream(rendered.output), expected.size()), expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PluginAlacLayoutTest,
                         ::testing::Values(AlacCase{{16, 2, 44100}, false}, AlacCase{{16, 1, 48000}, false},
                                           AlacCase{{24, 2, 384000}, false}, AlacCase{{24, 8, 96000}, false},
                                           AlacCase{{20, 2, 96000}, true}, AlacCase{{32, 2, 192000}, true},
                                           AlacCase{{32, 1, 384000}, true}),
                         [](const auto& info) { return Describe(info.param.layout); });

TEST_F(PluginM4aTest, AnAlbumOfThreeTracksPlaysWithoutAGap)
{
    const PcmLayout l{24, 2, 48000};
    const auto samples = test::ToneSamples(l, 3 * 48000);
    const auto album = Wave("album", l, samples);
    test::ExpectAlbumPlaysWithoutAGap(dir_, album, samples, [this](const std::filesystem::path& part) {
        return Encode(part, part.stem().string(), "alac");
    });
}

TEST_F(PluginM4aTest, AacIsTrimmedSampleExactlyAsFfmpegDecodesItAndAnAlbumKeepsEveryTrackLength)
{
    const PcmLayout l{16, 2, 44100};
    const auto samples = test::ToneSamples(l, 100000);
    const auto album = Wave("aac-album", l, samples);
    // Track lengths that are no multiple of the codec's 1024-sample frames.
    const uint32_t lengths[] = {30001, 44100, 25899};
    uint32_t start = 0;
    for (const uint32_t length : lengths) {
        SCOPED_TRACE("track at " + std::to_string(start));
        const auto part = dir_.Path() / ("aac" + std::to_string(start) + ".wav");
        ASSERT_TRUE(Shell("sox " + Quoted(album) + " " + Quoted(part) + " trim " + std::to_string(start) +
                          "s " + std::to_string(length) + "s"));
        start += length;
        const auto file = Encode(part, part.stem().string(), "aac", "-b:a 160k");
        // ffmpeg cuts the encoder delay but leaves the padding: the track is its first frames.
        auto expected = FfmpegFloat(file);
        ASSERT_GE(expected.size(), size_t{length} * 8);
        expected.resize(size_t{length} * 8);

        const auto whole = hosted_.ReadThroughSource(file);
        ASSERT_EQ(whole.result, kResultOk);
        EXPECT_EQ(whole.info.formatName, u"AAC");
        EXPECT_EQ(whole.info.format.wFormatTag, 3);
        EXPECT_EQ(whole.info.format.wBitsPerSample, 32);
        EXPECT_EQ(whole.info.dataBytes, uint64_t{length} * 8);
        EXPECT_TRUE(whole.bytes == expected);
    }
}

TEST_F(PluginM4aTest, AacWithoutAnEditListIsTrimmedByItsItunesGaplessText)
{
    const PcmLayout l{16, 2, 44100};
    const uint32_t length = 30001;
    const auto wave = Wave("itunes", l, test::ToneSamples(l, length));
    // Delay 0x400, padding, and the length 0x7531 = 30001 samples.
    const auto file =
        Encode(wave, "itunes", "aac",
               "-use_editlist 0 -movflags use_metadata_tags -metadata 'iTunSMPB= 00000000 00000400 000002FF "
               "0000000000007531 00000000 00000000'");
    // Without an edit list ffmpeg decodes the delay too.
    const auto decoded = FfmpegFloat(file);
    ASSERT_GE(decoded.size(), size_t{1024 + length} * 8);
    const std::vector<uint8_t> expected(decoded.begin() + 1024 * 8, decoded.begin() + (1024 + length) * 8);
    const auto whole = hosted_.ReadThroughSource(file);
    ASSERT_EQ(whole.result, kResultOk);
    EXPECT_EQ(whole.info.dataBytes, uint64_t{length} * 8);
    EXPECT_TRUE(whole.bytes == expected);
}

TEST_F(PluginM4aTest, AacSeeksToTheExactSample)
{
    const PcmLayout l{16, 2, 48000};
    const uint32_t length = 40000;
    const auto wave = Wave("seek", l, test::ToneSamples(l, length));
    // Without noise substitution, whose noise follows the decoder's whole history, a frame decodes
    // the same after a seek as in a continuous decode.
    const auto file = Encode(wave, "seek", "aac", "-aac_pns 0");
    const auto expected = FfmpegFloat(file);
    ASSERT_GE(expected.size(), size_t{length} * 8);
    int32_t opened = PPI_FAIL;
    auto plugin = hosted_.Open(file, &opened);
    ASSERT_EQ(opened, PPI_OK);
    for (const uint64_t first : {uint64_t{12345}, uint64_t{0}, uint64_t{1023}, uint64_t{1500}, uint64_t{3001},
                                 uint64_t{length - 100}}) {
        const uint64_t last = std::min<uint64_t>(first + 3000, length - 1);
        const auto got = test::ReadRange(*plugin, first, last);
        const std::vector<uint8_t> want(expected.begin() + first * 8, expected.begin() + (last + 1) * 8);
        EXPECT_TRUE(got == want) << "from frame " << first;
    }
}

TEST_F(PluginM4aTest, TagsGiveTitleAndArtist)
{
    const PcmLayout l{16, 2, 44100};
    const auto wave = Wave("tagged", l, test::ToneSamples(l, 5000));
    const auto file = Encode(wave, "tagged", "alac", "-metadata 'title=Größe ♫' -metadata 'artist=Ærø'");
    const auto got = hosted_.ReadThroughSource(file);
    ASSERT_EQ(got.result, kResultOk);
    EXPECT_EQ(got.info.title, u"Größe ♫");
    EXPECT_EQ(got.info.artist, u"Ærø");
}

TEST_F(PluginM4aTest, HostileFilesAreRefusedOrPlayWhatIsSound)
{
    const PcmLayout l{16, 2, 44100};
    const auto samples = test::ToneSamples(l, 40000);
    const auto wave = Wave("source", l, samples);
    // The sample tables first, as a file made for streaming has them: a cut file keeps them.
    const auto good = test::ReadFileBytes(Encode(wave, "good", "alac", "-movflags +faststart"));
    const auto tail = test::ReadFileBytes(Encode(wave, "tail", "alac"));
    const test::NamedImages refused = {
        {"empty", {}},
        {"not mp4", std::vector<uint8_t>(4096, 0x5A)},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
        {"sample tables cut off",
         std::vector<uint8_t>(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(tail.size() - 300))},
    };
    test::ExpectRefused(hosted_, dir_, "m4a", refused);
    // A file cut inside the audio plays what it holds; damage in the audio does no harm.
    test::ExpectCutAndDamagedFilesPlaySafely(hosted_, dir_, "m4a", good, samples, good.size() / 2);
}

} // namespace
} // namespace sonavel
