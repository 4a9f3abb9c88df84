#include "tests/plugins/ToneSamples.h"

#include <cmath>
#include <cstring>

namespace sonavel::test {

namespace {

double Tone(uint32_t n, uint16_t ch, uint32_t& noise)
{
    noise = noise * 1103515245 + 12345;
    return std::sin(n * (0.01 + 0.003 * ch) + ch) * 0.6 + ((noise >> 16) % 1000) / 1000.0 * 0.1;
}

} // namespace

std::string Describe(const PcmLayout& layout)
{
    return std::to_string(layout.bits) + "bit_" + std::to_string(layout.channels) + "ch_" +
           std::to_string(layout.rate);
}

std::vector<uint8_t> ToneSamples(const PcmLayout& layout, uint32_t frames)
{
    const uint32_t bytes = SampleBytes(layout);
    const double full = std::ldexp(1.0, layout.bits - 1) - 1;
    std::vector<uint8_t> out;
    out.reserve(size_t{frames} * layout.channels * bytes);
    uint32_t noise = 12345;
    for (uint32_t n = 0; n < frames; ++n) {
        for (uint16_t ch = 0; ch < layout.channels; ++ch) {
            auto v =
                static_cast<int64_t>(Tone(n, ch, noise) * full) * (int64_t{1} << (8 * bytes - layout.bits));
            if (layout.bits == 8) {
                v += 128;
            }
            for (uint32_t b = 0; b < bytes; ++b) {
                out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * b)));
            }
        }
    }
    return out;
}

std::vector<uint8_t> FloatToneSamples(uint16_t channels, uint32_t frames)
{
    std::vector<uint8_t> out(size_t{frames} * channels * 4);
    uint32_t noise = 12345;
    uint8_t* at = out.data();
    for (uint32_t n = 0; n < frames; ++n) {
        for (uint16_t ch = 0; ch < channels; ++ch, at += 4) {
            const auto v = static_cast<float>(Tone(n, ch, noise));
            std::memcpy(at, &v, 4);
        }
    }
    return out;
}

} // namespace sonavel::test
