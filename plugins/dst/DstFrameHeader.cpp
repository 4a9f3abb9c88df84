#include "DstFrameHeader.h"

namespace sonavel::dst {

namespace {

// Rice-coded sets predict each value from the ones before it; method m uses m + 1 of them.
constexpr uint32_t kCodingMethods = 3;
constexpr int32_t kFilterPredictors[kCodingMethods][kCodingMethods] = {{-8, 0, 0}, {-16, 8, 0}, {-9, -5, 6}};
constexpr int32_t kTablePredictors[kCodingMethods][kCodingMethods] = {{-8, 0, 0}, {-16, 8, 0}, {-24, 24, -8}};
constexpr uint32_t kOrderBits = 7;
constexpr uint32_t kCoefficientBits = 9;
constexpr uint32_t kTableLengthBits = 6;
constexpr uint32_t kProbabilityBits = 7;
constexpr uint32_t kMethodBits = 2;
constexpr uint32_t kLsbBits = 3;
constexpr uint32_t kMaxRiceRun = 1u << 16;

struct SegmentRule {
    uint32_t maxLengths;
    uint32_t minBits;
};

bool ReadSegmentation(DstBitReader& reader, uint16_t channels, uint32_t frameBytes, SegmentRule rule,
                      DstSegmentation& out)
{
    const uint32_t frameBits = frameBytes * 8;
    const uint32_t resolutionLimit = frameBytes - rule.minBits / 8;
    uint32_t resolution = 0;
    const bool sameForAll = reader.Bit() == 1;
    const uint16_t described = sameForAll ? 1 : channels;
    for (uint16_t c = 0; c < described; ++c) {
        uint32_t defined = 0;
        uint32_t room = resolutionLimit;
        uint32_t n = 0;
        out.start[c][0] = 0;
        // A 0 announces another segment length; a 1 ends the channel, whose last segment runs to
        // the end of the frame.
        while (reader.Bit() == 0) {
            if (!reader.Ok() || n >= rule.maxLengths) {
                return false;
            }
            if (resolution == 0) {
                resolution = reader.Bits(BitsFor(resolutionLimit));
                if (resolution == 0 || resolution > resolutionLimit) {
                    return false;
                }
            }
            const uint32_t length = reader.Bits(BitsFor(room / resolution));
            const uint64_t bits = uint64_t{resolution} * 8 * length;
            if (bits < rule.minBits || bits + defined + rule.minBits > frameBits) {
                return false;
            }
            defined += static_cast<uint32_t>(bits);
            room -= resolution * length;
            out.start[c][++n] = defined;
        }
        out.count[c] = static_cast<uint8_t>(n + 1);
        out.start[c][n + 1] = frameBits;
    }
    for (uint16_t c = described; c < channels; ++c) {
        out.count[c] = out.count[0];
        out.start[c] = out.start[0];
    }
    return reader.Ok();
}

using ElementMap = std::array<std::array<uint8_t, kMaxSegments>, kMaxChannels>;

// Each segment names an element already defined or the next new one.
bool ReadMapping(DstBitReader& reader, uint16_t channels, const DstSegmentation& segments,
                 uint32_t maxElements, ElementMap& map, uint32_t& count)
{
    count = 1;
    map[0][0] = 0;
    auto readOne = [&](uint8_t& slot) {
        const uint32_t element = reader.Bits(BitsFor(count));
        if (element > count || element >= maxElements) {
            return false;
        }
        count += element == count ? 1 : 0;
        slot = static_cast<uint8_t>(element);
        return true;
    };
    if (reader.Bit() == 1) {
        for (uint32_t s = 1; s < segments.count[0]; ++s) {
            if (!readOne(map[0][s])) {
                return false;
            }
        }
        for (uint16_t c = 1; c < channels; ++c) {
            if (segments.count[c] != segments.count[0]) {
                return false;
            }
            map[c] = map[0];
        }
    } else {
        for (uint16_t c = 0; c < channels; ++c) {
            for (uint32_t s = (c == 0 ? 1 : 0); s < segments.count[c]; ++s) {
                if (!readOne(map[c][s])) {
                    return false;
                }
            }
        }
    }
    return reader.Ok();
}

// One filter's coefficients or one table's probabilities, plain or Rice-coded; `read` takes a plain
// value from the reader and `valid` bounds every value.
template <typename Value, typename ReadPlain, typename Valid>
bool ReadSet(DstBitReader& reader, uint32_t length,
             const int32_t (&predictors)[kCodingMethods][kCodingMethods], Value* values, ReadPlain read,
             Valid valid)
{
    if (reader.Bit() == 0) {
        for (uint32_t i = 0; i < length; ++i) {
            values[i] = static_cast<Value>(read());
        }
        return reader.Ok();
    }
    const uint32_t method = reader.Bits(kMethodBits);
    if (method >= kCodingMethods || method + 1 >= length) {
        return false;
    }
    const uint32_t order = method + 1;
    for (uint32_t i = 0; i < order; ++i) {
        values[i] = static_cast<Value>(read());
    }
    const uint32_t lsbCount = reader.Bits(kLsbBits);
    for (uint32_t i = order; i < length; ++i) {
        int32_t x = 0;
        for (uint32_t k = 0; k < order; ++k) {
            x += predictors[method][k] * values[i - k - 1];
        }
        int32_t value = reader.Rice(lsbCount, kMaxRiceRun);
        value += x >= 0 ? -((x + 4) / 8) : (-x + 3) / 8;
        if (!reader.Ok() || !valid(value)) {
            return false;
        }
        values[i] = static_cast<Value>(value);
    }
    return reader.Ok();
}

bool ReadFilters(DstBitReader& reader, DstFrameHeader& header)
{
    constexpr int32_t kLimit = 1 << (kCoefficientBits - 1);
    for (uint32_t f = 0; f < header.filterCount; ++f) {
        const uint32_t order = reader.Bits(kOrderBits) + 1;
        header.filterOrder[f] = order;
        auto plain = [&] { return reader.Signed(kCoefficientBits); };
        auto valid = [](int32_t c) { return c >= -kLimit && c < kLimit; };
        if (!ReadSet(reader, order, kFilterPredictors, header.coefficients[f].data(), plain, valid)) {
            return false;
        }
    }
    return true;
}

bool ReadTables(DstBitReader& reader, DstFrameHeader& header)
{
    constexpr int32_t kLimit = 1 << kProbabilityBits;
    for (uint32_t t = 0; t < header.tableCount; ++t) {
        const uint32_t length = reader.Bits(kTableLengthBits) + 1;
        header.tableLength[t] = length;
        if (length == 1) {
            // A one-entry table is not sent: it codes every bit at probability 1/2.
            header.probability[t][0] = kLimit;
            continue;
        }
        auto plain = [&] { return reader.Bits(kProbabilityBits) + 1; };
        auto valid = [](int32_t p) { return p >= 1 && p <= kLimit; };
        if (!ReadSet(reader, length, kTablePredictors, header.probability[t].data(), plain, valid)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool ReadDstFrameHeader(DstBitReader& reader, uint16_t channels, uint32_t frameBytes, DstFrameHeader& header)
{
    if (channels == 0 || channels > kMaxChannels || frameBytes > kMaxFrameBytes ||
        frameBytes * 8 < 2 * kMinFilterSegmentBits) {
        return false;
    }
    const bool sameSegmentation = reader.Bit() == 1;
    if (!ReadSegmentation(reader, channels, frameBytes, {kMaxFilterSegmentLengths, kMinFilterSegmentBits},
                          header.filterSegments)) {
        return false;
    }
    if (sameSegmentation) {
        header.tableSegments = header.filterSegments;
    } else if (!ReadSegmentation(reader, channels, frameBytes,
                                 {kMaxTableSegmentLengths, kMinTableSegmentBits}, header.tableSegments)) {
        return false;
    }
    const uint32_t maxElements = 2u * channels;
    const bool sameMapping = reader.Bit() == 1;
    if (!ReadMapping(reader, channels, header.filterSegments, maxElements, header.filterOf,
                     header.filterCount)) {
        return false;
    }
    if (sameMapping) {
        for (uint16_t c = 0; c < channels; ++c) {
            if (header.tableSegments.count[c] != header.filterSegments.count[c]) {
                return false;
            }
        }
        header.tableOf = header.filterOf;
        header.tableCount = header.filterCount;
    } else if (!ReadMapping(reader, channels, header.tableSegments, maxElements, header.tableOf,
                            header.tableCount)) {
        return false;
    }
    for (uint16_t c = 0; c < channels; ++c) {
        header.halfProbability[c] = reader.Bit() == 1;
    }
    return ReadFilters(reader, header) && ReadTables(reader, header) && reader.Ok();
}

} // namespace sonavel::dst
