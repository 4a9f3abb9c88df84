#pragma once

#include "DstBitReader.h"
#include "DstLimits.h"

#include <array>
#include <cstdint>

namespace sonavel::dst {

// How a frame's bits of each channel are cut into segments, each with its own filter or table.
struct DstSegmentation {
    std::array<uint8_t, kMaxChannels> count{};
    // Segment s of channel c covers bits start[c][s] up to start[c][s + 1].
    std::array<std::array<uint32_t, kMaxSegments + 1>, kMaxChannels> start{};
};

// Everything a coded frame states before its arithmetic-coded data.
struct DstFrameHeader {
    DstSegmentation filterSegments;
    DstSegmentation tableSegments;
    // The filter and the probability table of each channel's segments.
    std::array<std::array<uint8_t, kMaxSegments>, kMaxChannels> filterOf{};
    std::array<std::array<uint8_t, kMaxSegments>, kMaxChannels> tableOf{};
    uint32_t filterCount = 0;
    uint32_t tableCount = 0;
    // A channel whose first bits (as many as its first filter's order) are coded at probability 1/2.
    std::array<bool, kMaxChannels> halfProbability{};
    std::array<uint32_t, kMaxElements> filterOrder{};
    std::array<std::array<int16_t, kMaxFilterOrder>, kMaxElements> coefficients{};
    std::array<uint32_t, kMaxElements> tableLength{};
    // Probabilities out of 256 (1 to 128) by the magnitude of the prediction.
    std::array<std::array<uint8_t, kMaxTableLength>, kMaxElements> probability{};
};

// Reads the header of a coded frame, from the bit after the "coded" flag up to the first bit of the
// arithmetic-coded data; false when a field is out of range or the frame ends inside the header.
bool ReadDstFrameHeader(DstBitReader& reader, uint16_t channels, uint32_t frameBytes, DstFrameHeader& header);

} // namespace sonavel::dst
