#pragma once

#include "tests/plugins/ToneSamples.h"

#include <cstdint>
#include <vector>

namespace sonavel::test {

// A CAF file of ALAC packets of 4096 frames stored uncompressed (the escape ALAC encoders use for
// noise), which carries any bit depth ALAC takes: Debian's encoder writes 16 and 24 bits only.
// `samples` are those of a WAVE file of the layout, a whole number of packets of them.
std::vector<uint8_t> UncompressedAlacCaf(const PcmLayout& layout, const std::vector<uint8_t>& samples);

} // namespace sonavel::test
