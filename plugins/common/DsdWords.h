#pragma once

#include <cstddef>
#include <cstdint>

namespace sonavel::dsd {

// One stretch of `length` bytes of each channel, channel c's at channelBytes + c × stride, interleaved
// by byte into `out`; `mirrorBits` turns bytes holding their earliest sample in bit 0 around.
void InterleaveChannelBytes(const uint8_t* channelBytes, size_t stride, uint16_t channels, size_t length,
                            bool mirrorBits, uint8_t* out) noexcept;

// Sound data interleaved by byte (one byte per channel in turn, the earliest sample in each
// byte's top bit) turned into the channel words the player takes, frame after frame.

// Native words: four bytes of a channel in time order. Reads frames × channels × 4 bytes and
// writes as many.
void InterleavedToNativeWords(const uint8_t* in, size_t frames, uint16_t channels, uint8_t* out) noexcept;

// DSD-over-PCM words: two bytes of a channel under a marker byte (0x05 on the first frame, then
// alternating with 0xFA), little-endian. Reads frames × channels × 2 bytes, writes frames ×
// channels × 4.
void InterleavedToDopWords(const uint8_t* in, size_t frames, uint16_t channels, uint8_t* out) noexcept;

} // namespace sonavel::dsd
