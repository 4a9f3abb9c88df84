// DSD files whose channels end inside a word: every byte of the file arrives, in order, and the
// channel's last word is completed with DSD silence only. Native words are read the way the player
// reads them, through its music source; DSD-over-PCM words straight from the plug-in.
#include "tests/plugins/HostedPlugins.h"
#include "tests/support/DffBuilder.h"
#include "tests/support/DsfBuilder.h"
#include "tests/support/TempDir.h"

#include "text/MusicResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace sonavel {
namespace {

constexpr uint8_t kSilence = 0x96;
// Whole words per channel before the tail: the DSF file's second block holds the tail.
constexpr size_t kWholeBytes = 4100;

using Channels = std::vector<std::vector<uint8_t>>;

// Distinct bytes per channel and position, none of them the silence pattern.
Channels MakeSound(uint16_t channels, size_t length)
{
    Channels sound(channels);
    for (uint16_t c = 0; c < channels; ++c) {
        for (size_t k = 0; k < length; ++k) {
            const auto byte = static_cast<uint8_t>(k * 13 + c * 101 + k / 256);
            sound[c].push_back(byte == kSilence ? 0x97 : byte);
        }
    }
    return sound;
}

std::vector<uint8_t> MakeFile(bool dsf, const Channels& sound)
{
    const auto channels = static_cast<uint16_t>(sound.size());
    if (dsf) {
        // 8 bits per sample: the file holds the bytes as they are delivered.
        return test::DsfBuilder({channels, channels, 2822400, 8}, sound).Build();
    }
    std::vector<uint8_t> interleaved;
    for (size_t k = 0; k < sound[0].size(); ++k) {
        for (const auto& channel : sound) {
            interleaved.push_back(channel[k]);
        }
    }
    return test::DffBuilder().Properties(2822400, channels).Sound(interleaved).Build();
}

// The DSD bytes of each channel, in time order, that native words carry.
Channels FromNativeWords(const std::vector<uint8_t>& words, uint16_t channels)
{
    Channels out(channels);
    for (size_t at = 0; at + 4 <= words.size(); at += 4) {
        auto& channel = out[at / 4 % channels];
        channel.insert(channel.end(), words.begin() + static_cast<ptrdiff_t>(at), words.begin() + static_cast<ptrdiff_t>(at + 4));
    }
    return out;
}

// The same for DSD-over-PCM words, whose markers must alternate from 0x05 on every channel.
Channels FromDopWords(const std::vector<uint8_t>& words, uint16_t channels)
{
    Channels out(channels);
    for (size_t at = 0; at + 4 <= words.size(); at += 4) {
        const size_t frame = at / 4 / channels;
        EXPECT_EQ(words[at], 0x00) << "word " << at / 4;
        EXPECT_EQ(words[at + 3], frame % 2 == 0 ? 0x05 : 0xFA) << "word " << at / 4;
        auto& channel = out[at / 4 % channels];
        channel.push_back(words[at + 2]);
        channel.push_back(words[at + 1]);
    }
    return out;
}

void ExpectSoundThenSilence(const std::vector<uint8_t>& got, const std::vector<uint8_t>& sound, size_t wordBytes)
{
    ASSERT_EQ(got.size(), (sound.size() + wordBytes - 1) / wordBytes * wordBytes);
    EXPECT_TRUE(std::equal(sound.begin(), sound.end(), got.begin())) << "the file's bytes in order";
    EXPECT_TRUE(std::all_of(got.begin() + static_cast<ptrdiff_t>(sound.size()), got.end(), [](uint8_t b) { return b == kSilence; }))
        << "silence after them";
}

TEST(PluginDsdLastWordTest, EveryByteArrivesAndOnlySilenceCompletesTheLastWord)
{
    test::TempDir dir;
    test::HostedPlugins hosted;
    for (const bool dsf : {true, false}) {
        for (const uint16_t channels : {uint16_t{1}, uint16_t{2}}) {
            for (const size_t extra : {1, 2, 3, 5}) {
                const std::string name = std::string(dsf ? "dsf" : "dff") + "-" + std::to_string(channels) + "ch-plus" + std::to_string(extra);
                SCOPED_TRACE(name);
                const Channels sound = MakeSound(channels, kWholeBytes + extra);
                const auto path = dir.Write(name + (dsf ? ".dsf" : ".dff"), MakeFile(dsf, sound));

                const auto delivery = hosted.ReadThroughSource(path);
                ASSERT_EQ(delivery.result, kResultOk);
                EXPECT_EQ(delivery.info.dataBytes, delivery.bytes.size());
                const Channels native = FromNativeWords(delivery.bytes, channels);
                for (uint16_t c = 0; c < channels; ++c) {
                    ExpectSoundThenSilence(native[c], sound[c], 4);
                }

                int32_t opened = PPI_FAIL;
                auto plugin = hosted.Open(path, &opened);
                ASSERT_EQ(opened, PPI_OK);
                ASSERT_EQ(plugin->SetOutputMode(PPI_MODE_DSD_OVER_PCM), PPI_OK);
                uint64_t frames = 0;
                uint64_t bytes = 0;
                ASSERT_EQ(plugin->GetTotalFrames(&frames), PPI_OK);
                ASSERT_EQ(plugin->GetTotalBytes(&bytes), PPI_OK);
                const auto words = test::ReadRange(*plugin, 0, frames - 1);
                EXPECT_EQ(bytes, words.size());
                const Channels dop = FromDopWords(words, channels);
                for (uint16_t c = 0; c < channels; ++c) {
                    ExpectSoundThenSilence(dop[c], sound[c], 2);
                }
            }
        }
    }
}

} // namespace
} // namespace sonavel
