#pragma once

#include <cstdint>

namespace sonavel {

// DSD over PCM: each 24-bit PCM sample carries a marker byte and two DSD bytes. The marker
// alternates 0x05, 0xFA, 0x05, ... on every output frame; a DAC that sees the alternation break
// leaves DSD mode. A marker state of 0 stands for 0x05 next, 1 for 0xFA next.
inline constexpr uint32_t kDopMarkerFirst = 0x05;
inline constexpr uint32_t kDopMarkerSecond = 0xFA;

constexpr uint32_t DopMarkerByte(uint32_t markerState) noexcept
{
    // 0x05 ^ 0xFF = 0xFA: a branch-free choice between the two markers.
    return kDopMarkerFirst ^ (0xFFu * (markerState & 1u));
}

// A DoP channel word: marker in bits 31..24, the earlier DSD byte in bits 23..16, the later in 15..8.
constexpr uint32_t DopWord(uint32_t markerState, uint32_t earlierByte, uint32_t laterByte) noexcept
{
    return DopMarkerByte(markerState) << 24 | (earlierByte & 0xFFu) << 16 | (laterByte & 0xFFu) << 8;
}

// The DoP word of one half of a native DSD channel word: half 0 carries the word's first two
// bytes as stored, which are the earlier in time, half 1 the last two.
constexpr uint32_t DopHalfWord(uint32_t markerState, uint32_t dsdWord, uint32_t half) noexcept
{
    const uint32_t pair = dsdWord >> (16 * half);
    return DopWord(markerState, pair, pair >> 8);
}

// DoP silence: DSD idle bytes 0x96 under the marker the alternation calls for.
constexpr uint32_t DopSilenceWord(uint32_t markerState) noexcept
{
    return DopWord(markerState, 0x96, 0x96);
}

} // namespace sonavel
