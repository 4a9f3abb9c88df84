#include "DstCrc.h"

#include <array>

namespace sonavel::dst {

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7;

constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t r = byte << 24;
        for (int bit = 0; bit < 8; ++bit) {
            r = (r & 0x80000000u) != 0 ? (r << 1) ^ kPolynomial : r << 1;
        }
        table[byte] = r;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

} // namespace

uint32_t DstFrameCrc(std::span<const uint8_t> dsd)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const uint8_t byte : dsd) {
        crc = (crc << 8) ^ kTable[(crc >> 24) ^ byte];
    }
    return crc;
}

} // namespace sonavel::dst
