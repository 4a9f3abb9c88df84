#pragma once

#include <cstdint>
#include <span>

namespace sonavel::dst {

// The CRC a DSDIFF DSTC chunk holds for a frame: CRC-32 with the generator polynomial 0x04C11DB7,
// most significant bit first, register preset to all ones and no final inversion (the MPEG
// systems CRC), over the frame's decoded DSD bytes.
uint32_t DstFrameCrc(std::span<const uint8_t> dsd);

} // namespace sonavel::dst
