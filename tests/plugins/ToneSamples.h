#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sonavel::test {

// The layout of a PCM test signal.
struct PcmLayout {
    uint16_t bits;
    uint16_t channels;
    uint32_t rate;
};

// "24bit_2ch_96000"-like names for parameterised cases.
std::string Describe(const PcmLayout& layout);

// Bytes of one sample of the layout in a WAVE file.
inline uint32_t SampleBytes(const PcmLayout& layout)
{
    return (layout.bits + 7u) / 8u;
}

// Tones with a little noise, so that encoders use their predictors and residual coding, as the
// little-endian samples of a WAVE file: left-justified in whole bytes (the low bits of a 20-bit
// sample zero), 8-bit ones unsigned.
std::vector<uint8_t> ToneSamples(const PcmLayout& layout, uint32_t frames);

// The same tones as 32-bit float samples in [-1, 1], as a float WAVE file holds them.
std::vector<uint8_t> FloatToneSamples(uint16_t channels, uint32_t frames);

} // namespace sonavel::test
