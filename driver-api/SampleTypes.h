#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace sonavel {

// The sample types an output driver reports per channel, numbered as the published ASIO interface
// numbers them. MSB types are big-endian, LSB types little-endian; the Int32xx16..24 types carry a
// sample of that many bits right-justified in 32 bits.
enum AsioSampleType : int32_t {
    ASIOSTInt16MSB = 0,
    ASIOSTInt24MSB = 1,
    ASIOSTInt32MSB = 2,
    ASIOSTFloat32MSB = 3,
    ASIOSTFloat64MSB = 4,
    ASIOSTInt32MSB16 = 8,
    ASIOSTInt32MSB18 = 9,
    ASIOSTInt32MSB20 = 10,
    ASIOSTInt32MSB24 = 11,
    ASIOSTInt16LSB = 16,
    ASIOSTInt24LSB = 17,
    ASIOSTInt32LSB = 18,
    ASIOSTFloat32LSB = 19,
    ASIOSTFloat64LSB = 20,
    ASIOSTInt32LSB16 = 24,
    ASIOSTInt32LSB18 = 25,
    ASIOSTInt32LSB20 = 26,
    ASIOSTInt32LSB24 = 27,
    ASIOSTDSDInt8LSB1 = 32,
    ASIOSTDSDInt8MSB1 = 33,
    ASIOSTDSDInt8NER8 = 40,
    ASIOSTLastEntry = 41,
};

enum class SampleKind : uint8_t { Integer, Float, Dsd };

// The file the file writer stores a stream of this type in: WAVE takes the little-endian PCM and
// float types, DSDIFF the DSD types; the rest is stored as the raw bytes the driver received.
enum class StoredAs : uint8_t { Raw, Wave, Dsdiff };

// What every layer needs to know of a sample type, stated once.
struct SampleTypeFacts {
    AsioSampleType type;
    uint32_t bits; // bits one sample takes in a driver's buffer: 1 for packed DSD, 8 for NER8
    SampleKind kind;
    StoredAs file;

    constexpr bool IsDsd() const noexcept { return kind == SampleKind::Dsd; }
    // Bytes of a buffer that holds `samples` samples of one channel.
    constexpr size_t BufferBytes(size_t samples) const noexcept { return samples * bits / 8; }
    // Bytes of one channel word of the engine: one PCM sample, or 32 DSD samples.
    constexpr uint32_t WordBytes() const noexcept { return IsDsd() ? bits * 4 : bits / 8; }
};

inline constexpr std::array<SampleTypeFacts, 21> kSampleTypes{{
    {ASIOSTInt16MSB, 16, SampleKind::Integer, StoredAs::Raw},
    {ASIOSTInt24MSB, 24, SampleKind::Integer, StoredAs::Raw},
    {ASIOSTInt32MSB, 32, SampleKind::Integer, StoredAs::Raw},
    {ASIOSTFloat32MSB, 32, SampleKind::Float, StoredAs::Raw},
    {ASIOSTFloat64MSB, 64, SampleKind::Float, StoredAs::Raw},
    {ASIOSTInt32MSB16, 32, SampleKind::Integer, StoredAs::Raw},
    {ASIOSTInt32MSB18, 32, SampleKind::Integer, StoredAs::Raw},
    {ASIOSTInt32MSB20, 32, SampleKind::Integer, StoredAs::Raw},
    {ASIOSTInt32MSB24, 32, SampleKind::Integer, StoredAs::Raw},
    {ASIOSTInt16LSB, 16, SampleKind::Integer, StoredAs::Wave},
    {ASIOSTInt24LSB, 24, SampleKind::Integer, StoredAs::Wave},
    {ASIOSTInt32LSB, 32, SampleKind::Integer, StoredAs::Wave},
    {ASIOSTFloat32LSB, 32, SampleKind::Float, StoredAs::Wave},
    {ASIOSTFloat64LSB, 64, SampleKind::Float, StoredAs::Wave},
    {ASIOSTInt32LSB16, 32, SampleKind::Integer, StoredAs::Wave},
    {ASIOSTInt32LSB18, 32, SampleKind::Integer, StoredAs::Wave},
    {ASIOSTInt32LSB20, 32, SampleKind::Integer, StoredAs::Wave},
    {ASIOSTInt32LSB24, 32, SampleKind::Integer, StoredAs::Wave},
    {ASIOSTDSDInt8LSB1, 1, SampleKind::Dsd, StoredAs::Dsdiff},
    {ASIOSTDSDInt8MSB1, 1, SampleKind::Dsd, StoredAs::Dsdiff},
    {ASIOSTDSDInt8NER8, 8, SampleKind::Dsd, StoredAs::Dsdiff},
}};

// The facts of a type; null for a number that names no type.
constexpr const SampleTypeFacts* FindSampleType(int32_t type) noexcept
{
    const auto* found = std::find_if(kSampleTypes.begin(), kSampleTypes.end(),
                                     [type](const SampleTypeFacts& facts) { return facts.type == type; });
    return found == kSampleTypes.end() ? nullptr : found;
}

} // namespace sonavel
