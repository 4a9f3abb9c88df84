#include "tests/plugins/HostedPlugins.h"
#include "tests/plugins/HostileFiles.h"
#include "tests/plugins/PcmDelivery.h"
#include "tests/plugins/RenderedPlayback.h"
#include "tests/plugins/ToneSamples.h"
#include "tests/support/DffBuilder.h"
#include "tests/support/DsfBuilder.h"
#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaveBuilder.h"
#include "tests/support/WrittenStream.h"

#include "text/MusicResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <string>

namespace sonavel {
namespace {

using test::PcmLayout;
using test::Quoted;
using test::Shell;

struct WavPackCase {
    PcmLayout layout;
    bool isFloat;
    // Options of the wavpack program: modes of lossless coding, or hybrid with its correction file.
    std::string options;
};

std::string Describe(const WavPackCase& c)
{
    std::string mode = c.options.empty() ? "plain" : c.options;
    std::replace_if(
        mode.begin(), mode.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
    return test::Describe(c.layout) + (c.isFloat ? "_float_" : "_") + mode;
}

class PluginWavPackTest : public ::testing::Test {
protected:
    std::filesystem::path Compress(const std::filesystem::path& source, const std::string& name,
                                   const std::string& options = "")
    {
        const auto wv = dir_.Path() / (name + ".wv");
        EXPECT_TRUE(Shell("wavpack -q -y " + options + " " + Quoted(source) + " -o " + Quoted(wv)));
        return wv;
    }

    std::filesystem::path Wave(const std::string& name, const WavPackCase& c,
                               const std::vector<uint8_t>& samples)
    {
        const PcmLayout& l = c.layout;
        return dir_.Write(
            name + ".wav",
            test::WaveBuilder().Format(c.isFloat ? 3 : 1, l.channels, l.rate, l.bits).Data(samples).Build());
    }

    test::TempDir dir_;
    test::HostedPlugins hosted_;
};

class PluginWavPackLayoutTest : public PluginWavPackTest,
                                public ::testing::WithParamInterface<WavPackCase> {};

TEST_P(PluginWavPackLayoutTest, DecodesBitPerfectThroughThePlugInAndTheFileWriterAndSeeksExactly)
{
    const WavPackCase c = GetParam();
    const PcmLayout& l = c.layout;
    constexpr uint32_t kFrames = 3 * 44100 / 2 + 777;
    const auto samples =
        c.isFloat ? test::FloatToneSamples(l.channels, kFrames) : test::ToneSamples(l, kFrames);
    const auto wave = Wave(Describe(c), c, samples);
    const auto file = Compress(wave, Describe(c), c.options);
    test::ExpectDeliversExactly(hosted_, file, u"WV", l, c.isFloat ? 3 : 1, samples);

    const std::vector<std::string> options{"--channels", std::to_string(l.channels)};
    const auto rendered = test::Render(dir_, Describe(c), {file}, options);
    ASSERT_EQ(rendered.result.status, 0) << rendered.result.err;
    auto expected = test::ExpectedWords(samples, static_cast<uint16_t>(8 * test::SampleBytes(l)));
    if (l.bits == 8) {
        // 8-bit samples are unsigned.
        std::transform(expected.begin(), expected.end(), expected.begin(), [](int32_t w) {
            return static_cast<int32_t>(static_cast<uint32_t>(w) ^ 0x80000000u);
        });
    }
    if (c.isFloat) {
        // The output scales float samples to its integer words: as it does those of the WAVE source.
        const auto source = test::Render(dir_, Describe(c) + "-source", {wave}, options);
        expected = test::PlayedWords(test::ReadWrittenStream(source.output), samples.size() / 4);
    }
    const auto played = test::PlayedWords(test::ReadWrittenStream(rendered.output), expected.size());
    ASSERT_EQ(played.size(), expected.size());
    const auto mismatch = std::mismatch(played.begin(), played.end(), expected.begin());
    EXPECT_TRUE(mismatch.first == played.end())
        << "first difference at word " << (mismatch.first - played.begin()) << ": " << *mismatch.first
        << " for " << *mismatch.second;
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PluginWavPackLayoutTest,
    ::testing::Values(WavPackCase{{8, 1, 44100}, false, ""}, WavPackCase{{16, 2, 44100}, false, ""},
                      WavPackCase{{20, 2, 96000}, false, "-hh"}, WavPackCase{{24, 6, 96000}, false, "-x3"},
                      WavPackCase{{32, 2, 192000}, false, ""}, WavPackCase{{24, 2, 384000}, false, "-f"},
                      WavPackCase{{16, 8, 48000}, false, ""}, WavPackCase{{32, 2, 96000}, true, ""},
                      WavPackCase{{24, 2, 96000}, false, "-b3 -c"},
                      WavPackCase{{32, 2, 48000}, true, "-b4 -c"}),
    [](const auto& info) { return Describe(info.param); });

TEST_F(PluginWavPackTest, HybridWithoutItsCorrectionFilePlaysTheLossyPart)
{
    const WavPackCase c{{16, 2, 44100}, false, ""};
    const auto samples = test::ToneSamples(c.layout, 20000);
    const auto wave = Wave("hybrid", c, samples);
    const auto lossy = dir_.Path() / "alone.wv";
    ASSERT_TRUE(Shell("wavpack -q -y -b2.5 " + Quoted(wave) + " -o " + Quoted(lossy)));
    const auto got = hosted_.ReadThroughSource(lossy);
    ASSERT_EQ(got.result, kResultOk);
    EXPECT_EQ(got.bytes.size(), samples.size());
    EXPECT_FALSE(got.bytes == samples);
}

TEST_F(PluginWavPackTest, AnAlbumOfThreeTracksPlaysWithoutAGap)
{
    const WavPackCase c{{24, 2, 48000}, false, ""};
    const auto samples = test::ToneSamples(c.layout, 3 * 48000);
    const auto album = Wave("album", c, samples);
    test::ExpectAlbumPlaysWithoutAGap(dir_, album, samples, [this](const std::filesystem::path& part) {
        return Compress(part, part.stem().string());
    });
}

TEST_F(PluginWavPackTest, Apev2TagsGiveTitleAndArtist)
{
    const WavPackCase c{{16, 2, 44100}, false, ""};
    const auto wave = Wave("tagged", c, test::ToneSamples(c.layout, 5000));
    const auto file = Compress(wave, "tagged", "-w 'Title=Größe ♫' -w 'Artist=Ærø'");
    const auto got = hosted_.ReadThroughSource(file);
    ASSERT_EQ(got.result, kResultOk);
    EXPECT_EQ(got.info.title, u"Größe ♫");
    EXPECT_EQ(got.info.artist, u"Ærø");
}

// Distinct bytes for every channel and position, none the idle pattern, interleaved as DSDIFF does.
std::vector<uint8_t> DsdSound(uint16_t channels, size_t bytesPerChannel)
{
    std::vector<uint8_t> out;
    for (size_t k = 0; k < bytesPerChannel; ++k) {
        for (uint16_t c = 0; c < channels; ++c) {
            const auto byte = static_cast<uint8_t>((k * 7 + c * 61 + k / 251) ^ (k >> 8));
            out.push_back(byte == 0x96 ? 0x69 : byte);
        }
    }
    return out;
}

TEST_F(PluginWavPackTest, DsdComesOutAsTheWordsOfItsDsdiffSourceInBothLayouts)
{
    struct Case {
        uint32_t rate;
        uint16_t channels;
        size_t bytesPerChannel;
    };
    for (const Case& c : {Case{2822400, 2, 70001}, Case{5644800, 6, 30002}, Case{2822400, 1, 9999}}) {
        const std::string name = std::to_string(c.rate) + "-" + std::to_string(c.channels);
        SCOPED_TRACE(name);
        const auto sound = DsdSound(c.channels, c.bytesPerChannel);
        const auto dff =
            dir_.Write(name + ".dff", test::DffBuilder().Properties(c.rate, c.channels).Sound(sound).Build());
        const auto wv = Compress(dff, name, "-w 'Title=DSD title'");
        int32_t result = PPI_FAIL;
        auto source = hosted_.Open(dff, &result);
        ASSERT_EQ(result, PPI_OK);
        auto packed = hosted_.Open(wv, &result);
        ASSERT_EQ(result, PPI_OK);
        int32_t dsd = 0;
        EXPECT_EQ(packed->IsDsd(&dsd), PPI_OK);
        EXPECT_EQ(dsd, 1);
        for (const int32_t mode : {PPI_MODE_NATIVE_DSD, PPI_MODE_DSD_OVER_PCM}) {
            ASSERT_EQ(source->SetOutputMode(mode), PPI_OK);
            ASSERT_EQ(packed->SetOutputMode(mode), PPI_OK);
            PpiWaveFormat a{}, b{};
            source->GetFormat(&a);
            packed->GetFormat(&b);
            EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
            uint64_t frames = 0, packedFrames = 0;
            ASSERT_EQ(source->GetTotalFrames(&frames), PPI_OK);
            ASSERT_EQ(packed->GetTotalFrames(&packedFrames), PPI_OK);
            EXPECT_EQ(frames, packedFrames);
            for (const auto& [first, last] : {std::pair<uint64_t, uint64_t>{0, frames - 1},
                                              {frames / 3, frames / 3 + 700},
                                              {5, 4000},
                                              {frames - 2, frames + 5}}) {
                const auto got = test::ReadRange(*packed, first, last);
                EXPECT_FALSE(got.empty());
                EXPECT_TRUE(got == test::ReadRange(*source, first, last))
                    << "mode " << mode << " from " << first;
            }
        }
        const auto info = hosted_.ReadThroughSource(wv);
        ASSERT_EQ(info.result, kResultOk);
        EXPECT_EQ(info.info.title, u"DSD title");
    }
}

TEST_F(PluginWavPackTest, DsdPlaysThroughTheFileWriterNativelyAndAsDopLikeItsDsdiffSource)
{
    const uint16_t channels = 2;
    const auto sound = DsdSound(channels, 2822400 / 8 / 2);
    const auto dff =
        dir_.Write("dsd.dff", test::DffBuilder().Properties(2822400, channels).Sound(sound).Build());
    const auto wv = Compress(dff, "dsd");

    const auto native = test::Render(dir_, "native-wv", {wv}, {"--dsd", "native", "--type", "33"});
    ASSERT_EQ(native.result.status, 0) << native.result.err;
    const auto nativeSource = test::Render(dir_, "native-dff", {dff}, {"--dsd", "native", "--type", "33"});
    ASSERT_EQ(nativeSource.result.status, 0) << nativeSource.result.err;
    const auto carried = test::DsdiffSound(native.output);
    const auto first = std::find_if(carried.begin(), carried.end(), [](uint8_t b) { return b != 0x96; });
    ASSERT_GE(static_cast<size_t>(carried.end() - first), sound.size());
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), first));
    const auto fromSource = test::DsdiffSound(nativeSource.output);
    const size_t compared = static_cast<size_t>(first - carried.begin()) + sound.size();
    ASSERT_GE(fromSource.size(), compared);
    EXPECT_TRUE(std::equal(carried.begin(), carried.begin() + static_cast<std::ptrdiff_t>(compared),
                           fromSource.begin()));

    // DoP words never are zero: the streams are the same from their first word on.
    const auto dop = test::Render(dir_, "dop-wv", {wv}, {"--dsd", "dop"});
    const auto dopSource = test::Render(dir_, "dop-dff", {dff}, {"--dsd", "dop"});
    ASSERT_EQ(dop.result.status, 0) << dop.result.err;
    ASSERT_EQ(dopSource.result.status, 0) << dopSource.result.err;
    const auto words = test::ReadWrittenStream(dopSource.output);
    EXPECT_EQ(words.rate, 2822400u / 16);
    const size_t count = (2822400 / 16 / 10 + sound.size() / channels / 2) * channels;
    const auto want = test::PlayedWords(words, count);
    ASSERT_EQ(want.size(), count);
    EXPECT_EQ(test::PlayedWords(test::ReadWrittenStream(dop.output), count), want);
}

// Two halves of one recording, each a whole number of 1/75 s frames, in two different containers:
// the second joins the first in one stream, natively and as DoP, and every byte of both reaches
// the device once, in order, as when the recording plays from one file.
TEST_F(PluginWavPackTest, DsdJoinsDsfAndDsdiffNeighboursWithoutLosingAByte)
{
    const uint16_t channels = 2;
    constexpr size_t kFrameBytes = 2822400 / 8 / 75;
    const auto sound = DsdSound(channels, 45 * kFrameBytes);
    const auto cut = static_cast<std::ptrdiff_t>(20 * kFrameBytes * channels);
    const std::vector<std::vector<uint8_t>> halves{{sound.begin(), sound.begin() + cut},
                                                   {sound.begin() + cut, sound.end()}};
    using Maker = std::function<std::filesystem::path(const std::string&, const std::vector<uint8_t>&)>;
    const Maker dff = [&](const std::string& name, const std::vector<uint8_t>& part) {
        return dir_.Write(name + ".dff", test::DffBuilder().Properties(2822400, channels).Sound(part).Build());
    };
    const Maker dsf = [&](const std::string& name, const std::vector<uint8_t>& part) {
        std::vector<std::vector<uint8_t>> perChannel(channels);
        for (size_t k = 0; k < part.size(); ++k) {
            perChannel[k % channels].push_back(part[k]);
        }
        // 8 bits per sample: the file holds the bytes in the order they are played.
        return dir_.Write(name + ".dsf", test::DsfBuilder({channels, channels, 2822400, 8}, perChannel).Build());
    };
    const Maker wv = [&](const std::string& name, const std::vector<uint8_t>& part) {
        return Compress(dff(name + "-source", part), name);
    };
    const auto whole = dff("whole", sound);
    const auto dopReference = test::Render(dir_, "dop-whole", {whole}, {"--dsd", "dop"});
    ASSERT_EQ(dopReference.result.status, 0) << dopReference.result.err;
    // The 0.1 s of DoP silence before the stream, then the recording.
    const size_t dopCount = (2822400 / 16 / 10 + sound.size() / channels / 2) * channels;
    const auto dopWords = test::PlayedWords(test::ReadWrittenStream(dopReference.output), dopCount);
    ASSERT_EQ(dopWords.size(), dopCount);

    struct Pair {
        std::string name;
        const Maker* first;
        const Maker* second;
    };
    for (const Pair& pair : {Pair{"dsf-wv", &dsf, &wv}, Pair{"dff-wv", &dff, &wv}, Pair{"wv-dsf", &wv, &dsf},
                             Pair{"wv-dff", &wv, &dff}}) {
        SCOPED_TRACE(pair.name);
        const std::vector<std::filesystem::path> files{(*pair.first)(pair.name + "-1", halves[0]),
                                                       (*pair.second)(pair.name + "-2", halves[1])};
        const auto native = test::Render(dir_, pair.name + "-native", files, {"--dsd", "native", "--type", "33"});
        ASSERT_EQ(native.result.status, 0) << native.result.err;
        EXPECT_FALSE(native.restarted);
        const auto carried = test::DsdiffSound(native.output);
        const auto start = std::find_if(carried.begin(), carried.end(), [](uint8_t b) { return b != 0x96; });
        ASSERT_GE(static_cast<size_t>(carried.end() - start), sound.size());
        EXPECT_TRUE(std::equal(sound.begin(), sound.end(), start));

        const auto dop = test::Render(dir_, pair.name + "-dop", files, {"--dsd", "dop"});
        ASSERT_EQ(dop.result.status, 0) << dop.result.err;
        EXPECT_FALSE(dop.restarted);
        EXPECT_EQ(test::PlayedWords(test::ReadWrittenStream(dop.output), dopCount), dopWords);
    }
}

TEST_F(PluginWavPackTest, HostileFilesAreRefusedOrPlayWhatIsSound)
{
    const WavPackCase c{{16, 2, 44100}, false, ""};
    const auto samples = test::ToneSamples(c.layout, 100000);
    const auto good = test::ReadFileBytes(Compress(Wave("source", c, samples), "good"));
    const test::NamedImages refused = {
        {"empty", {}},
        {"not wavpack", std::vector<uint8_t>(4096, 0x5A)},
        {"header cut", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
    };
    test::ExpectRefused(hosted_, dir_, "wv", refused);
    // A file cut inside the audio plays what it holds; damage in the audio does no harm.
    test::ExpectCutAndDamagedFilesPlaySafely(hosted_, dir_, "wv", good, samples, good.size() / 3);
}

} // namespace
} // namespace sonavel
