#include "DstFrameDecoder.h"

#include "DstArithmeticDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace sonavel::dst {

namespace {

constexpr size_t kLookupSize = 256;
constexpr size_t kFilterLookupSize = kLookupTables * kLookupSize;
// Bytes of zeros after a frame: the arithmetic decoder reads a 4-byte window.
constexpr size_t kPadding = 8;
// A plain frame's first byte: the "coded" flag, a bit without meaning and six zero bits.
constexpr uint8_t kPlainStuffingMask = 0x3F;
// Every channel's history starts as alternating bits, the newest a 0.
constexpr uint64_t kStartHistory = 0xAAAAAAAAAAAAAAAAull;
constexpr uint32_t kHalfProbability = 128;

// The filter's sum over 64 past bits: eight lookups, one per byte of history. Tables past the
// filter's order hold zeros, so a short filter costs no more than a branch would.
inline int32_t SumOfEight(const int16_t* tables, uint64_t past)
{
    int32_t sum = 0;
    for (uint32_t k = 0; k < 8; ++k) {
        sum += tables[k * kLookupSize + ((past >> (8 * k)) & 0xFF)];
    }
    return sum;
}

uint32_t ReversedLow7(int16_t value)
{
    uint32_t reversed = 0;
    for (uint32_t bit = 0; bit < 7; ++bit) {
        reversed |= ((static_cast<uint32_t>(value) >> bit) & 1) << (6 - bit);
    }
    return reversed;
}

// Where a channel is in its segments, and the filter and table in force.
struct ChannelState {
    uint64_t recent = kStartHistory; // bits 0..63 back, the newest in bit 0
    uint64_t older = kStartHistory;  // bits 64..127 back
    const int16_t* filter = nullptr;
    uint32_t filterLookups = 0;
    const uint8_t* probability = nullptr;
    uint32_t lastIndex = 0;
    uint32_t filterSegment = 0;
    uint32_t tableSegment = 0;
    uint32_t nextFilterBit = 0;
    uint32_t nextTableBit = 0;
    uint32_t halfBits = 0;
    uint32_t byte = 0;
};

} // namespace

CDstFrameDecoder::CDstFrameDecoder() = default;

bool CDstFrameDecoder::Configure(uint16_t channels, uint32_t frameBytes)
{
    channels_ = 0;
    frameBytes_ = 0;
    if (channels == 0 || channels > kMaxChannels || frameBytes > kMaxFrameBytes ||
        frameBytes * 8 < 2 * kMinFilterSegmentBits) {
        return false;
    }
    if (!header_) {
        header_.reset(new (std::nothrow) DstFrameHeader());
    }
    if (!header_) {
        return false;
    }
    try {
        lookups_.assign(size_t{2} * channels * kFilterLookupSize, 0);
        padded_.assign(size_t{channels} * frameBytes + 1 + kPadding, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    channels_ = channels;
    frameBytes_ = frameBytes;
    return true;
}

DstResult CDstFrameDecoder::Decode(std::span<const uint8_t> frame, std::span<uint8_t> dsd)
{
    if (channels_ == 0 || dsd.size() != DecodedBytes()) {
        return DstResult::kNotConfigured;
    }
    if (frame.empty()) {
        return DstResult::kBadFrame;
    }
    if ((frame[0] & 0x80) == 0) {
        if ((frame[0] & kPlainStuffingMask) != 0 || frame.size() - 1 < dsd.size()) {
            return DstResult::kBadFrame;
        }
        std::memcpy(dsd.data(), frame.data() + 1, dsd.size());
        return DstResult::kOk;
    }
    // A coded frame is never longer than the plain frame would be (the encoder stores those plain);
    // a longer one is refused rather than copied.
    if (frame.size() > padded_.size() - kPadding) {
        return DstResult::kBadFrame;
    }
    DstBitReader reader(frame);
    reader.Bit();
    if (!ReadDstFrameHeader(reader, channels_, frameBytes_, *header_)) {
        return DstResult::kBadFrame;
    }
    std::memcpy(padded_.data(), frame.data(), frame.size());
    std::memset(padded_.data() + frame.size(), 0, kPadding);
    return DecodeCoded(reader.Position(), frame.size(), dsd);
}

void CDstFrameDecoder::BuildFilterLookups()
{
    const DstFrameHeader& h = *header_;
    for (uint32_t f = 0; f < h.filterCount; ++f) {
        const int16_t* c = h.coefficients[f].data();
        for (uint32_t group = 0; group < kLookupTables; ++group) {
            int16_t* table = lookups_.data() + f * kFilterLookupSize + group * kLookupSize;
            const uint32_t first = group * 8;
            const uint32_t count =
                h.filterOrder[f] > first ? std::min<uint32_t>(h.filterOrder[f] - first, 8) : 0;
            // Value 0 has every past bit at -1; each set bit l turns its term from -c to +c.
            int32_t none = 0;
            for (uint32_t l = 0; l < count; ++l) {
                none -= c[first + l];
            }
            table[0] = static_cast<int16_t>(none);
            for (uint32_t value = 1; value < kLookupSize; ++value) {
                const uint32_t l = static_cast<uint32_t>(__builtin_ctz(value));
                const int32_t term = l < count ? 2 * c[first + l] : 0;
                table[value] = static_cast<int16_t>(table[value & (value - 1)] + term);
            }
        }
    }
}

DstResult CDstFrameDecoder::DecodeCoded(uint64_t headerBits, size_t frameSize, std::span<uint8_t> dsd)
{
    const DstFrameHeader& h = *header_;
    BuildFilterLookups();
    DstArithmeticDecoder decoder(padded_, headerBits, uint64_t{frameSize} * 8);
    // The first decoded bit carries nothing; its probability is the first coefficient's low 7 bits
    // in reverse order, plus one.
    decoder.Decode(ReversedLow7(h.coefficients[0][0]) + 1);

    ChannelState states[kMaxChannels];
    const uint16_t channels = channels_;
    for (uint16_t c = 0; c < channels; ++c) {
        ChannelState& s = states[c];
        s.halfBits = h.halfProbability[c] ? h.filterOrder[h.filterOf[c][0]] : 0;
    }
    const uint32_t bits = frameBytes_ * 8;
    for (uint32_t i = 0; i < bits; ++i) {
        for (uint16_t c = 0; c < channels; ++c) {
            ChannelState& s = states[c];
            if (i == s.nextFilterBit) {
                const uint32_t filter = h.filterOf[c][s.filterSegment];
                s.filter = lookups_.data() + filter * kFilterLookupSize;
                s.filterLookups = (h.filterOrder[filter] + 7) / 8;
                s.nextFilterBit = h.filterSegments.start[c][++s.filterSegment];
            }
            if (i == s.nextTableBit) {
                const uint32_t table = h.tableOf[c][s.tableSegment];
                s.probability = h.probability[table].data();
                s.lastIndex = h.tableLength[table] - 1;
                s.nextTableBit = h.tableSegments.start[c][++s.tableSegment];
            }
            int32_t sum = SumOfEight(s.filter, s.recent);
            if (s.filterLookups > 8) {
                sum += SumOfEight(s.filter + 8 * kLookupSize, s.older);
            }
            // The prediction is a 16-bit value: its sign is the predicted bit's complement.
            const auto predict = static_cast<int16_t>(sum);
            uint32_t probability = kHalfProbability;
            if (i >= s.halfBits) {
                const auto magnitude = static_cast<uint32_t>(predict < 0 ? -int32_t{predict} : predict);
                probability = s.probability[std::min(magnitude >> 3, s.lastIndex)];
            }
            const uint32_t residual = decoder.Decode(probability);
            const uint32_t bit = ((static_cast<uint16_t>(predict) >> 15) ^ residual) & 1;
            s.older = s.older << 1 | s.recent >> 63;
            s.recent = s.recent << 1 | bit;
            s.byte = s.byte << 1 | bit;
            if ((i & 7) == 7) {
                dsd[size_t{i >> 3} * channels + c] = static_cast<uint8_t>(s.byte);
            }
        }
    }
    return DstResult::kOk;
}

} // namespace sonavel::dst
