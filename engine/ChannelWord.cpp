#include "engine/ChannelWord.h"

#include "platform/CpuFeatures.h"
#include "platform/WordBytes.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <type_traits>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace sonavel {

namespace {

constexpr uint32_t kDsdWordBytes = 4;

// One reader per source sample format; each turns the bytes of one sample into a channel word.
struct Pcm8 {
    static constexpr size_t kBytes = 1;
    static uint32_t Read(const uint8_t* sample) noexcept { return (uint32_t{sample[0]} - 0x80u) << 24; }
};

struct Pcm16 {
    static constexpr size_t kBytes = 2;
    static uint32_t Read(const uint8_t* sample) noexcept
    {
        return uint32_t{LoadUnaligned<uint16_t>(sample)} << 16;
    }
};

// Reads one byte past the sample: only for samples that are not the last bytes of a block.
struct Pcm24Wide {
    static constexpr size_t kBytes = 3;
    static uint32_t Read(const uint8_t* sample) noexcept { return LoadUnaligned<uint32_t>(sample) << 8; }
};

struct Pcm24 {
    static constexpr size_t kBytes = 3;
    using Wide = Pcm24Wide;
    static uint32_t Read(const uint8_t* sample) noexcept
    {
        return (uint32_t{sample[0]} | uint32_t{sample[1]} << 8 | uint32_t{sample[2]} << 16) << 8;
    }
};

// 32-bit PCM and native DSD alike: the four bytes as they are.
struct Word32 {
    static constexpr size_t kBytes = 4;
    static uint32_t Read(const uint8_t* sample) noexcept { return LoadUnaligned<uint32_t>(sample); }
};

// A float's exponent bits: where they are all zero the float is zero or subnormal.
constexpr uint32_t kFloatExponent = 0x7F800000u;

struct Float32 {
    static constexpr size_t kBytes = 4;
    static uint32_t Read(const uint8_t* sample) noexcept
    {
        // Scaling by a power of two is exact in float, and the floats below 2^31 end at
        // 2^31 - 128, so clamping there and adding 127 on overflow gives the same words as
        // scaling and clamping in double. Written as selects, which the compiler vectorises.
        constexpr float kHighest = 2147483520.0f;
        constexpr float kLowest = -2147483648.0f;
        // A subnormal is far below one step of the word, so it is read as zero: multiplying it
        // would take the processor's slow path for every such sample.
        const uint32_t bits = LoadUnaligned<uint32_t>(sample);
        const float value = (bits & kFloatExponent) != 0 ? std::bit_cast<float>(bits) : 0.0f;
        const float scaled = value * 2147483648.0f;
        float bounded = scaled < kHighest ? scaled : kHighest;
        bounded = bounded > kLowest ? bounded : kLowest;
        const uint32_t word =
            static_cast<uint32_t>(static_cast<int32_t>(bounded)) + (scaled >= 2147483648.0f ? 127u : 0u);
        // A NaN has no level: it is sent on as silence.
        return scaled == scaled ? word : 0u;
    }
};

struct Float64 {
    static constexpr size_t kBytes = 8;
    static uint32_t Read(const uint8_t* sample) noexcept
    {
        double scaled = LoadUnaligned<double>(sample) * 2147483648.0;
        scaled = scaled == scaled ? scaled : 0.0;
        scaled = std::min(std::max(scaled, -2147483648.0), 2147483647.0);
        return static_cast<uint32_t>(static_cast<int32_t>(scaled));
    }
};

enum class SourceKind { Silence, Dsd, Pcm8, Pcm16, Pcm24, Pcm32, Float32, Float64 };

SourceKind KindOf(const FetchDescriptor& block, uint32_t bytesPerSample) noexcept
{
    if (block.isDsd) {
        // A DSD sample narrower than its 4-byte word would be read past the block's end.
        if (bytesPerSample < kDsdWordBytes) {
            return SourceKind::Silence;
        }
        return SourceKind::Dsd;
    }
    if (block.format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
        switch (bytesPerSample) {
        case 4: return SourceKind::Float32;
        case 8: return SourceKind::Float64;
        default: return SourceKind::Silence;
        }
    }
    switch (bytesPerSample) {
    case 1: return SourceKind::Pcm8;
    case 2: return SourceKind::Pcm16;
    case 3: return SourceKind::Pcm24;
    case 4: return SourceKind::Pcm32;
    default: return SourceKind::Silence;
    }
}

// Where a channel's samples lie in a block: its first sample at the current frame, the distance
// between frames, and how many frames are left. No start means the channel sends silence.
struct ChannelSamples {
    const uint8_t* start = nullptr;
    size_t frameStride = 0;
    uint32_t framesLeft = 0;
    SourceKind kind = SourceKind::Silence;
};

ChannelSamples Locate(uint32_t channel, const FetchDescriptor& block) noexcept
{
    const WAVEFORMATEX& format = block.format;
    if (format.nChannels == 1 && channel == 1) {
        channel = 0;
    }
    if (block.data == nullptr || block.frameIndex >= block.frameCount || channel >= format.nChannels) {
        return {};
    }
    const uint32_t bytesPerSample = format.nBlockAlign / format.nChannels;
    ChannelSamples samples;
    samples.kind = KindOf(block, bytesPerSample);
    if (samples.kind == SourceKind::Silence) {
        return {};
    }
    samples.frameStride = size_t{format.nChannels} * bytesPerSample;
    samples.start = block.data + (size_t{format.nChannels} * block.frameIndex + channel) * bytesPerSample;
    samples.framesLeft = block.frameCount - block.frameIndex;
    return samples;
}

// Frame readers write the words of one channel's sample in one source frame.
template <typename Sample>
struct OneWord {
    static constexpr size_t kBytes = Sample::kBytes;
    static constexpr size_t kWords = 1;
    static void Read(const uint8_t* sample, uint32_t* out) noexcept { out[0] = Sample::Read(sample); }
};

// Source bytes and channel words never overlap; without the __restrict promise the compiler
// does not vectorise these loops.
template <typename FrameReader, size_t Stride>
void ReadFrames(const uint8_t* __restrict start, size_t stride, size_t frames,
                uint32_t* __restrict out) noexcept
{
    if constexpr (Stride != 0) {
        stride = Stride;
    }
    for (size_t frame = 0; frame < frames; ++frame) {
        FrameReader::Read(start + frame * stride, out + frame * FrameReader::kWords);
    }
}

const uint8_t* FrameAt(const ChannelSamples& samples, size_t frame) noexcept
{
    return samples.start + frame * samples.frameStride;
}

// Reads `frames` frames from frame `first` on. Mono and stereo get a stride known at compile
// time, which lets the compiler vectorise.
template <typename FrameReader>
void ReadFramesOf(const ChannelSamples& samples, size_t first, size_t frames, uint32_t* out) noexcept
{
    if (frames == 0) {
        return;
    }
    const uint8_t* start = FrameAt(samples, first);
    switch (samples.frameStride / FrameReader::kBytes) {
    case 1: ReadFrames<FrameReader, FrameReader::kBytes>(start, samples.frameStride, frames, out); break;
    case 2: ReadFrames<FrameReader, 2 * FrameReader::kBytes>(start, samples.frameStride, frames, out); break;
    default: ReadFrames<FrameReader, 0>(start, samples.frameStride, frames, out); break;
    }
}

#if defined(__x86_64__)
constexpr size_t kStereo24Stride = 6;
// Frames a group of four reads from its first sample on: 28 bytes, in two 16-byte loads.
constexpr size_t kStereo24GroupReach = 6;

// One channel of 24-bit stereo, four frames at a time: two 16-byte loads, each shuffled into two
// left-justified words. Reads 28 bytes from a group's first sample, so only groups with that many
// bytes left before the block's end are read here; returns the frames read.
__attribute__((target("ssse3"))) size_t ReadStereo24Groups(
    const uint8_t* start, size_t frames, size_t framesLeft, uint32_t* out) noexcept
{
    const __m128i pick = _mm_setr_epi8(-1, 0, 1, 2, -1, 6, 7, 8, -1, -1, -1, -1, -1, -1, -1, -1);
    size_t frame = 0;
    for (; frame + 4 <= frames && frame + kStereo24GroupReach <= framesLeft; frame += 4) {
        const uint8_t* group = start + frame * kStereo24Stride;
        const __m128i early = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(group)), pick);
        const __m128i late = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + 2 * kStereo24Stride)), pick);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + frame), _mm_unpacklo_epi64(early, late));
    }
    return frame;
}

size_t ReadStereo24Fast(const ChannelSamples& samples, size_t frames, uint32_t* out) noexcept
{
    if (!CpuHasSsse3() || samples.frameStride != kStereo24Stride) {
        return 0;
    }
    return ReadStereo24Groups(samples.start, frames, samples.framesLeft, out);
}

// One channel of 32-bit float stereo, eight frames at a time: every other float of two 32-byte
// loads, giving the words Float32::Read gives. The conversion's answer for a NaN or a level at or
// beyond full scale is 0x80000000, which is right for the negative side; at or above +1.0 the
// sign-flipping mask makes it 0x7FFFFFFF, and the ordered mask silences NaNs. A group reads 64
// bytes from its first sample, so it needs nine frames left in the block.
__attribute__((target("avx2"))) size_t ReadStereoFloatGroups(const ChannelSamples& samples, size_t frames,
                                                             uint32_t* out) noexcept
{
    constexpr size_t kStride = 8;
    constexpr size_t kGroupReach = 9;
    const __m256 scale = _mm256_set1_ps(2147483648.0f);
    const __m256i exponent = _mm256_set1_epi32(static_cast<int>(kFloatExponent));
    const size_t end = std::min<size_t>(frames, samples.framesLeft - (kGroupReach - 8));
    size_t frame = 0;
    for (; frame + 8 <= end; frame += 8) {
        const auto* group = reinterpret_cast<const float*>(samples.start + frame * kStride);
        // Within each half the shuffle gives frames 0, 1, 4, 5 and 2, 3, 6, 7; the permutation
        // puts the pairs in order.
        const __m256 picked = _mm256_shuffle_ps(_mm256_loadu_ps(group), _mm256_loadu_ps(group + 8),
                                                _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 values =
            _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(picked), _MM_SHUFFLE(3, 1, 2, 0)));
        const __m256i subnormal =
            _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_castps_si256(values), exponent), _mm256_setzero_si256());
        const __m256 scaled = _mm256_mul_ps(_mm256_andnot_ps(_mm256_castsi256_ps(subnormal), values), scale);
        const __m256i overflow = _mm256_castps_si256(_mm256_cmp_ps(scaled, scale, _CMP_GE_OQ));
        const __m256i words = _mm256_xor_si256(_mm256_cvttps_epi32(scaled), overflow);
        const __m256i level = _mm256_castps_si256(_mm256_cmp_ps(scaled, scaled, _CMP_ORD_Q));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + frame), _mm256_and_si256(words, level));
    }
    return frame;
}

size_t ReadStereoFloatFast(const ChannelSamples& samples, size_t frames, uint32_t* out) noexcept
{
    if (!CpuHasAvx2() || samples.frameStride != 8) {
        return 0;
    }
    return ReadStereoFloatGroups(samples, frames, out);
}
#else
size_t ReadStereo24Fast(const ChannelSamples&, size_t, uint32_t*) noexcept
{
    return 0;
}

size_t ReadStereoFloatFast(const ChannelSamples&, size_t, uint32_t*) noexcept
{
    return 0;
}
#endif

template <typename Sample>
size_t ReadRun(const ChannelSamples& samples, std::span<uint32_t> out) noexcept
{
    const size_t frames = std::min<size_t>(out.size(), samples.framesLeft);
    size_t fast = 0;
    if constexpr (std::is_same_v<Sample, Pcm24>) {
        fast = ReadStereo24Fast(samples, frames, out.data());
    } else if constexpr (std::is_same_v<Sample, Float32>) {
        fast = ReadStereoFloatFast(samples, frames, out.data());
    }
    size_t wide = fast;
    if constexpr (requires { typename Sample::Wide; }) {
        // Every frame but the block's last has bytes after its samples.
        wide = frames == samples.framesLeft ? frames - 1 : frames;
        ReadFramesOf<OneWord<typename Sample::Wide>>(samples, fast, wide - fast, out.data() + fast);
    }
    ReadFramesOf<OneWord<Sample>>(samples, wide, frames - wide, out.data() + wide);
    return frames;
}

size_t ReadSamples(const ChannelSamples& samples, std::span<uint32_t> out) noexcept
{
    switch (samples.kind) {
    case SourceKind::Dsd: return ReadRun<Word32>(samples, out);
    case SourceKind::Pcm8: return ReadRun<Pcm8>(samples, out);
    case SourceKind::Pcm16: return ReadRun<Pcm16>(samples, out);
    case SourceKind::Pcm24: return ReadRun<Pcm24>(samples, out);
    case SourceKind::Pcm32: return ReadRun<Word32>(samples, out);
    case SourceKind::Float32: return ReadRun<Float32>(samples, out);
    case SourceKind::Float64: return ReadRun<Float64>(samples, out);
    case SourceKind::Silence: break;
    }
    return 0;
}

} // namespace

uint32_t SilenceWord(const FetchDescriptor& block) noexcept
{
    return block.isDsd ? kDsdSilenceWord : kPcmSilenceWord;
}

uint32_t Fetch(uint32_t channel, const FetchDescriptor& block) noexcept
{
    const ChannelSamples samples = Locate(channel, block);
    switch (samples.kind) {
    case SourceKind::Dsd: return Word32::Read(samples.start);
    case SourceKind::Pcm8: return Pcm8::Read(samples.start);
    case SourceKind::Pcm16: return Pcm16::Read(samples.start);
    case SourceKind::Pcm24: return Pcm24::Read(samples.start);
    case SourceKind::Pcm32: return Word32::Read(samples.start);
    case SourceKind::Float32: return Float32::Read(samples.start);
    case SourceKind::Float64: return Float64::Read(samples.start);
    case SourceKind::Silence: break;
    }
    return SilenceWord(block);
}

void FetchRun(uint32_t channel, const FetchDescriptor& block, std::span<uint32_t> out) noexcept
{
    const size_t read = ReadSamples(Locate(channel, block), out);
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(read), out.end(), SilenceWord(block));
}

} // namespace sonavel
