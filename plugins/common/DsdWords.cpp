#include "DsdWords.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace sonavel::dsd {

namespace {

constexpr uint8_t kDopMarkerFirst = 0x05;
constexpr uint8_t kDopMarkerSecond = 0xFA;

void NativeFrames(const uint8_t* in, size_t frames, uint16_t channels, uint8_t* out) noexcept
{
    for (size_t f = 0; f < frames; ++f, in += 4 * channels, out += 4 * channels) {
        for (uint16_t c = 0; c < channels; ++c) {
            for (int k = 0; k < 4; ++k) {
                out[4 * c + k] = in[k * channels + c];
            }
        }
    }
}

// `first` is the index of the first frame in the run: it sets the marker phase.
void DopFrames(const uint8_t* in, size_t first, size_t frames, uint16_t channels, uint8_t* out) noexcept
{
    for (size_t f = first; f < first + frames; ++f, in += 2 * channels, out += 4 * channels) {
        const uint8_t marker = f % 2 == 0 ? kDopMarkerFirst : kDopMarkerSecond;
        for (uint16_t c = 0; c < channels; ++c) {
            out[4 * c] = 0x00;
            out[4 * c + 1] = in[channels + c];
            out[4 * c + 2] = in[c];
            out[4 * c + 3] = marker;
        }
    }
}

#if defined(__SSE2__)
// Stereo: 32 input bytes split into the 16 bytes of each channel, in time order.
struct StereoBytes {
    __m128i left;
    __m128i right;
};

StereoBytes SplitStereo(const uint8_t* in) noexcept
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 16));
    const __m128i even = _mm_set1_epi16(0x00FF);
    return {_mm_packus_epi16(_mm_and_si128(low, even), _mm_and_si128(high, even)),
            _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8))};
}

// Four stereo frames per 32 bytes in and out; returns the frames done.
size_t NativeStereoGroups(const uint8_t* in, size_t frames, uint8_t* out) noexcept
{
    size_t f = 0;
    for (; f + 4 <= frames; f += 4) {
        const StereoBytes bytes = SplitStereo(in + 8 * f);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * f), _mm_unpacklo_epi32(bytes.left, bytes.right));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * f + 16), _mm_unpackhi_epi32(bytes.left, bytes.right));
    }
    return f;
}

// Eight stereo frames per 32 bytes in and 64 out, starting on a 0x05 frame; returns the frames
// done.
size_t DopStereoGroups(const uint8_t* in, size_t frames, uint8_t* out) noexcept
{
    const __m128i markers = _mm_setr_epi32(kDopMarkerFirst << 24, kDopMarkerFirst << 24,
                                           static_cast<int>(uint32_t{kDopMarkerSecond} << 24),
                                           static_cast<int>(uint32_t{kDopMarkerSecond} << 24));
    const __m128i zero = _mm_setzero_si128();
    size_t f = 0;
    for (; f + 8 <= frames; f += 8) {
        StereoBytes bytes = SplitStereo(in + 4 * f);
        // Each channel's byte pairs swapped, so that the earlier byte lands above the later one.
        bytes.left = _mm_or_si128(_mm_srli_epi16(bytes.left, 8), _mm_slli_epi16(bytes.left, 8));
        bytes.right = _mm_or_si128(_mm_srli_epi16(bytes.right, 8), _mm_slli_epi16(bytes.right, 8));
        // Pairs in frame order, left then right, each in bits 23..8 under its frame's marker.
        const __m128i early = _mm_unpacklo_epi16(bytes.left, bytes.right);
        const __m128i late = _mm_unpackhi_epi16(bytes.left, bytes.right);
        const __m128i words[4] = {_mm_unpacklo_epi16(early, zero), _mm_unpackhi_epi16(early, zero),
                                  _mm_unpacklo_epi16(late, zero), _mm_unpackhi_epi16(late, zero)};
        for (int k = 0; k < 4; ++k) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * f + 16 * k),
                             _mm_or_si128(_mm_slli_epi32(words[k], 8), markers));
        }
    }
    return f;
}
#else
size_t NativeStereoGroups(const uint8_t*, size_t, uint8_t*) noexcept
{
    return 0;
}

size_t DopStereoGroups(const uint8_t*, size_t, uint8_t*) noexcept
{
    return 0;
}
#endif

} // namespace

void InterleavedToNativeWords(const uint8_t* in, size_t frames, uint16_t channels, uint8_t* out) noexcept
{
    const size_t done = channels == 2 ? NativeStereoGroups(in, frames, out) : 0;
    NativeFrames(in + 4 * channels * done, frames - done, channels, out + 4 * channels * done);
}

void InterleavedToDopWords(const uint8_t* in, size_t frames, uint16_t channels, uint8_t* out) noexcept
{
    const size_t done = channels == 2 ? DopStereoGroups(in, frames, out) : 0;
    DopFrames(in + 2 * channels * done, done, frames - done, channels, out + 4 * channels * done);
}

} // namespace sonavel::dsd
