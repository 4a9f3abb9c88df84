// DST-compressed DSDIFF files of the test-side writer through the hosted DSDIFF plug-in: the
// chunks the reference encoder's fixtures lack (DSTC, DSTI, plain frames), texts, and faults.
#include "tests/plugins/HostedPlugins.h"
#include "tests/support/DffBuilder.h"
#include "tests/support/DstFrameWriter.h"
#include "tests/support/TempDir.h"

#include "text/MusicResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace sonavel {
namespace {

using test::DstFile;

constexpr uint16_t kChannels = 2;
constexpr uint32_t kRate = 2822400;
constexpr size_t kFrames = 6;
// Frame 2 is stored plain, as an encoder does where coding does not pay.
constexpr size_t kPlainFrame = 2;

// Frames of DSD64 stereo with their DSD, each coded with its own filters.
struct Sound {
    std::vector<std::vector<uint8_t>> frames;
    std::vector<std::vector<uint8_t>> dsd;
    std::vector<uint8_t> all;
    std::vector<uint32_t> crcs;
};

Sound MakeSound()
{
    Sound sound;
    for (size_t k = 0; k < kFrames; ++k) {
        test::DstFrameSpec spec;
        spec.channels = kChannels;
        spec.filters = {{{static_cast<int32_t>(40 + 10 * k), -30, 20, static_cast<int32_t>(k)}}};
        spec.tables = {{{3, 9, static_cast<int32_t>(20 + k), 60}}};
        const auto dsd = test::PredictableDsd(spec, static_cast<uint32_t>(k));
        sound.frames.push_back(k == kPlainFrame ? test::WritePlainDstFrame(dsd)
                                                : test::WriteDstFrame(spec, dsd));
        sound.dsd.push_back(dsd);
        sound.all.insert(sound.all.end(), dsd.begin(), dsd.end());
        sound.crcs.push_back(test::MpegCrc32(dsd));
    }
    return sound;
}

class PluginDstTest : public ::testing::Test {
protected:
    test::HostedPlugins::Instance Open(const std::string& name, const std::vector<uint8_t>& file,
                                       int32_t expected = PPI_OK)
    {
        int32_t result = PPI_FAIL;
        auto plugin = hosted_.Open(dir_.Write(name, file), &result);
        EXPECT_EQ(result, expected) << name;
        return plugin;
    }

    DstFile File() const
    {
        DstFile file;
        file.rate = kRate;
        file.channels = kChannels;
        file.frames = sound_.frames;
        return file;
    }

    // Every frame75 range of `plugin` equals the same range of `reference`, read in shuffled order.
    static void ExpectSameRanges(CPlayerPluginIF& plugin, CPlayerPluginIF& reference, const std::string& name)
    {
        for (const int32_t mode : {PPI_MODE_NATIVE_DSD, PPI_MODE_DSD_OVER_PCM}) {
            ASSERT_EQ(plugin.SetOutputMode(mode), PPI_OK);
            ASSERT_EQ(reference.SetOutputMode(mode), PPI_OK);
            uint64_t frames = 0, expected = 0;
            ASSERT_EQ(plugin.GetTotalFrames(&frames), PPI_OK);
            ASSERT_EQ(reference.GetTotalFrames(&expected), PPI_OK);
            ASSERT_EQ(frames, expected) << name;
            const uint64_t perFrame75 = frames / kFrames;
            std::vector<uint64_t> order{0, 5, 1, 4, 2, 3, 2, 0};
            for (const uint64_t k : order) {
                const uint64_t first = k * perFrame75;
                EXPECT_TRUE(test::ReadRange(plugin, first, first + perFrame75 - 1) ==
                            test::ReadRange(reference, first, first + perFrame75 - 1))
                    << name << " mode " << mode << " frame " << k;
            }
            EXPECT_TRUE(test::ReadRange(plugin, 100, frames - 1) ==
                        test::ReadRange(reference, 100, frames - 1))
                << name << " mode " << mode;
        }
    }

    Sound sound_ = MakeSound();
    test::TempDir dir_;
    test::HostedPlugins hosted_;
};

TEST_F(PluginDstTest, PlaysAsTheUncompressedFileWithOrWithoutCrcsAndIndex)
{
    const auto plainFile =
        test::DffBuilder().Properties(kRate, kChannels).Sound(sound_.all).Info("Artist A", "Title T").Build();
    auto plain = Open("plain.dff", plainFile);
    // DSTC chunks as writers make them: the MPEG CRC of the DSD, or zlib's CRC of the coded frame.
    std::vector<uint32_t> zlibCrcs;
    for (const auto& frame : sound_.frames) {
        zlibCrcs.push_back(test::IeeeCrc32(frame));
    }
    struct Case {
        std::string name;
        std::vector<uint32_t> crcs;
        DstFile::Index index;
    };
    for (const Case& c :
         {Case{"bare", {}, DstFile::Index::kNone}, Case{"crcs", sound_.crcs, DstFile::Index::kNone},
          Case{"zlib crcs of the coded frames", zlibCrcs, DstFile::Index::kNone},
          Case{"index at chunks", {}, DstFile::Index::kAtChunk},
          Case{"index at data, crcs", sound_.crcs, DstFile::Index::kAtData}}) {
        DstFile file = File();
        file.crcs = c.crcs;
        file.index = c.index;
        file.artist = "Artist A";
        file.title = "Title T";
        auto dst = Open(c.name + ".dff", test::BuildDstDff(file));
        ASSERT_TRUE(dst) << c.name;
        ExpectSameRanges(*dst, *plain, c.name);

        const auto got =
            hosted_.ReadThroughSource(dir_.Write(c.name + "-source.dff", test::BuildDstDff(file)));
        const auto expected = hosted_.ReadThroughSource(dir_.Write("plain-source.dff", plainFile));
        ASSERT_EQ(got.result, kResultOk) << c.name;
        EXPECT_EQ(got.info.title, u"Title T") << c.name;
        EXPECT_EQ(got.info.artist, u"Artist A") << c.name;
        EXPECT_EQ(got.info.title, expected.info.title) << c.name;
        EXPECT_EQ(got.info.artist, expected.info.artist) << c.name;
        EXPECT_TRUE(got.bytes == expected.bytes) << c.name;
    }
}

TEST_F(PluginDstTest, AnIndexThatDoesNotFitIsPassedOverForTheChunks)
{
    auto plain = Open("plain.dff", test::DffBuilder().Properties(kRate, kChannels).Sound(sound_.all).Build());
    DstFile file = File();
    file.index = DstFile::Index::kAtChunk;
    auto bytes = test::BuildDstDff(file);
    // The index is the last chunk: its entries' frame offsets go backwards.
    std::reverse(bytes.end() - 12 * kFrames, bytes.end());
    auto dst = Open("reversed-index.dff", bytes);
    ASSERT_TRUE(dst);
    ExpectSameRanges(*dst, *plain, "reversed index");
}

TEST_F(PluginDstTest, TheIndexFindsFramesTheChunkWalkCannotReach)
{
    DstFile file = File();
    file.crcs = sound_.crcs;
    auto frameCount = [&](DstFile::Index index) {
        file.index = index;
        auto bytes = test::BuildDstDff(file);
        // The DSTC chunk after frame 2 claims more than the file holds: a walk stops there.
        auto dstc = bytes.begin();
        for (int k = 0; k <= 2; ++k) {
            dstc = std::search(dstc + 1, bytes.end(), std::begin("DSTC"), std::end("DSTC") - 1);
        }
        dstc[5] = 0x7F;
        auto dst = Open("index-" + std::to_string(static_cast<int>(index)) + ".dff", bytes);
        uint64_t frames = 0;
        EXPECT_EQ(dst->SetOutputMode(PPI_MODE_NATIVE_DSD), PPI_OK);
        EXPECT_EQ(dst->GetTotalFrames(&frames), PPI_OK);
        const auto words = test::ReadRange(*dst, 0, frames - 1);
        auto plain =
            Open("plain.dff", test::DffBuilder().Properties(kRate, kChannels).Sound(sound_.all).Build());
        EXPECT_EQ(plain->SetOutputMode(PPI_MODE_NATIVE_DSD), PPI_OK);
        const auto expected = test::ReadRange(*plain, 0, frames - 1);
        EXPECT_TRUE(words == expected);
        return frames * 4 * kChannels / sound_.dsd[0].size();
    };
    EXPECT_EQ(frameCount(DstFile::Index::kNone), 3u);
    EXPECT_EQ(frameCount(DstFile::Index::kAtChunk), kFrames);
    EXPECT_EQ(frameCount(DstFile::Index::kAtData), kFrames);
}

TEST_F(PluginDstTest, FramesThatFailTheirCrcOrTheirDecodeAreReadErrors)
{
    struct Case {
        std::string name;
        std::function<void(DstFile&)> spoil;
    };
    const size_t bad = 4;
    for (const Case& c :
         {Case{"CRC of another frame", [&](DstFile& f) { f.crcs[bad] = f.crcs[bad - 1]; }},
          Case{"coded data flipped", [&](DstFile& f) { f.frames[bad][f.frames[bad].size() / 2] ^= 0x08; }},
          Case{"header broken", [&](DstFile& f) { f.frames[bad].resize(3); }},
          Case{"plain frame cut short", [&](DstFile& f) {
                   f.frames[bad] = test::WritePlainDstFrame(sound_.dsd[bad]);
                   f.frames[bad].pop_back();
               }}}) {
        DstFile file = File();
        file.crcs = sound_.crcs;
        c.spoil(file);
        auto dst = Open(c.name + ".dff", test::BuildDstDff(file));
        ASSERT_TRUE(dst) << c.name;
        ASSERT_EQ(dst->SetOutputMode(PPI_MODE_NATIVE_DSD), PPI_OK);
        uint64_t frames = 0;
        ASSERT_EQ(dst->GetTotalFrames(&frames), PPI_OK);
        const uint64_t perFrame = frames / kFrames;
        const auto before = test::ReadRange(*dst, 0, bad * perFrame - 1);
        EXPECT_EQ(before.size(), bad * perFrame * 4 * kChannels) << c.name;
        void* data = nullptr;
        uint32_t bytes = 0;
        ASSERT_EQ(dst->SetRange(bad * perFrame + 10, bad * perFrame + 20), PPI_OK);
        EXPECT_EQ(dst->Read(&data, &bytes), PPI_FAIL) << c.name;
        const auto through =
            hosted_.ReadThroughSource(dir_.Write(c.name + "-source.dff", test::BuildDstDff(file)));
        EXPECT_EQ(through.result, kResultBroken) << c.name;
        // Read first, the spoilt frame gives no CRC form to learn from either.
        auto fresh = Open(c.name + "-fresh.dff", test::BuildDstDff(file));
        ASSERT_EQ(fresh->SetOutputMode(PPI_MODE_NATIVE_DSD), PPI_OK);
        ASSERT_EQ(fresh->SetRange(bad * perFrame, bad * perFrame + 20), PPI_OK);
        EXPECT_EQ(fresh->Read(&data, &bytes), PPI_FAIL) << c.name;
    }
}

TEST_F(PluginDstTest, AFileCutShortPlaysItsWholeFrames)
{
    DstFile file = File();
    auto bytes = test::BuildDstDff(file);
    const auto full = bytes.size();
    // Cut inside the last frame, whose chunk the file no longer holds.
    bytes.resize(full - sound_.frames.back().size() / 2);
    auto dst = Open("cut.dff", bytes);
    ASSERT_TRUE(dst);
    ASSERT_EQ(dst->SetOutputMode(PPI_MODE_NATIVE_DSD), PPI_OK);
    const std::vector<uint8_t> kept(sound_.all.begin(), sound_.all.end() - sound_.dsd.back().size());
    auto plain = Open("kept.dff", test::DffBuilder().Properties(kRate, kChannels).Sound(kept).Build());
    ASSERT_EQ(plain->SetOutputMode(PPI_MODE_NATIVE_DSD), PPI_OK);
    uint64_t frames = 0, expected = 0;
    dst->GetTotalFrames(&frames);
    plain->GetTotalFrames(&expected);
    EXPECT_EQ(frames, expected);
    EXPECT_TRUE(test::ReadRange(*dst, 0, frames - 1) == test::ReadRange(*plain, 0, expected - 1));
}

TEST_F(PluginDstTest, LayoutsAndCompressionTypesItCannotPlayAreRefused)
{
    auto withRate = [&](uint16_t frameRate) {
        auto bytes = test::BuildDstDff(File());
        const auto frte = std::search(bytes.begin(), bytes.end(), std::begin("FRTE"), std::end("FRTE") - 1);
        frte[16] = static_cast<uint8_t>(frameRate >> 8);
        frte[17] = static_cast<uint8_t>(frameRate);
        return bytes;
    };
    Open("rate-75.dff", withRate(75));
    Open("rate-50.dff", withRate(50), PPI_FAIL);
    DstFile odd = File();
    odd.rate = 2822401;
    Open("odd-rate.dff", test::BuildDstDff(odd), PPI_FAIL);
    DstFile none = File();
    none.frames.clear();
    Open("no-frames.dff", test::BuildDstDff(none), PPI_FAIL);

    ::testing::internal::CaptureStderr();
    Open("other.dff", test::DffBuilder().Properties(kRate, kChannels, "XYZ9").Sound(sound_.all).Build(),
         PPI_FAIL);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("\"XYZ9\""), std::string::npos);
}

} // namespace
} // namespace sonavel
