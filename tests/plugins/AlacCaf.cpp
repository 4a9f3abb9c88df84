#include "tests/plugins/AlacCaf.h"

#include "tests/support/DffBuilder.h"

#include <bit>
#include <cstring>
#include <string>

namespace sonavel::test {

namespace {

constexpr uint32_t kFramesPerPacket = 4096;

class BitWriter {
public:
    void Put(uint64_t value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            if (used_ % 8 == 0) {
                bytes_.push_back(0);
            }
            bytes_.back() |= static_cast<uint8_t>(((value >> i) & 1) << (7 - used_ % 8));
            ++used_;
        }
    }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
    size_t used_ = 0;
};

void Append(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

void AppendChunk(std::vector<uint8_t>& out, const std::string& id, const std::vector<uint8_t>& body)
{
    Append(out, id);
    AppendBe(out, body.size(), 8);
    out.insert(out.end(), body.begin(), body.end());
}

// One packet: a single- or channel-pair element whose samples are stored as they are, then the end.
std::vector<uint8_t> Packet(const PcmLayout& layout, const uint8_t* frames)
{
    const uint32_t bytes = SampleBytes(layout);
    BitWriter bits;
    bits.Put(layout.channels == 2 ? 1 : 0, 3);
    bits.Put(0, 4 + 12);
    bits.Put(0, 1);
    // The decoder refuses a pair whose samples and side bit exceed 32 bits unless bytes are said to
    // be shifted off; stored samples are read whole either way.
    bits.Put(layout.bits + layout.channels - 1 > 32 ? 1 : 0, 2);
    bits.Put(1, 1);
    for (uint32_t i = 0; i < kFramesPerPacket * layout.channels; ++i) {
        uint32_t word = 0;
        for (uint32_t b = 0; b < bytes; ++b) {
            word |= uint32_t{frames[size_t{i} * bytes + b]} << (8 * (4 - bytes + b));
        }
        const int32_t sample = static_cast<int32_t>(word) >> (32 - layout.bits);
        bits.Put(static_cast<uint32_t>(sample), layout.bits);
    }
    bits.Put(7, 3);
    return bits.Take();
}

} // namespace

std::vector<uint8_t> UncompressedAlacCaf(const PcmLayout& layout, const std::vector<uint8_t>& samples)
{
    const size_t packetBytes = size_t{kFramesPerPacket} * layout.channels * SampleBytes(layout);
    const size_t packets = samples.size() / packetBytes;
    std::vector<uint8_t> desc;
    AppendBe(desc, std::bit_cast<uint64_t>(static_cast<double>(layout.rate)), 8);
    Append(desc, "alac");
    AppendBe(desc, layout.bits == 16 ? 1 : layout.bits == 20 ? 2 : layout.bits == 24 ? 3 : 4, 4);
    AppendBe(desc, 0, 4);
    AppendBe(desc, kFramesPerPacket, 4);
    AppendBe(desc, layout.channels, 4);
    AppendBe(desc, 0, 4);

    std::vector<std::vector<uint8_t>> data;
    size_t largest = 0;
    // ffmpeg's CAF reader gives the last packet no duration, and a copy into MP4 loses it: a
    // packet of silence after the sound takes that place.
    const std::vector<uint8_t> silence(packetBytes, 0);
    for (size_t p = 0; p <= packets; ++p) {
        data.push_back(Packet(layout, p < packets ? samples.data() + p * packetBytes : silence.data()));
        largest = std::max(largest, data.back().size());
    }
    std::vector<uint8_t> cookie;
    AppendBe(cookie, kFramesPerPacket, 4);
    cookie.insert(cookie.end(),
                  {0, static_cast<uint8_t>(layout.bits), 40, 10, 14, static_cast<uint8_t>(layout.channels)});
    AppendBe(cookie, 255, 2);
    AppendBe(cookie, largest, 4);
    AppendBe(cookie, 0, 4);
    AppendBe(cookie, layout.rate, 4);

    std::vector<uint8_t> table;
    AppendBe(table, data.size(), 8);
    AppendBe(table, data.size() * kFramesPerPacket, 8);
    AppendBe(table, 0, 8);
    std::vector<uint8_t> sound(4, 0);
    for (const auto& packet : data) {
        // Packet sizes as variable-length integers, seven bits a byte, the highest first.
        for (int shift = 28; shift > 0; shift -= 7) {
            if (packet.size() >> shift != 0) {
                table.push_back(static_cast<uint8_t>(0x80 | ((packet.size() >> shift) & 0x7F)));
            }
        }
        table.push_back(static_cast<uint8_t>(packet.size() & 0x7F));
        sound.insert(sound.end(), packet.begin(), packet.end());
    }

    std::vector<uint8_t> file;
    Append(file, "caff");
    file.insert(file.end(), {0, 1, 0, 0});
    AppendChunk(file, "desc", desc);
    AppendChunk(file, "kuki", cookie);
    AppendChunk(file, "pakt", table);
    AppendChunk(file, "data", sound);
    return file;
}

} // namespace sonavel::test
