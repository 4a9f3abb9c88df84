#include "tests/support/DstFrameWriter.h"

#include "tests/support/DffBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>

namespace sonavel::test {

namespace {

constexpr int32_t kFilterPredictors[3][3] = {{-8, 0, 0}, {-16, 8, 0}, {-9, -5, 6}};
constexpr int32_t kTablePredictors[3][3] = {{-8, 0, 0}, {-16, 8, 0}, {-24, 24, -8}};

class BitWriter {
public:
    void Bit(uint32_t bit) { bits_.push_back(static_cast<uint8_t>(bit & 1)); }
    void Bits(uint32_t value, uint32_t count)
    {
        for (uint32_t i = count; i > 0; --i) {
            Bit(value >> (i - 1));
        }
    }
    void Append(const std::vector<uint8_t>& bits) { bits_.insert(bits_.end(), bits.begin(), bits.end()); }
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes((bits_.size() + 7) / 8, 0);
        for (size_t i = 0; i < bits_.size(); ++i) {
            bytes[i / 8] = static_cast<uint8_t>(bytes[i / 8] | bits_[i] << (7 - i % 8));
        }
        return bytes;
    }

private:
    std::vector<uint8_t> bits_;
};

uint32_t BitsFor(uint32_t largest)
{
    uint32_t bits = 0;
    while ((largest >> bits) != 0) {
        ++bits;
    }
    return bits;
}

// The arithmetic coder the decoder undoes: a 12-bit interval, a 0 taking `p`/256 of it at the top.
class ArithmeticEncoder {
public:
    void Encode(uint32_t bit, uint32_t p)
    {
        const uint32_t zeroWidth = ((width_ >> 8) | ((width_ >> 7) & 1)) * p;
        const uint32_t oneWidth = width_ - zeroWidth;
        if (bit == 0) {
            low_ += oneWidth;
            width_ = zeroWidth;
        } else {
            width_ = oneWidth;
        }
        if (low_ >= 4096) {
            low_ -= 4096;
            size_t i = bits_.size() - 1;
            while (bits_[i] == 1) {
                bits_[i--] = 0;
            }
            bits_[i] = 1;
        }
        while (width_ < 2048) {
            bits_.push_back(static_cast<uint8_t>(low_ >> 11 & 1));
            low_ = low_ << 1 & 4095;
            width_ <<= 1;
        }
    }
    // The coded bits: a leading 0, what was emitted, and the low end of the final interval.
    std::vector<uint8_t> Finish() const
    {
        std::vector<uint8_t> out{0};
        out.insert(out.end(), bits_.begin(), bits_.end());
        for (int b = 11; b >= 0; --b) {
            out.push_back(static_cast<uint8_t>(low_ >> b & 1));
        }
        return out;
    }

private:
    std::vector<uint8_t> bits_;
    uint32_t low_ = 0;
    uint32_t width_ = 4095;
};

// The first bit of a segment: its start in bits, per channel.
std::vector<std::vector<uint32_t>> SegmentStarts(const DstSegments& s, uint16_t channels)
{
    std::vector<std::vector<uint32_t>> starts;
    for (uint16_t c = 0; c < channels; ++c) {
        const auto& lengths = s.lengths[s.sameForAllChannels ? 0 : c];
        std::vector<uint32_t> start{0};
        for (const uint32_t length : lengths) {
            start.push_back(start.back() + s.resolution * 8 * length);
        }
        starts.push_back(start);
    }
    return starts;
}

uint32_t ElementAt(const DstMapping& map, const std::vector<std::vector<uint32_t>>& starts, uint16_t c,
                   uint32_t bit)
{
    const auto& elements = map.elements[map.sameForAllChannels ? 0 : c];
    size_t s = 0;
    while (s + 1 < starts[c].size() && bit >= starts[c][s + 1]) {
        ++s;
    }
    return elements.at(s);
}

// Walks every bit of every channel in coding order with the prediction and probability the
// decoder will use; `choose` gives the bit.
void WalkBits(const DstFrameSpec& spec,
              const std::function<uint32_t(uint16_t c, uint32_t i, int16_t predict, uint32_t p)>& choose)
{
    const auto filterStarts = SegmentStarts(spec.filterSegments, spec.channels);
    const auto tableStarts =
        SegmentStarts(spec.sameSegmentation ? spec.filterSegments : spec.tableSegments, spec.channels);
    const DstMapping& tableMap = spec.sameMapping ? spec.filterMap : spec.tableMap;
    // Bit k back of each channel, the newest first; the history starts alternating, newest 0.
    std::vector<std::vector<uint32_t>> history(spec.channels, std::vector<uint32_t>(128));
    for (auto& h : history) {
        for (size_t k = 0; k < h.size(); ++k) {
            h[k] = k % 2;
        }
    }
    for (uint32_t i = 0; i < spec.frameBytes * 8; ++i) {
        for (uint16_t c = 0; c < spec.channels; ++c) {
            const auto& filter = spec.filters[ElementAt(spec.filterMap, filterStarts, c, i)].values;
            const auto& table = spec.tables[ElementAt(tableMap, tableStarts, c, i)].values;
            int32_t sum = 0;
            for (size_t k = 0; k < filter.size(); ++k) {
                sum += history[c][k] != 0 ? filter[k] : -filter[k];
            }
            const auto predict = static_cast<int16_t>(sum);
            const size_t firstOrder =
                spec.filters[ElementAt(spec.filterMap, filterStarts, c, 0)].values.size();
            const bool half = c < spec.halfProbability.size() && spec.halfProbability[c] && i < firstOrder;
            const uint32_t index = static_cast<uint32_t>(std::abs(int32_t{predict})) >> 3;
            // A one-entry table is not sent: it stands for probability one half.
            const bool flat = half || table.size() == 1;
            const uint32_t p =
                flat ? 128 : static_cast<uint32_t>(table[std::min<size_t>(index, table.size() - 1)]);
            const uint32_t bit = choose(c, i, predict, p);
            history[c].insert(history[c].begin(), bit);
            history[c].pop_back();
        }
    }
}

void WriteSegments(BitWriter& w, const DstSegments& s, const DstFrameSpec& spec, uint32_t minBits)
{
    w.Bit(s.sameForAllChannels ? 1 : 0);
    const uint32_t limit = spec.frameBytes - minBits / 8;
    bool resolutionWritten = false;
    for (const auto& lengths : s.lengths) {
        uint32_t room = limit;
        for (const uint32_t length : lengths) {
            w.Bit(0);
            if (!resolutionWritten) {
                w.Bits(s.resolution, BitsFor(limit));
                resolutionWritten = true;
            }
            w.Bits(length, BitsFor(room / s.resolution));
            room -= s.resolution * length;
        }
        w.Bit(1);
    }
}

void WriteMapping(BitWriter& w, const DstMapping& map)
{
    w.Bit(map.sameForAllChannels ? 1 : 0);
    uint32_t count = 1;
    bool first = true;
    for (const auto& elements : map.elements) {
        for (const uint32_t element : elements) {
            if (!first) {
                w.Bits(element, BitsFor(count));
                count += element == count ? 1 : 0;
            }
            first = false;
        }
    }
}

void WriteRice(BitWriter& w, int32_t value, uint32_t lsbCount)
{
    const uint32_t magnitude = static_cast<uint32_t>(std::abs(value));
    for (uint32_t run = magnitude >> lsbCount; run > 0; --run) {
        w.Bit(0);
    }
    w.Bit(1);
    w.Bits(magnitude, lsbCount);
    if (magnitude != 0) {
        w.Bit(value < 0 ? 1 : 0);
    }
}

void WriteSet(BitWriter& w, const DstSet& set, const int32_t (&predictors)[3][3], uint32_t plainBits,
              int32_t offset)
{
    if (set.method < 0) {
        w.Bit(0);
        for (const int32_t v : set.values) {
            w.Bits(static_cast<uint32_t>(v - offset), plainBits);
        }
        return;
    }
    w.Bit(1);
    const auto method = static_cast<uint32_t>(set.method);
    w.Bits(method, 2);
    for (uint32_t i = 0; i <= method; ++i) {
        w.Bits(static_cast<uint32_t>(set.values[i] - offset), plainBits);
    }
    w.Bits(set.lsbCount, 3);
    for (size_t i = method + 1; i < set.values.size(); ++i) {
        int32_t x = 0;
        for (uint32_t k = 0; k <= method; ++k) {
            x += predictors[method][k] * set.values[i - k - 1];
        }
        const int32_t residual = set.values[i] + (x >= 0 ? (x + 4) / 8 : -((-x + 3) / 8));
        WriteRice(w, residual, set.lsbCount);
    }
}

} // namespace

std::vector<uint8_t> PredictableDsd(const DstFrameSpec& spec, uint32_t seed)
{
    std::vector<uint8_t> dsd(size_t{spec.channels} * spec.frameBytes, 0);
    std::mt19937 random(seed);
    WalkBits(spec, [&](uint16_t c, uint32_t i, int16_t predict, uint32_t) {
        // Mostly the likelier residual (1), now and then the other.
        const uint32_t residual = random() % 32 == 0 ? 0 : 1;
        const uint32_t bit = residual ^ (predict < 0 ? 1 : 0);
        dsd[size_t{i / 8} * spec.channels + c] |= static_cast<uint8_t>(bit << (7 - i % 8));
        return bit;
    });
    return dsd;
}

std::vector<uint8_t> WriteDstFrame(const DstFrameSpec& spec, const std::vector<uint8_t>& dsd)
{
    BitWriter w;
    w.Bit(1);
    w.Bit(spec.sameSegmentation ? 1 : 0);
    WriteSegments(w, spec.filterSegments, spec, 1024);
    if (!spec.sameSegmentation) {
        WriteSegments(w, spec.tableSegments, spec, 32);
    }
    w.Bit(spec.sameMapping ? 1 : 0);
    WriteMapping(w, spec.filterMap);
    if (!spec.sameMapping) {
        WriteMapping(w, spec.tableMap);
    }
    for (uint16_t c = 0; c < spec.channels; ++c) {
        w.Bit(c < spec.halfProbability.size() && spec.halfProbability[c] ? 1 : 0);
    }
    for (const DstSet& filter : spec.filters) {
        w.Bits(static_cast<uint32_t>(filter.values.size() - 1), 7);
        WriteSet(w, filter, kFilterPredictors, 9, 0);
    }
    for (const DstSet& table : spec.tables) {
        w.Bits(static_cast<uint32_t>(table.values.size() - 1), 6);
        if (table.values.size() > 1) {
            WriteSet(w, table, kTablePredictors, 7, 1);
        }
    }
    ArithmeticEncoder coder;
    uint32_t first = 0;
    for (uint32_t bit = 0; bit < 7; ++bit) {
        first |= (static_cast<uint32_t>(spec.filters[0].values[0]) >> bit & 1) << (6 - bit);
    }
    coder.Encode(0, first + 1);
    WalkBits(spec, [&](uint16_t c, uint32_t i, int16_t predict, uint32_t p) {
        const uint32_t bit = dsd[size_t{i / 8} * spec.channels + c] >> (7 - i % 8) & 1;
        coder.Encode(bit ^ (predict < 0 ? 1 : 0), p);
        return bit;
    });
    w.Append(coder.Finish());
    return w.Bytes();
}

std::vector<uint8_t> WritePlainDstFrame(const std::vector<uint8_t>& dsd)
{
    // The first byte says "plain"; the DSD follows as it is.
    std::vector<uint8_t> frame(dsd.size() + 1, 0);
    std::copy(dsd.begin(), dsd.end(), frame.begin() + 1);
    return frame;
}

uint32_t MpegCrc32(const std::vector<uint8_t>& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t byte : bytes) {
        for (int b = 7; b >= 0; --b) {
            const uint32_t in = (byte >> b & 1) ^ (crc >> 31);
            crc = crc << 1 ^ (in != 0 ? 0x04C11DB7u : 0);
        }
    }
    return crc;
}

uint32_t IeeeCrc32(const std::vector<uint8_t>& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t byte : bytes) {
        for (int b = 0; b < 8; ++b) {
            const uint32_t in = (byte >> b & 1) ^ (crc & 1);
            crc = crc >> 1 ^ (in != 0 ? 0xEDB88320u : 0);
        }
    }
    return ~crc;
}

std::vector<uint8_t> BuildDstDff(const DstFile& file)
{
    DffBuilder builder;
    builder.Properties(file.rate, file.channels, "DST ");
    // The DST chunk's body starts after its own 12-byte header.
    const uint64_t bodyStart = builder.Build().size() + 12;
    std::vector<uint8_t> body;
    std::vector<uint8_t> frte;
    AppendBe(frte, file.frames.size(), 4);
    AppendBe(frte, 75, 2);
    const auto frteChunk = ChunkBytes("FRTE", frte);
    body.insert(body.end(), frteChunk.begin(), frteChunk.end());
    std::vector<uint8_t> index;
    for (size_t k = 0; k < file.frames.size(); ++k) {
        const uint64_t at = bodyStart + body.size() + (file.index == DstFile::Index::kAtData ? 12 : 0);
        AppendBe(index, at, 8);
        AppendBe(index, file.frames[k].size(), 4);
        const auto frame = ChunkBytes("DSTF", file.frames[k]);
        body.insert(body.end(), frame.begin(), frame.end());
        if (k < file.crcs.size()) {
            std::vector<uint8_t> crc;
            AppendBe(crc, file.crcs[k], 4);
            const auto chunk = ChunkBytes("DSTC", crc);
            body.insert(body.end(), chunk.begin(), chunk.end());
        }
    }
    builder.Chunk("DST ", body);
    if (file.index != DstFile::Index::kNone) {
        builder.Chunk("DSTI", index);
    }
    if (!file.artist.empty() || !file.title.empty()) {
        builder.Info(file.artist, file.title);
    }
    return builder.Build();
}

} // namespace sonavel::test
