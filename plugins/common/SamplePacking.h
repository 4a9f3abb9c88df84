#pragma once

#include <cstddef>
#include <cstdint>

namespace sonavel::pcm {

namespace detail {

template <typename Sample, int Bytes>
void PackTop(const Sample* in, size_t count, size_t inStride, uint32_t shift, uint8_t* out,
             size_t outStride) noexcept
{
    for (size_t i = 0; i < count; ++i, in += inStride, out += outStride) {
        const uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(*in)) << shift;
        if constexpr (Bytes == 1) {
            out[0] = static_cast<uint8_t>((v >> 24) ^ 0x80);
        } else {
            for (int b = 0; b < Bytes; ++b) {
                out[b] = static_cast<uint8_t>(v >> (8 * (4 - Bytes + b)));
            }
        }
    }
}

} // namespace detail

// Writes `count` samples, `inStride` apart in `in`, as the little-endian words the player takes
// (`bytes` bytes each, `outStride` apart): each sample shifted left by `shift` so that its top bit
// is bit 31, then its top `bytes` bytes kept. Narrower samples thus come out left-justified, and
// 1-byte words unsigned. Nothing is rounded: the bits cut off are zero for samples of `bytes` × 8
// bits or fewer.
template <typename Sample>
void PackSamples(const Sample* in, size_t count, size_t inStride, uint32_t shift, int bytes, uint8_t* out,
                 size_t outStride) noexcept
{
    switch (bytes) {
    case 1:
        detail::PackTop<Sample, 1>(in, count, inStride, shift, out, outStride);
        break;
    case 2:
        detail::PackTop<Sample, 2>(in, count, inStride, shift, out, outStride);
        break;
    case 3:
        detail::PackTop<Sample, 3>(in, count, inStride, shift, out, outStride);
        break;
    default:
        detail::PackTop<Sample, 4>(in, count, inStride, shift, out, outStride);
        break;
    }
}

} // namespace sonavel::pcm
