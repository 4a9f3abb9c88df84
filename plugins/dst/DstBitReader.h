#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace sonavel::dst {

// Reads a DST frame's header fields, most significant bit first. A read past the end of the frame
// yields zeros and marks the reader failed, so a parser checks Ok() once after a run of fields.
class DstBitReader {
public:
    explicit DstBitReader(std::span<const uint8_t> bytes) : bytes_(bytes), limit_(uint64_t{bytes.size()} * 8)
    {
    }

    uint32_t Bits(uint32_t count)
    {
        uint32_t value = 0;
        for (uint32_t i = 0; i < count; ++i) {
            value = value << 1 | Bit();
        }
        return value;
    }

    uint32_t Bit()
    {
        if (position_ >= limit_) {
            failed_ = true;
            return 0;
        }
        const uint32_t bit = bytes_[static_cast<size_t>(position_ >> 3)] >> (7 - (position_ & 7)) & 1;
        ++position_;
        return bit;
    }

    // A two's complement field of `count` bits.
    int32_t Signed(uint32_t count)
    {
        const uint32_t raw = Bits(count);
        const uint32_t sign = 1u << (count - 1);
        return static_cast<int32_t>(raw ^ sign) - static_cast<int32_t>(sign);
    }

    // A Rice code: a run of zeros ended by a one (the high part), `lsbCount` low bits, and a sign
    // bit after every value but zero. A run longer than `maxRun` fails the reader.
    int32_t Rice(uint32_t lsbCount, uint32_t maxRun)
    {
        uint32_t run = 0;
        while (Bit() == 0) {
            if (failed_ || ++run > maxRun) {
                failed_ = true;
                return 0;
            }
        }
        const int32_t magnitude = static_cast<int32_t>(run << lsbCount | Bits(lsbCount));
        return magnitude != 0 && Bit() == 1 ? -magnitude : magnitude;
    }

    bool Ok() const { return !failed_; }
    uint64_t Position() const { return position_; }

private:
    std::span<const uint8_t> bytes_;
    uint64_t limit_;
    uint64_t position_ = 0;
    bool failed_ = false;
};

// Bits needed to write every value from 0 to `largest`.
inline uint32_t BitsFor(uint32_t largest)
{
    uint32_t bits = 0;
    while (bits < 32 && (largest >> bits) != 0) {
        ++bits;
    }
    return bits;
}

} // namespace sonavel::dst
