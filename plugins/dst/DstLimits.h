#pragma once

#include <cstdint>

namespace sonavel::dst {

// The bounds of the DST frame syntax and of what this decoder takes on.
inline constexpr uint16_t kMaxChannels = 32;
// Bytes of one channel in one frame: 1/75 s. DSD64 has 4704; the bound leaves room for DSD1024.
inline constexpr uint32_t kMaxFrameBytes = 1u << 17;
inline constexpr uint32_t kMaxFilterOrder = 128;
inline constexpr uint32_t kMaxTableLength = 64;
// Segment lengths a channel may state for its filters and its tables; its last segment, which
// runs to the end of the frame, comes on top.
inline constexpr uint32_t kMaxFilterSegmentLengths = 4;
inline constexpr uint32_t kMaxTableSegmentLengths = 8;
inline constexpr uint32_t kMaxSegments = kMaxTableSegmentLengths + 1;
// Shortest segment, in bits, for filters and for probability tables.
inline constexpr uint32_t kMinFilterSegmentBits = 1024;
inline constexpr uint32_t kMinTableSegmentBits = 32;
// Filters and tables a frame may define: two per channel.
inline constexpr uint32_t kMaxElements = 2 * kMaxChannels;
// A filter predicts from 128 past bits, looked up eight at a time.
inline constexpr uint32_t kLookupTables = kMaxFilterOrder / 8;

} // namespace sonavel::dst
