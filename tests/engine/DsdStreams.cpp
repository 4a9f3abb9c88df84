/*
 * Turns what the file writer wrote for a DSD track back into per-channel DSD bytes and checks them
 * against the source file's bytes. Native output is read as DSDIFF and split by channel. DoP
 * output is unpacked from its 32-bit words, each word checked for an alternating marker and a zero
 * low byte. ExpectCarries then skips the idle lead-in and compares what follows.
 */
#include "tests/engine/DsdStreams.h"

#include "engine/DopMarker.h"
#include "tests/engine/PlaybackTestHarness.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sonavel::test {

namespace {

DsdOutput ReadDsdiff(const std::filesystem::path& path)
{
    const WrittenDsd stream = ReadWrittenDsd(path);
    DsdOutput output;
    output.rate = stream.rate;
    for (size_t channel = 0; channel < stream.channels; ++channel) {
        // DSDIFF holds one byte per channel per frame, so each channel is every `channels`-th
        // byte, starting at its own index.
        output.channels.push_back(ChannelOf(stream.bytes, stream.channels, channel));
    }
    return output;
}

} // namespace

DsdOutput DopOutput(const WrittenStream& stream)
{
    DsdOutput output;
    output.rate = stream.rate;
    for (size_t channel = 0; channel < stream.channels; ++channel) {
        std::vector<uint8_t> dsd;
        dsd.reserve(2 * stream.Frames());
        uint32_t expectedMarker = 0;
        for (size_t frame = 0; frame < stream.Frames(); ++frame) {
            const auto word = static_cast<uint32_t>(stream.words[frame * stream.channels + channel]);
            const uint32_t marker = word >> 24;
            // Only the first word picks the starting marker; every later word must carry the other
            // marker than the word before it.
            if (frame == 0 && (marker == kDopMarkerFirst || marker == kDopMarkerSecond)) {
                expectedMarker = marker;
            }
            if (marker != expectedMarker || (word & 0xFFu) != 0) {
                ADD_FAILURE() << "channel " << channel << " word " << frame << " of " << stream.Frames() << " is "
                              << std::hex << word << ", not a DoP word with marker " << expectedMarker;
                // A bad word ends this channel there, so its bytes come out shorter than the
                // file's.
                break;
            }
            // XOR with both markers flips between them, first to second and back.
            expectedMarker ^= kDopMarkerFirst ^ kDopMarkerSecond;
            // Bits 23..16 hold the earlier DSD byte and bits 15..8 the later one, so bytes come
            // out in time order.
            dsd.push_back(static_cast<uint8_t>(word >> 16));
            dsd.push_back(static_cast<uint8_t>(word >> 8));
        }
        output.channels.push_back(std::move(dsd));
    }
    return output;
}

DsdOutput ReadDsdOutput(const std::filesystem::path& path, bool native)
{
    return native ? ReadDsdiff(path) : DopOutput(ReadWrittenStream(path));
}

std::vector<uint8_t> ChannelOf(const std::vector<uint8_t>& interleaved, size_t channels, size_t channel)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(interleaved.size() / channels);
    for (size_t at = channel; at < interleaved.size(); at += channels) {
        bytes.push_back(interleaved[at]);
    }
    return bytes;
}

size_t LeadInBytes(uint32_t dsdRate)
{
    // Bits per second over 8 gives bytes per second, and a tenth of that is the 0.1 s lead-in:
    // DSD64 gives 2822400 / 8 / 10 = 35280 bytes.
    return dsdRate / 8 / 10;
}

void ExpectCarries(
    const std::vector<uint8_t>& carried, const std::vector<uint8_t>& expected, size_t leadIn, bool contiguous)
{
    const auto isIdle = [](uint8_t byte) { return byte == kDsdIdleByte; };
    const auto first = std::find_if_not(carried.begin(), carried.end(), isIdle);
    EXPECT_GE(static_cast<size_t>(first - carried.begin()), leadIn) << "the output starts with the lead-in";
    std::vector<uint8_t> data;
    if (contiguous) {
        // Everything up to the last byte that is not idle, as it came.
        const auto last = std::find_if_not(carried.rbegin(), carried.rend(), isIdle).base();
        // When every byte is idle, `last` lands before `first`; std::max turns that into an empty
        // range.
        data.assign(first, std::max(first, last));
    } else {
        // After an underrun, idle bytes may sit among the data, so every idle byte after the first
        // data byte is dropped.
        std::copy_if(first, carried.end(), std::back_inserter(data), [&](uint8_t byte) { return !isIdle(byte); });
    }
    // Idle bytes that end `expected` are indistinguishable from the silence after it.
    const auto expectedEnd = std::find_if_not(expected.rbegin(), expected.rend(), isIdle).base();
    ASSERT_EQ(data.size(), static_cast<size_t>(expectedEnd - expected.begin()))
        << (contiguous ? "silence came between the file's bytes, or some were lost" : "bytes were lost");
    // The size assertion above ensures `expected` has at least as many bytes as `data` for this
    // three-iterator mismatch.
    const auto mismatch = std::mismatch(data.begin(), data.end(), expected.begin());
    EXPECT_TRUE(mismatch.first == data.end()) << "first difference at byte " << (mismatch.first - data.begin());
}

} // namespace sonavel::test
