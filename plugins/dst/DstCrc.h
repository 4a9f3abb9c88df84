#pragma once

#include <cstdint>
#include <span>

namespace sonavel::dst {

// CRC-32 with the generator polynomial 0x04C11DB7 in the forms a DSDIFF DSTC chunk may hold. The
// DSDIFF documents do not fix the form (nor whether it covers the frame's DSD or its coded bytes),
// so a reader learns a file's from its first checked frame and holds every later frame to it.
enum class DstCrcForm : uint8_t {
    kMpeg,       // most significant bit first, preset to ones, no final inversion (MPEG systems)
    kBzip2,      // most significant bit first, preset to ones, inverted at the end
    kIeee,       // least significant bit first, preset to ones, inverted at the end (zlib)
    kZeroPreset, // most significant bit first, preset to zero, no final inversion
};

inline constexpr DstCrcForm kDstCrcForms[] = {DstCrcForm::kMpeg, DstCrcForm::kBzip2, DstCrcForm::kIeee,
                                              DstCrcForm::kZeroPreset};

uint32_t DstCrc(std::span<const uint8_t> bytes, DstCrcForm form);

} // namespace sonavel::dst
