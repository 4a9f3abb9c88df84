/*
 * Converts DSD byte streams for the player. It interleaves per-channel byte runs by byte, then
 * turns the interleaved data into native 4-byte channel words or DSD-over-PCM words. Each public
 * function first runs a stereo fast path (SSE2, with SSSE3 checked at run time for interleaving)
 * on whole groups. Scalar code then finishes the rest, starting from the count the fast path
 * returns. Without SSE2 the fast paths return 0 and the scalar code does all the work.
 */
#include "DsdWords.h"

#include "platform/CpuFeatures.h"

#include <array>

#if defined(__SSE2__)
#include <tmmintrin.h>
#endif

namespace sonavel::dsd {

namespace {

constexpr uint8_t kDopMarkerFirst = 0x05;
constexpr uint8_t kDopMarkerSecond = 0xFA;

// Each entry is its index with the bit order reversed: 0x01 → 0x80, 0x06 → 0x60.
constexpr std::array<uint8_t, 256> kMirroredBytes = [] {
    std::array<uint8_t, 256> table{};
    for (int value = 0; value < 256; ++value) {
        for (int bit = 0; bit < 8; ++bit) {
            table[value] = static_cast<uint8_t>(table[value] | ((value >> bit) & 1) << (7 - bit));
        }
    }
    return table;
}();

// Starts at byte index `first` so it carries on after the fast path; byte k of channel c goes to
// out[k × channels + c], so with stereo, k=3 and c=1 it goes to out[7].
void InterleaveBytes(const uint8_t* channelBytes, size_t stride, uint16_t channels, size_t first,
                     size_t length, bool mirrorBits, uint8_t* out) noexcept
{
    for (uint16_t c = 0; c < channels; ++c) {
        const uint8_t* from = channelBytes + c * stride;
        uint8_t* to = out + first * channels + c;
        for (size_t k = first; k < length; ++k, to += channels) {
            *to = mirrorBits ? kMirroredBytes[from[k]] : from[k];
        }
    }
}

void NativeFrames(const uint8_t* in, size_t frames, uint16_t channels, uint8_t* out) noexcept
{
    for (size_t f = 0; f < frames; ++f, in += 4 * channels, out += 4 * channels) {
        for (uint16_t c = 0; c < channels; ++c) {
            for (int k = 0; k < 4; ++k) {
                // Example, stereo: input L0 R0 L1 R1 L2 R2 L3 R3 becomes L0 L1 L2 L3 R0 R1 R2 R3.
                out[4 * c + k] = in[k * channels + c];
            }
        }
    }
}

// `first` is the index of the first frame in the run: it sets the marker phase.
void DopFrames(const uint8_t* in, size_t first, size_t frames, uint16_t channels, uint8_t* out) noexcept
{
    // The marker is chosen by absolute frame index, so a run resumed at an odd frame starts with
    // 0xFA.
    for (size_t f = first; f < first + frames; ++f, in += 2 * channels, out += 4 * channels) {
        const uint8_t marker = f % 2 == 0 ? kDopMarkerFirst : kDopMarkerSecond;
        for (uint16_t c = 0; c < channels; ++c) {
            out[4 * c] = 0x00;
            // Output bytes are 0, later byte, earlier byte, marker: as a little-endian word, the
            // earlier byte sits above the later one.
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
    // Masking keeps the even (left) bytes, and the shift moves the odd (right) bytes down. Each
    // 16-bit lane then holds at most 255, so packus saturates nothing and only concatenates.
    const __m128i even = _mm_set1_epi16(0x00FF);
    return {_mm_packus_epi16(_mm_and_si128(low, even), _mm_and_si128(high, even)),
            _mm_packus_epi16(_mm_srli_epi16(low, 8), _mm_srli_epi16(high, 8))};
}

// Each byte's bits in reverse order, sixteen bytes at a time: each nibble looked up mirrored and
// moved to the other half of its byte.
__attribute__((target("ssse3"))) __m128i MirrorBits(__m128i bytes) noexcept
{
    // Maps each nibble to its reverse, 0x1 → 0x8. For byte 0x01 the low nibble becomes 0x8,
    // shifted to 0x80, and the high nibble gives 0, so the result is 0x80.
    const __m128i mirrored = _mm_setr_epi8(0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE, 0x1, 0x9, 0x5, 0xD, 0x3, 0xB,
                                           0x7, 0xF);
    const __m128i nibble = _mm_set1_epi8(0x0F);
    const __m128i low = _mm_shuffle_epi8(mirrored, _mm_and_si128(bytes, nibble));
    const __m128i high = _mm_shuffle_epi8(mirrored, _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble));
    // Shifting 16-bit lanes left by 4 moves no bits across bytes, since each byte of low is at
    // most 0x0F.
    return _mm_or_si128(_mm_slli_epi16(low, 4), high);
}

// Stereo, sixteen bytes of each channel at a time; returns the bytes per channel done.
__attribute__((target("ssse3"))) size_t InterleaveStereoBlocks(const uint8_t* left, const uint8_t* right,
                                                               size_t length, bool mirrorBits, uint8_t* out) noexcept
{
    size_t k = 0;
    for (; k + 16 <= length; k += 16) {
        __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + k));
        __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + k));
        if (mirrorBits) {
            l = MirrorBits(l);
            r = MirrorBits(r);
        }
        // unpacklo pairs the first eight bytes of each channel as L0 R0 L1 R1 ..., and unpackhi
        // pairs the last eight.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k), _mm_unpacklo_epi8(l, r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k + 16), _mm_unpackhi_epi8(l, r));
    }
    return k;
}

size_t InterleaveStereoGroups(const uint8_t* left, const uint8_t* right, size_t length, bool mirrorBits,
                              uint8_t* out) noexcept
{
    // Returning 0 without SSSE3 leaves every byte to the scalar loop.
    return CpuHasSsse3() ? InterleaveStereoBlocks(left, right, length, mirrorBits, out) : 0;
}

// Four stereo frames per 32 bytes in and out; returns the frames done.
size_t NativeStereoGroups(const uint8_t* in, size_t frames, uint8_t* out) noexcept
{
    size_t f = 0;
    for (; f + 4 <= frames; f += 4) {
        // Four frames take 8 bytes each; the split gives each channel's 4 words, and the 32-bit
        // unpacks put them back as L R L R by frame.
        const StereoBytes bytes = SplitStereo(in + 8 * f);
        auto* frames4 = reinterpret_cast<__m128i*>(out + 8 * f);
        _mm_storeu_si128(frames4, _mm_unpacklo_epi32(bytes.left, bytes.right));
        _mm_storeu_si128(frames4 + 1, _mm_unpackhi_epi32(bytes.left, bytes.right));
    }
    return f;
}

// Eight stereo frames per 32 bytes in and 64 out, starting on a 0x05 frame; returns the frames
// done.
size_t DopStereoGroups(const uint8_t* in, size_t frames, uint8_t* out) noexcept
{
    // Each 16-byte store holds two stereo frames, one even and one odd, hence 0x05, 0x05, 0xFA,
    // 0xFA. The loop starts at frame 0 and moves in steps of 8, so `done` stays even and DopFrames
    // keeps the phase.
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
        // Widening with zero puts each 16-bit pair in the low half of a 32-bit lane; the shift by
        // 8 then sets it under the marker byte.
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
// Scalar-only builds: no frames are done here.
size_t InterleaveStereoGroups(const uint8_t*, const uint8_t*, size_t, bool, uint8_t*) noexcept
{
    return 0;
}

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

void InterleaveChannelBytes(const uint8_t* channelBytes, size_t stride, uint16_t channels, size_t length,
                            bool mirrorBits, uint8_t* out) noexcept
{
    const uint8_t* right = channelBytes + stride;
    // Example, stereo with length 40: the blocks of 16 cover 32 bytes per channel, and
    // InterleaveBytes does bytes 32..39.
    const size_t done =
        channels == 2 ? InterleaveStereoGroups(channelBytes, right, length, mirrorBits, out) : 0;
    InterleaveBytes(channelBytes, stride, channels, done, length, mirrorBits, out);
}

void InterleavedToNativeWords(const uint8_t* in, size_t frames, uint16_t channels, uint8_t* out) noexcept
{
    const size_t done = channels == 2 ? NativeStereoGroups(in, frames, out) : 0;
    // Native frames take 4 × channels bytes in and give as many out, so both pointers advance by
    // the same amount.
    NativeFrames(in + 4 * channels * done, frames - done, channels, out + 4 * channels * done);
}

void InterleavedToDopWords(const uint8_t* in, size_t frames, uint16_t channels, uint8_t* out) noexcept
{
    const size_t done = channels == 2 ? DopStereoGroups(in, frames, out) : 0;
    // DoP reads 2 bytes per channel per frame but writes 4; `done` is passed as the first index to
    // keep the marker phase.
    DopFrames(in + 2 * channels * done, done, frames - done, channels, out + 4 * channels * done);
}

} // namespace sonavel::dsd
