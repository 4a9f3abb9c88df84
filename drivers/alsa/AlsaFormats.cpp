#include "drivers/alsa/AlsaFormats.h"

#include "engine/AsioSampleType.h"

#include <bit>
#include <cstring>

namespace sonavel {

namespace {

constexpr AlsaSampleFormat kPcmFormats[] = {
    {SND_PCM_FORMAT_S32_LE, ASIOSTInt32LSB, 4, false, false},
    {SND_PCM_FORMAT_S24_3LE, ASIOSTInt24LSB, 3, false, false},
    {SND_PCM_FORMAT_S24_LE, ASIOSTInt32LSB24, 4, false, false},
    {SND_PCM_FORMAT_S16_LE, ASIOSTInt16LSB, 2, false, false},
    {SND_PCM_FORMAT_FLOAT_LE, ASIOSTFloat32LSB, 4, false, false},
};

// The host's DSD bytes come in time order, the earliest bit most significant.
constexpr AlsaSampleFormat kDsdFormats[] = {
    {SND_PCM_FORMAT_DSD_U32_BE, ASIOSTDSDInt8MSB1, 4, true, false},
    {SND_PCM_FORMAT_DSD_U32_LE, ASIOSTDSDInt8MSB1, 4, true, true},
    {SND_PCM_FORMAT_DSD_U16_BE, ASIOSTDSDInt8MSB1, 2, true, false},
    {SND_PCM_FORMAT_DSD_U16_LE, ASIOSTDSDInt8MSB1, 2, true, true},
    {SND_PCM_FORMAT_DSD_U8, ASIOSTDSDInt8MSB1, 1, true, false},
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

// The common stereo case in one pass: each frame is one store of both samples side by side.
template <typename Sample, typename Frame>
void InterleavePair(const uint8_t* left, const uint8_t* right, size_t frames, uint8_t* out) noexcept
{
    static_assert(sizeof(Frame) == 2 * sizeof(Sample));
    for (size_t frame = 0; frame < frames; ++frame) {
        Sample first;
        Sample second;
        std::memcpy(&first, left + frame * sizeof(Sample), sizeof(Sample));
        std::memcpy(&second, right + frame * sizeof(Sample), sizeof(Sample));
        const Frame both = static_cast<Frame>(first) | static_cast<Frame>(second) << (8 * sizeof(Sample));
        std::memcpy(out + frame * sizeof(Frame), &both, sizeof(Frame));
    }
}

template <size_t Width>
void InterleaveAll(const AlsaSampleFormat& format, std::span<const uint8_t* const> channels, size_t frames,
    uint8_t* out) noexcept
{
    if constexpr (Width == 4 && std::endian::native == std::endian::little) {
        if (channels.size() == 2 && channels[0] != nullptr && channels[1] != nullptr && !format.reversedBytes) {
            InterleavePair<uint32_t, uint64_t>(channels[0], channels[1], frames, out);
            return;
        }
    }
    const uint8_t silence = format.dsd ? kDsdSilence : 0;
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
