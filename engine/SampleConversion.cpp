#include "engine/SampleConversion.h"

#include "engine/DopMarker.h"
#include "platform/CpuFeatures.h"
#include "platform/WordBytes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace sonavel {

namespace {

constexpr double kWordScale = 1.0 / 2147483648.0;

template <typename T>
void StoreOrdered(uint8_t* target, T value, bool bigEndian) noexcept
{
    StoreUnaligned(target, bigEndian ? ByteSwap(value) : value);
}

// Each encoder writes one channel word in one sample type.
template <bool BigEndian>
struct Int16 {
    static constexpr uint32_t kBits = 16;
    static constexpr uint32_t kBytes = 2;
    static void Write(uint8_t* target, uint32_t word) noexcept
    {
        StoreOrdered(target, static_cast<uint16_t>(word >> 16), BigEndian);
    }
};

// Four 32-bit lanes; GCC and Clang compile operations on it to SIMD instructions.
using WordLanes = uint32_t __attribute__((vector_size(16)));
using IntLanes = int32_t __attribute__((vector_size(16)));
using PairLanes = uint64_t __attribute__((vector_size(16)));
using ByteLanes = uint8_t __attribute__((vector_size(16)));

template <bool BigEndian>
struct Int24 {
    static constexpr uint32_t kBits = 24;
    static constexpr uint32_t kBytes = 3;
    // The sample in the low three bytes of a little-endian value; for one word or for lanes.
    template <typename Words>
    static Words Packed(Words word) noexcept
    {
        if constexpr (BigEndian) {
            return (word >> 24) | (word >> 8 & 0xFF00u) | (word << 8 & 0xFF0000u);
        } else {
            return word >> 8;
        }
    }
    static void Write(uint8_t* target, uint32_t word) noexcept
    {
        const uint32_t packed = Packed(word);
        target[0] = static_cast<uint8_t>(packed);
        target[1] = static_cast<uint8_t>(packed >> 8);
        target[2] = static_cast<uint8_t>(packed >> 16);
    }
    // Four samples in two 8-byte stores; the second reaches two bytes into the next sample,
    // which is written afterwards.
    static void WriteFourOverlapping(uint8_t* target, WordLanes lanes) noexcept
    {
        const PairLanes pairs = reinterpret_cast<PairLanes>(Packed(lanes));
        const PairLanes joined = (pairs & 0xFFFFFFu) | (pairs >> 8 & 0xFFFFFF000000u);
        StoreUnaligned(target, joined[0]);
        StoreUnaligned(target + 6, joined[1]);
    }
    // Four samples in one 16-byte store of the twelve bytes picked out of the lanes, a single byte
    // shuffle where SSSE3 is there; the store reaches four bytes into the next two samples, which
    // are written afterwards.
    static void WriteFourPicked(uint8_t* target, WordLanes lanes) noexcept
    {
        const auto bytes = reinterpret_cast<ByteLanes>(lanes);
        ByteLanes picked;
        if constexpr (BigEndian) {
            picked = __builtin_shufflevector(bytes, bytes, 3, 2, 1, 7, 6, 5, 11, 10, 9, 15, 14, 13, 0, 0, 0, 0);
        } else {
            picked = __builtin_shufflevector(bytes, bytes, 1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, 0, 0, 0, 0);
        }
        std::memcpy(target, &picked, sizeof picked);
    }
#if defined(__x86_64__)
    // Eight samples in one 32-byte store: the twelve bytes of each four picked within their half,
    // then the two halves' bytes moved together; the store reaches eight bytes into the next
    // three samples, which are written afterwards.
    __attribute__((target("avx2"))) static void WriteEightPicked(uint8_t* target, WordLanes early,
                                                                 WordLanes late) noexcept
    {
        const __m256i pick =
            BigEndian ? _mm256_setr_epi8(3, 2, 1, 7, 6, 5, 11, 10, 9, 15, 14, 13, -1, -1, -1, -1, 3, 2, 1, 7, 6, 5, 11,
                                         10, 9, 15, 14, 13, -1, -1, -1, -1)
                      : _mm256_setr_epi8(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1, 1, 2, 3, 5, 6, 7, 9,
                                         10, 11, 13, 14, 15, -1, -1, -1, -1);
        const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(reinterpret_cast<__m128i>(early)),
                                                     reinterpret_cast<__m128i>(late), 1);
        const __m256i picked = _mm256_shuffle_epi8(both, pick);
        const __m256i packed = _mm256_permutevar8x32_epi32(picked, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 7, 7));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), packed);
    }
#endif
};

// 32-bit integers; a shift leaves a narrower sample right-justified and sign-extended.
template <bool BigEndian, int Shift>
struct Int32 {
    static constexpr uint32_t kBits = 32;
    static constexpr uint32_t kBytes = 4;
    static void Write(uint8_t* target, uint32_t word) noexcept
    {
        StoreOrdered(target, static_cast<uint32_t>(static_cast<int32_t>(word) >> Shift), BigEndian);
    }
    // Four samples at once; little-endian only, where the lanes are stored as they are.
    static void WriteFour(uint8_t* target, WordLanes words) noexcept requires(!BigEndian)
    {
        const IntLanes lanes = reinterpret_cast<IntLanes>(words) >> Shift;
        std::memcpy(target, &lanes, sizeof lanes);
    }
};

using FloatLanes = float __attribute__((vector_size(16)));
using DoubleLanes = double __attribute__((vector_size(32)));

// Floating-point samples of type T, stored as the integer Bits; Lanes holds four of them.
template <bool BigEndian, typename T, typename Bits, typename Lanes>
struct FloatOf {
    static constexpr uint32_t kBits = 8 * sizeof(T);
    static constexpr uint32_t kBytes = sizeof(T);
    static void Write(uint8_t* target, uint32_t word) noexcept
    {
        // The integer is rounded once to T and then scaled by a power of two, which is exact.
        const T value = static_cast<T>(static_cast<int32_t>(word)) * static_cast<T>(kWordScale);
        StoreOrdered(target, std::bit_cast<Bits>(value), BigEndian);
    }
    // Four samples at once, rounded and scaled as Write does; little-endian only, where the lanes
    // are stored as they are.
    static void WriteFour(uint8_t* target, WordLanes words) noexcept requires(!BigEndian)
    {
        const auto lanes = reinterpret_cast<IntLanes>(words);
        const Lanes values = __builtin_convertvector(lanes, Lanes) * static_cast<T>(kWordScale);
        std::memcpy(target, &values, sizeof values);
    }
};

template <bool BigEndian>
using Float32 = FloatOf<BigEndian, float, uint32_t, FloatLanes>;
template <bool BigEndian>
using Float64 = FloatOf<BigEndian, double, uint64_t, DoubleLanes>;

constexpr uint8_t ReverseBits(uint8_t value)
{
    uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit) {
        reversed = static_cast<uint8_t>(reversed | ((value >> bit) & 1) << (7 - bit));
    }
    return reversed;
}

constexpr std::array<uint8_t, 256> kReversedBytes = [] {
    std::array<uint8_t, 256> table{};
    for (int value = 0; value < 256; ++value) {
        table[value] = ReverseBits(static_cast<uint8_t>(value));
    }
    return table;
}();

// The eight bits of a byte spread over eight bytes (0 or 1), the most significant bit first in
// memory.
constexpr std::array<uint64_t, 256> kSpreadBits = [] {
    std::array<uint64_t, 256> table{};
    for (int value = 0; value < 256; ++value) {
        for (int bit = 0; bit < 8; ++bit) {
            table[value] |= static_cast<uint64_t>((value >> (7 - bit)) & 1) << (8 * bit);
        }
    }
    return table;
}();

// DSD with the least significant bit of each byte earliest: every byte mirrored, order kept.
struct DsdLsb1 {
    static constexpr uint32_t kBits = 1;
    static constexpr uint32_t kBytes = 4;
    static void Write(uint8_t* target, uint32_t word) noexcept
    {
        for (int index = 0; index < 4; ++index) {
            target[index] = kReversedBytes[(word >> (8 * index)) & 0xFFu];
        }
    }
};

// DSD with the most significant bit earliest: the channel word's own byte order.
struct DsdMsb1 {
    static constexpr uint32_t kBits = 1;
    static constexpr uint32_t kBytes = 4;
    static void Write(uint8_t* target, uint32_t word) noexcept { StoreUnaligned(target, word); }
};

// One byte per DSD bit, in time order.
struct DsdNer8 {
    static constexpr uint32_t kBits = 8;
    static constexpr uint32_t kBytes = 32;
    static void Write(uint8_t* target, uint32_t word) noexcept
    {
        for (int index = 0; index < 4; ++index) {
            StoreUnaligned(target + 8 * index, kSpreadBits[(word >> (8 * index)) & 0xFFu]);
        }
    }
};

template <typename Encoder>
uint32_t Convert(uint8_t* target, uint32_t word) noexcept
{
    Encoder::Write(target, word);
    return Encoder::kBytes;
}

WordLanes LoadLanes(const uint32_t* words) noexcept
{
    WordLanes lanes;
    std::memcpy(&lanes, words, sizeof lanes);
    return lanes;
}

// The samples of a run are the queued channel words as they are...
struct QueuedWords {
    const uint32_t* words;

    WordLanes Four(size_t index) const noexcept { return LoadLanes(words + index); }
    uint32_t One(size_t index) const noexcept { return words[index]; }
};

// ...or each native DSD word as two DoP samples: its earlier two bytes under the marker the
// channel's alternation is at, its later two under the other.
struct DopSamples {
    const uint32_t* words;
    uint32_t markerState;
    WordLanes markers;

    DopSamples(const uint32_t* dsdWords, uint32_t state) noexcept
        : words(dsdWords), markerState(state), markers{DopMarkerByte(state) << 24, DopMarkerByte(state ^ 1u) << 24,
                                                       DopMarkerByte(state) << 24, DopMarkerByte(state ^ 1u) << 24}
    {
    }
    // Four samples from an even position: both halves of two DSD words, as DopHalfWord makes them,
    // in one byte shuffle of the words' eight bytes (byte 8 of the load is zero).
    WordLanes Four(size_t index) const noexcept
    {
        uint64_t two;
        std::memcpy(&two, words + index / 2, sizeof two);
        const auto bytes = reinterpret_cast<ByteLanes>(PairLanes{two, 0});
        const ByteLanes moved =
            __builtin_shufflevector(bytes, bytes, 8, 1, 0, 8, 8, 3, 2, 8, 8, 5, 4, 8, 8, 7, 6, 8);
        return reinterpret_cast<WordLanes>(moved) | markers;
    }
    uint32_t One(size_t index) const noexcept
    {
        const uint32_t half = static_cast<uint32_t>(index & 1u);
        return DopHalfWord(markerState ^ half, words[index / 2], half);
    }
};

// What a body of the run writers may use beyond the x86-64 baseline.
enum class Vectors { Baseline, Ssse3, Avx2 };

// Writes the run in groups of samples where the encoder can, the rest one by one. Byte shuffles
// are single instructions only where SSSE3 is there, so the groups that need them are written
// only in the bodies compiled for it.
template <Vectors Level, typename Encoder, typename Source>
[[gnu::always_inline]] inline size_t WriteRunBody(uint8_t* target, size_t count, const Source source) noexcept
{
    size_t index = 0;
    if constexpr (requires { Encoder::WriteFour(target, WordLanes{}); }) {
        for (; index + 4 <= count; index += 4) {
            Encoder::WriteFour(target + index * Encoder::kBytes, source.Four(index));
        }
    } else if constexpr (Level != Vectors::Baseline && requires { Encoder::WriteFourPicked(target, WordLanes{}); }) {
        if constexpr (Level == Vectors::Avx2) {
            // Each group's store reaches eight bytes into the next three samples.
            for (; index + 11 <= count; index += 8) {
                Encoder::WriteEightPicked(target + index * Encoder::kBytes, source.Four(index), source.Four(index + 4));
            }
        }
        // Each group's store reaches into the next two samples, so two at least must follow.
        for (; index + 6 <= count; index += 4) {
            Encoder::WriteFourPicked(target + index * Encoder::kBytes, source.Four(index));
        }
    } else if constexpr (requires { Encoder::WriteFourOverlapping(target, WordLanes{}); }) {
        // Each group's store reaches into the next sample, so one sample at least must follow.
        for (; index + 4 < count; index += 4) {
            Encoder::WriteFourOverlapping(target + index * Encoder::kBytes, source.Four(index));
        }
    }
    for (; index < count; ++index) {
        Encoder::Write(target + index * Encoder::kBytes, source.One(index));
    }
    return count * Encoder::kBytes;
}

#if defined(__x86_64__)
template <typename Encoder, typename Source>
__attribute__((target("ssse3"))) size_t WriteRunSsse3(uint8_t* target, size_t count, const Source source) noexcept
{
    return WriteRunBody<Vectors::Ssse3, Encoder>(target, count, source);
}

template <typename Encoder, typename Source>
__attribute__((target("avx2"))) size_t WriteRunAvx2(uint8_t* target, size_t count, const Source source) noexcept
{
    return WriteRunBody<Vectors::Avx2, Encoder>(target, count, source);
}
#endif

template <typename Encoder, typename Source>
size_t WriteRun(uint8_t* target, size_t count, const Source source) noexcept
{
#if defined(__x86_64__)
    if (CpuHasAvx2()) {
        return WriteRunAvx2<Encoder>(target, count, source);
    }
    if (CpuHasSsse3()) {
        return WriteRunSsse3<Encoder>(target, count, source);
    }
    return WriteRunBody<Vectors::Baseline, Encoder>(target, count, source);
#else
    return WriteRunBody<Vectors::Ssse3, Encoder>(target, count, source);
#endif
}

template <typename Encoder>
size_t ConvertRun(uint8_t* target, std::span<const uint32_t> words) noexcept
{
    return WriteRun<Encoder>(target, words.size(), QueuedWords{words.data()});
}

template <typename Encoder>
size_t ExpandDopRun(uint8_t* target, std::span<const uint32_t> words, uint32_t markerState) noexcept
{
    return WriteRun<Encoder>(target, 2 * words.size(), DopSamples(words.data(), markerState & 1u));
}

// A type's widths come from the table of sample types; its encoder must write exactly those.
template <typename Encoder, AsioSampleType Type>
constexpr SampleTypeRow Row()
{
    constexpr const SampleTypeFacts& facts = *FindSampleType(Type);
    static_assert(Encoder::kBits == facts.bits && Encoder::kBytes == facts.WordBytes());
    return {Type, facts.bits, facts.WordBytes(), &Convert<Encoder>, &ConvertRun<Encoder>, &ExpandDopRun<Encoder>};
}

constexpr bool kMsb = true;
constexpr bool kLsb = false;

constexpr std::array kRows{
    Row<Int16<kMsb>, ASIOSTInt16MSB>(),       Row<Int24<kMsb>, ASIOSTInt24MSB>(),
    Row<Int32<kMsb, 0>, ASIOSTInt32MSB>(),    Row<Float32<kMsb>, ASIOSTFloat32MSB>(),
    Row<Float64<kMsb>, ASIOSTFloat64MSB>(),   Row<Int32<kMsb, 16>, ASIOSTInt32MSB16>(),
    Row<Int32<kMsb, 14>, ASIOSTInt32MSB18>(), Row<Int32<kMsb, 12>, ASIOSTInt32MSB20>(),
    Row<Int32<kMsb, 8>, ASIOSTInt32MSB24>(),  Row<Int16<kLsb>, ASIOSTInt16LSB>(),
    Row<Int24<kLsb>, ASIOSTInt24LSB>(),       Row<Int32<kLsb, 0>, ASIOSTInt32LSB>(),
    Row<Float32<kLsb>, ASIOSTFloat32LSB>(),   Row<Float64<kLsb>, ASIOSTFloat64LSB>(),
    Row<Int32<kLsb, 16>, ASIOSTInt32LSB16>(), Row<Int32<kLsb, 14>, ASIOSTInt32LSB18>(),
    Row<Int32<kLsb, 12>, ASIOSTInt32LSB20>(), Row<Int32<kLsb, 8>, ASIOSTInt32LSB24>(),
    Row<DsdLsb1, ASIOSTDSDInt8LSB1>(),        Row<DsdMsb1, ASIOSTDSDInt8MSB1>(),
    Row<DsdNer8, ASIOSTDSDInt8NER8>(),
};

static_assert(kRows.size() == 21);

} // namespace

const SampleTypeRow* FindSampleTypeRow(int32_t type) noexcept
{
    const auto row = std::find_if(kRows.begin(), kRows.end(),
                                  [type](const SampleTypeRow& candidate) { return candidate.type == type; });
    return row == kRows.end() ? nullptr : &*row;
}

std::span<const SampleTypeRow> SampleTypeRows() noexcept
{
    return kRows;
}

} // namespace sonavel
