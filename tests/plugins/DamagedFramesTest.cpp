// Files whose frames are damaged in the middle, as files made by the usual encoders get damaged on
// disk: played to the file writer through sonavel-cli as a user plays them, and read through the
// plug-in as any host reads it.
#include "tests/plugins/HostedPlugins.h"
#include "tests/plugins/RenderedPlayback.h"
#include "tests/plugins/ToneSamples.h"
#include "tests/support/Shell.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaveBuilder.h"
#include "tests/support/WrittenStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace sonavel {
namespace {

struct DamageCase {
    const char* extension;
    // The encoder's command line up to its output file, which the input WAVE file follows.
    const char* encodeTo;
};

void PrintTo(const DamageCase& c, std::ostream* out)
{
    *out << c.extension;
}

constexpr uint32_t kRate = 44100;
constexpr uint32_t kFrames = 6 * kRate;
// The longest block the encoders write by default at this rate (a FLAC frame holds 4096).
constexpr uint64_t kBlockFrames = 11025;

// A tone of 16-bit stereo encoded by the case's program, whole and with 40 bytes inverted at a
// third and at two thirds of the file.
class DamagedFramesTest : public ::testing::TestWithParam<DamageCase> {
protected:
    void SetUp() override
    {
        const DamageCase& c = GetParam();
        samples_ = test::ToneSamples({16, 2, kRate}, kFrames);
        const auto wave =
            dir_.Write("tone.wav", test::WaveBuilder().Format(1, 2, kRate, 16).Data(samples_).Build());
        whole_ = dir_.Path() / (std::string("tone.") + c.extension);
        ASSERT_TRUE(
            test::Shell(std::string(c.encodeTo) + " " + test::Quoted(whole_) + " " + test::Quoted(wave)));
        auto bytes = test::ReadFileBytes(whole_);
        for (const size_t at : {bytes.size() / 3, bytes.size() * 2 / 3}) {
            std::for_each(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                          bytes.begin() + static_cast<std::ptrdiff_t>(at + 40),
                          [](uint8_t& b) { b ^= 0xFF; });
        }
        damaged_ = dir_.Write(std::string("damaged.") + c.extension, bytes);
    }

    test::TempDir dir_;
    std::vector<uint8_t> samples_;
    std::filesystem::path whole_;
    std::filesystem::path damaged_;
};

// "m:ss.mmm" of a sample frame, as the message gives it.
std::string TimeText(uint64_t frame)
{
    const uint64_t ms = frame * 1000 / kRate;
    char text[32];
    std::snprintf(text, sizeof text, "%llu:%02llu.%03llu", static_cast<unsigned long long>(ms / 60000),
                  static_cast<unsigned long long>(ms / 1000 % 60),
                  static_cast<unsigned long long>(ms % 1000));
    return text;
}

TEST_P(DamagedFramesTest, WhatDecodesPlaysInPlaceAndTheFirstDamageIsNamedOnce)
{
    const auto expected = test::ExpectedWords(samples_, 16);

    // The whole file plays bit-exact and nothing is said.
    const auto whole = test::Render(dir_, "whole", {whole_}, {"--speed", "0"});
    ASSERT_EQ(whole.result.status, 0) << whole.result.err;
    EXPECT_EQ(whole.result.err, "");
    EXPECT_EQ(test::PlayedWords(test::ReadWrittenStream(whole.output), expected.size()), expected);

    const auto rendered = test::Render(dir_, "damaged", {damaged_}, {"--speed", "0"});
    EXPECT_EQ(rendered.result.status, 1);

    // One line names the file and the time and frame where its damage begins.
    const std::string& err = rendered.result.err;
    const std::string line = "sonavel-cli: " + damaged_.string() + ": Audio file is damaged at ";
    ASSERT_EQ(err.rfind(line, 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    const size_t frameAt = err.find("(sample frame ");
    ASSERT_NE(frameAt, std::string::npos) << err;
    const uint64_t reported = std::stoull(err.substr(frameAt + 14));
    EXPECT_EQ(err.substr(line.size()),
              TimeText(reported) + " (sample frame " + std::to_string(reported) + ")\n");
    EXPECT_NEAR(static_cast<double>(reported), kFrames / 3.0, kFrames / 10.0);

    // Every frame keeps its place: before the damage bit-exact, the damaged ones as the decoder makes
    // them, and after the last damaged block bit-exact again.
    const auto played = test::PlayedWords(test::ReadWrittenStream(rendered.output), expected.size());
    ASSERT_EQ(played.size(), expected.size());
    const auto wrong = std::mismatch(played.begin(), played.end(), expected.begin()).first;
    const auto firstWrong = static_cast<uint64_t>(wrong - played.begin()) / 2;
    EXPECT_LE(reported, firstWrong);
    EXPECT_LT(firstWrong, reported + kBlockFrames);
    const auto lastSecond = static_cast<std::ptrdiff_t>(2 * kRate);
    EXPECT_TRUE(std::equal(played.end() - lastSecond, played.end(), expected.end() - lastSecond));
}

TEST_P(DamagedFramesTest, APlugInReadEndsBeforeTheDamageAndTheReadFromThereSaysItIsDamaged)
{
    test::HostedPlugins hosted;
    int32_t opened = PPI_FAIL;
    const auto plugin = hosted.Open(damaged_, &opened);
    ASSERT_TRUE(plugin);
    ASSERT_EQ(opened, PPI_OK);

    // One range over the whole file: the first read delivers the frames before the damage.
    void* data = nullptr;
    uint32_t bytes = 0;
    ASSERT_EQ(plugin->SetRange(0, kFrames - 1), PPI_OK);
    ASSERT_EQ(plugin->Read(&data, &bytes), PPI_OK);
    const auto* first = static_cast<const uint8_t*>(data);
    EXPECT_TRUE(std::equal(first, first + bytes, samples_.begin()));
    plugin->ReleaseReadBuffer();
    const uint64_t damagedFrame = bytes / 4;
    EXPECT_NEAR(static_cast<double>(damagedFrame), kFrames / 3.0, kFrames / 10.0);

    // The read from there answers that the data is damaged and delivers the rest of the file, in
    // its place: the last second as it was encoded.
    ASSERT_EQ(plugin->SetRange(damagedFrame, kFrames - 1), PPI_OK);
    ASSERT_EQ(plugin->Read(&data, &bytes), PPI_DAMAGED);
    ASSERT_EQ(bytes, (kFrames - damagedFrame) * 4);
    const auto* rest = static_cast<const uint8_t*>(data);
    EXPECT_TRUE(std::equal(rest + bytes - 4 * kRate, rest + bytes, samples_.end() - 4 * kRate));
    plugin->ReleaseReadBuffer();
}

INSTANTIATE_TEST_SUITE_P(Formats, DamagedFramesTest,
                         ::testing::Values(DamageCase{"flac", "flac -s -f -o"},
                                           DamageCase{"wv", "wavpack -q -y -o"}),
                         [](const auto& info) { return std::string(info.param.extension); });

} // namespace
} // namespace sonavel
