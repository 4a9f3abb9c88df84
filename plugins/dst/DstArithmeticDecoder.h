#pragma once

#include <bit>
#include <cstdint>
#include <span>

namespace sonavel::dst {

// The arithmetic decoder of DST: a 12-bit interval split by a probability out of 256. Reads its
// code bits from `bytes`, which must hold at least 4 zero bytes past `bitLimit`; past the limit
// every code bit is zero, so a hostile frame only decodes to wrong bits, never out of bounds.
class DstArithmeticDecoder {
public:
    DstArithmeticDecoder(std::span<const uint8_t> bytes, uint64_t firstBit, uint64_t bitLimit)
        : bytes_(bytes.data()), next_(firstBit / 8), limit_((bitLimit + 7) / 8)
    {
        Refill();
        // The first bit of the coded data is always zero and carries nothing.
        const auto skipped = static_cast<uint32_t>(firstBit % 8) + 1;
        buffer_ <<= skipped;
        available_ -= skipped;
        code_ = Take(kIntervalBits);
    }

    // The next bit, where `probability` (1 to 128) out of 256 is that of a 0.
    uint32_t Decode(uint32_t probability)
    {
        const uint32_t zeroWidth = ((width_ >> 8) | ((width_ >> 7) & 1)) * probability;
        const uint32_t oneWidth = width_ - zeroWidth;
        // Written without branches: which bit comes is as good as random to the processor.
        const bool zero = code_ >= oneWidth;
        code_ -= zero ? oneWidth : 0;
        width_ = zero ? zeroWidth : oneWidth;
        const uint32_t shift = static_cast<uint32_t>(std::countl_zero(width_)) - (32 - kIntervalBits);
        width_ <<= shift;
        code_ = code_ << shift | Take(shift);
        return zero ? 0 : 1;
    }

private:
    static constexpr uint32_t kIntervalBits = 12;
    static constexpr uint32_t kHalf = 1u << (kIntervalBits - 1);

    // Up to 12 code bits, none for a count of 0.
    uint32_t Take(uint32_t count)
    {
        if (available_ < count) {
            Refill();
        }
        const auto value =
            static_cast<uint32_t>((buffer_ >> (64 - kIntervalBits)) >> (kIntervalBits - count));
        buffer_ <<= count;
        available_ -= count;
        return value;
    }

    // Appends the next 32 code bits below the ones waiting; zeros once the frame has ended (the
    // bytes after the limit are zeros, so a load that starts before it may run over it).
    void Refill()
    {
        uint32_t word = 0;
        if (next_ < limit_) {
            const uint8_t* p = bytes_ + next_;
            word = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
            next_ += 4;
        }
        buffer_ |= uint64_t{word} << (32 - available_);
        available_ += 32;
    }

    const uint8_t* bytes_;
    uint64_t next_;
    uint64_t limit_;
    // Code bits not yet taken, the next one on top.
    uint64_t buffer_ = 0;
    uint32_t available_ = 0;
    uint32_t width_ = (1u << kIntervalBits) - 1;
    uint32_t code_ = 0;
};

} // namespace sonavel::dst
