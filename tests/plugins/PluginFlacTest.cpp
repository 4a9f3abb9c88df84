#include "tests/plugins/HostedPlugins.h"
#include "tests/plugins/HostileFiles.h"
#include "tests/plugins/PcmDelivery.h"
#include "tests/plugins/ToneSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaveBuilder.h"

#include "text/MusicResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace sonavel {
namespace {

using test::Shell;

using FlacCase = test::PcmLayout;
using test::Describe;

class PluginFlacTest : public ::testing::Test {
protected:
    std::filesystem::path Encode(const std::string& name, const FlacCase& c, const std::vector<uint8_t>& samples,
                                 const std::string& options = "")
    {
        const auto wave = dir_.Write(name + ".wav", test::WaveBuilder().Format(1, c.channels, c.rate, c.bits).Data(samples).Build());
        const auto flac = dir_.Path() / (name + ".flac");
        EXPECT_TRUE(Shell("flac -s -f --lax --channel-map=none " + options + " -o '" + flac.string() + "' '" + wave.string() + "'"));
        return flac;
    }

    test::TempDir dir_;
    test::HostedPlugins hosted_;
};

class PluginFlacLayoutTest : public PluginFlacTest, public ::testing::WithParamInterface<FlacCase> {};

TEST_P(PluginFlacLayoutTest, DecodesBitPerfectAndSeeksToTheExactSample)
{
    const FlacCase c = GetParam();
    constexpr uint32_t kFrames = 3 * 4096 + 1234;
    const auto samples = test::ToneSamples(c, kFrames);
    const auto file = Encode(Describe(c), c, samples);
    test::ExpectDeliversExactly(hosted_, file, u"FLAC", c, 1, samples);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PluginFlacLayoutTest,
                         ::testing::Values(FlacCase{16, 2, 44100}, FlacCase{16, 1, 48000}, FlacCase{24, 2, 384000},
                                           FlacCase{24, 6, 96000}, FlacCase{16, 8, 48000}, FlacCase{32, 2, 192000},
                                           FlacCase{24, 2, 768000}, FlacCase{8, 1, 8000}),
                         [](const auto& info) { return Describe(info.param); });

TEST_F(PluginFlacTest, VorbisCommentsGiveTitleAndArtist)
{
    const FlacCase c{16, 2, 44100};
    const auto plain = Encode("tagged", c, test::ToneSamples(c, 100), "-T 'Title=Größe ♫' -T 'ARTIST=Ærø' -T 'TITLE=second'");
    const auto tagged = hosted_.ReadThroughSource(plain);
    ASSERT_EQ(tagged.result, kResultOk);
    EXPECT_EQ(tagged.info.title, u"Größe ♫");
    EXPECT_EQ(tagged.info.artist, u"Ærø");

    // The player takes at most 510 bytes of a text: a longer one is cut at a character boundary
    // instead of making the file unplayable.
    std::string longTitle;
    for (int i = 0; i < 300; ++i) {
        longTitle += "é";
    }
    const auto cut = hosted_.ReadThroughSource(Encode("long", c, test::ToneSamples(c, 100), "-T 'TITLE=x" + longTitle + "'"));
    ASSERT_EQ(cut.result, kResultOk);
    EXPECT_EQ(cut.info.title, u"x" + std::u16string(254, u'é'));
}

TEST_F(PluginFlacTest, HostileFilesAreRefusedOrReadShortWithoutHarm)
{
    const FlacCase c{16, 2, 44100};
    const auto samples = test::ToneSamples(c, 20000);
    const auto good = test::ReadFileBytes(Encode("good", c, samples));
    auto patched = [&good](size_t at, std::vector<uint8_t> bytes) {
        auto out = good;
        std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
        return out;
    };
    // STREAMINFO's body starts at 8: block sizes, frame sizes, then rate/channels/bits/total samples.
    const test::NamedImages refused = {
        {"empty", {}},
        {"magic only", {'f', 'L', 'a', 'C'}},
        {"not flac", std::vector<uint8_t>(4096, 0x5A)},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
        {"unknown length", patched(8 + 13, {0xF0, 0, 0, 0, 0})},
        {"zero rate", patched(8 + 10, {0, 0, 0x01})},
        {"huge metadata block", patched(4, {0x00, 0xFF, 0xFF, 0xFF})},
    };
    test::ExpectRefused(hosted_, dir_, "flac", refused);
    // A file cut inside the audio plays what it holds; damage in the audio does no harm.
    test::ExpectCutAndDamagedFilesPlaySafely(hosted_, dir_, "flac", good, samples, good.size() / 3);
}

} // namespace
} // namespace sonavel
