#include "DstCrc.h"

#include <array>

namespace sonavel::dst {

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7;
constexpr uint32_t kReflectedPolynomial = 0xEDB88320;

constexpr std::array<uint32_t, 256> MsbFirstTable()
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

constexpr std::array<uint32_t, 256> ReflectedTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
        uint32_t r = byte;
        for (int bit = 0; bit < 8; ++bit) {
            r = (r & 1) != 0 ? (r >> 1) ^ kReflectedPolynomial : r >> 1;
        }
        table[byte] = r;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kMsbFirst = MsbFirstTable();
constexpr std::array<uint32_t, 256> kReflected = ReflectedTable();

} // namespace

uint32_t DstCrc(std::span<const uint8_t> bytes, DstCrcForm form)
{
    uint32_t crc = form == DstCrcForm::kZeroPreset ? 0 : 0xFFFFFFFFu;
    if (form == DstCrcForm::kIeee) {
        for (const uint8_t byte : bytes) {
            crc = (crc >> 8) ^ kReflected[(crc ^ byte) & 0xFF];
        }
    } else {
        for (const uint8_t byte : bytes) {
            crc = (crc << 8) ^ kMsbFirst[(crc >> 24) ^ byte];
        }
    }
    return form == DstCrcForm::kBzip2 || form == DstCrcForm::kIeee ? ~crc : crc;
}

} // namespace sonavel::dst
