#include "drivers/alsa/AlsaFormats.h"

#include "platform/CpuFeatures.h"
#include "platform/WordBytes.h"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace sonavel {

namespace {

constexpr AlsaSampleFormat kPcmFormats[] = {
    {SND_PCM_FORMAT_S32_LE, ASIOSTInt32LSB, 4, false},
    {SND_PCM_FORMAT_S24_3LE, ASIOSTInt24LSB, 3, false},
    {SND_PCM_FORMAT_S24_LE, ASIOSTInt32LSB24, 4, false},
    {SND_PCM_FORMAT_S16_LE, ASIOSTInt16LSB, 2, false},
    {SND_PCM_FORMAT_FLOAT_LE, ASIOSTFloat32LSB, 4, false},
};

// The host's DSD bytes come in time order, the earliest bit most significant.
constexpr AlsaSampleFormat kDsdFormats[] = {
    {SND_PCM_FORMAT_DSD_U32_BE, ASIOSTDSDInt8MSB1, 4, false},
    {SND_PCM_FORMAT_DSD_U32_LE, ASIOSTDSDInt8MSB1, 4, true},
    {SND_PCM_FORMAT_DSD_U16_BE, ASIOSTDSDInt8MSB1, 2, false},
    {SND_PCM_FORMAT_DSD_U16_LE, ASIOSTDSDInt8MSB1, 2, true},
    {SND_PCM_FORMAT_DSD_U8, ASIOSTDSDInt8MSB1, 1, false},
};

constexpr uint8_t kDsdSilence = 0x96;

} // namespace

std::span<const AlsaSampleFormat> PcmFormatCandidates()
{
    return kPcmFormats;
}

std::span<const AlsaSampleFormat> DsdFormatCandidates()
{
    return kDsdFormats;
}

namespace {

// One channel into every `stride`-th sample of the card's frames; Width is a constant so that each
// copy is a single move.
template <size_t Width>
void InterleaveChannel(const uint8_t* channel, bool reversed, uint8_t silence, size_t frames, uint8_t* out,
    size_t stride) noexcept
{
    if (channel == nullptr) {
        for (size_t frame = 0; frame < frames; ++frame, out += stride) {
            std::memset(out, silence, Width);
        }
    } else if (reversed) {
        for (size_t frame = 0; frame < frames; ++frame, out += stride, channel += Width) {
            for (size_t i = 0; i < Width; ++i) {
                out[i] = channel[Width - 1 - i];
            }
        }
    } else {
        for (size_t frame = 0; frame < frames; ++frame, out += stride, channel += Width) {
            std::memcpy(out, channel, Width);
        }
    }
}

// The common stereo case in one pass: each frame is one store of both samples side by side, which
// the compiler vectorises; `Reversed` turns each sample's bytes around on the way.
template <typename Sample, typename Frame, bool Reversed = false>
void InterleavePair(const uint8_t* left, const uint8_t* right, size_t frames, uint8_t* out) noexcept
{
    static_assert(sizeof(Frame) == 2 * sizeof(Sample));
    for (size_t frame = 0; frame < frames; ++frame) {
        Sample first;
        Sample second;
        std::memcpy(&first, left + frame * sizeof(Sample), sizeof(Sample));
        std::memcpy(&second, right + frame * sizeof(Sample), sizeof(Sample));
        if constexpr (Reversed) {
            first = ByteSwap(first);
            second = ByteSwap(second);
        }
        const Frame both = static_cast<Frame>(first) | static_cast<Frame>(second) << (8 * sizeof(Sample));
        std::memcpy(out + frame * sizeof(Frame), &both, sizeof(Frame));
    }
}

// Stereo 1-byte samples, sixteen frames at a time in two byte interleaves (an unpack each where
// SSE2 is there), the rest one frame at a time.
void InterleaveBytePairs(const uint8_t* left, const uint8_t* right, size_t frames, uint8_t* out) noexcept
{
    using Bytes = uint8_t __attribute__((vector_size(16)));
    size_t frame = 0;
    for (; frame + 16 <= frames; frame += 16) {
        Bytes l;
        Bytes r;
        std::memcpy(&l, left + frame, sizeof l);
        std::memcpy(&r, right + frame, sizeof r);
        const Bytes early = __builtin_shufflevector(l, r, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
        const Bytes late =
            __builtin_shufflevector(l, r, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
        std::memcpy(out + 2 * frame, &early, sizeof early);
        std::memcpy(out + 2 * frame + sizeof early, &late, sizeof late);
    }
    InterleavePair<uint8_t, uint16_t>(left + frame, right + frame, frames - frame, out + 2 * frame);
}

#if defined(__x86_64__)
// Stereo 3-byte samples, four frames at a time: a 16-byte load of each channel, shuffled into the
// first 16 and the last 8 bytes of the four frames. The loads reach 4 bytes past the group's
// samples, so only groups with two more frames after them are done here; returns the frames done.
__attribute__((target("ssse3"))) size_t InterleavePair24Groups(
    const uint8_t* left, const uint8_t* right, size_t frames, uint8_t* out) noexcept
{
    constexpr size_t kWidth = 3;
    constexpr size_t kGroupReach = 6;
    const __m128i leftEarly = _mm_setr_epi8(0, 1, 2, -1, -1, -1, 3, 4, 5, -1, -1, -1, 6, 7, 8, -1);
    const __m128i rightEarly = _mm_setr_epi8(-1, -1, -1, 0, 1, 2, -1, -1, -1, 3, 4, 5, -1, -1, -1, 6);
    const __m128i leftLate = _mm_setr_epi8(-1, -1, 9, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    const __m128i rightLate = _mm_setr_epi8(7, 8, -1, -1, -1, 9, 10, 11, -1, -1, -1, -1, -1, -1, -1, -1);
    size_t frame = 0;
    for (; frame + kGroupReach <= frames; frame += 4) {
        const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + frame * kWidth));
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + frame * kWidth));
        uint8_t* target = out + frame * 2 * kWidth;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target),
            _mm_or_si128(_mm_shuffle_epi8(l, leftEarly), _mm_shuffle_epi8(r, rightEarly)));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(target + 16),
            _mm_or_si128(_mm_shuffle_epi8(l, leftLate), _mm_shuffle_epi8(r, rightLate)));
    }
    return frame;
}

size_t InterleavePair24Fast(const uint8_t* left, const uint8_t* right, size_t frames, uint8_t* out) noexcept
{
    return CpuHasSsse3() ? InterleavePair24Groups(left, right, frames, out) : 0;
}
#else
size_t InterleavePair24Fast(const uint8_t*, const uint8_t*, size_t, uint8_t*) noexcept
{
    return 0;
}
#endif

// Stereo 3-byte samples, a frame per 8-byte store: each load takes a byte of the channel's next
// sample and each store reaches two bytes into the next frame, which is written afterwards; the
// last frame is copied exactly.
void InterleavePair24(const uint8_t* left, const uint8_t* right, size_t frames, uint8_t* out) noexcept
{
    constexpr size_t kWidth = 3;
    if (frames == 0) {
        return;
    }
    for (size_t frame = InterleavePair24Fast(left, right, frames, out); frame + 1 < frames; ++frame) {
        uint32_t first;
        uint32_t second;
        std::memcpy(&first, left + frame * kWidth, sizeof first);
        std::memcpy(&second, right + frame * kWidth, sizeof second);
        const uint64_t both = (first & 0xFFFFFFu) | uint64_t{second & 0xFFFFFFu} << (8 * kWidth);
        std::memcpy(out + frame * 2 * kWidth, &both, sizeof both);
    }
    const size_t last = frames - 1;
    std::memcpy(out + last * 2 * kWidth, left + last * kWidth, kWidth);
    std::memcpy(out + last * 2 * kWidth + kWidth, right + last * kWidth, kWidth);
}

// Both channels of a stereo card in one pass; false for the reversed layouts without one.
template <size_t Width>
bool InterleaveStereo(
    const uint8_t* left, const uint8_t* right, bool reversed, size_t frames, uint8_t* out) noexcept
{
    if constexpr (Width == 1) {
        InterleaveBytePairs(left, right, frames, out);
    } else if constexpr (Width == 2) {
        reversed ? InterleavePair<uint16_t, uint32_t, true>(left, right, frames, out)
                 : InterleavePair<uint16_t, uint32_t>(left, right, frames, out);
    } else if constexpr (Width == 3) {
        if (reversed) {
            return false;
        }
        InterleavePair24(left, right, frames, out);
    } else {
        reversed ? InterleavePair<uint32_t, uint64_t, true>(left, right, frames, out)
                 : InterleavePair<uint32_t, uint64_t>(left, right, frames, out);
    }
    return true;
}

template <size_t Width>
void InterleaveAll(const AlsaSampleFormat& format, std::span<const uint8_t* const> channels, size_t frames,
    uint8_t* out) noexcept
{
    if constexpr (std::endian::native == std::endian::little) {
        if (channels.size() == 2 && channels[0] != nullptr && channels[1] != nullptr &&
            InterleaveStereo<Width>(channels[0], channels[1], format.reversedBytes, frames, out)) {
            return;
        }
    }
    const uint8_t silence = format.IsDsd() ? kDsdSilence : 0;
    const size_t stride = Width * channels.size();
    for (size_t index = 0; index < channels.size(); ++index) {
        InterleaveChannel<Width>(
            channels[index], format.reversedBytes, silence, frames, out + index * Width, stride);
    }
}

} // namespace

void InterleaveForCard(const AlsaSampleFormat& format, std::span<const uint8_t* const> channels,
    size_t frames, std::span<uint8_t> out)
{
    switch (format.bytesPerChannelFrame) {
    case 1:
        InterleaveAll<1>(format, channels, frames, out.data());
        break;
    case 2:
        InterleaveAll<2>(format, channels, frames, out.data());
        break;
    case 3:
        InterleaveAll<3>(format, channels, frames, out.data());
        break;
    default:
        InterleaveAll<4>(format, channels, frames, out.data());
        break;
    }
}

} // namespace sonavel
