#include "engine/DopMarker.h"

#include <atomic>

namespace sonavel {

namespace {

std::atomic<uint32_t> markerToggle{0};

} // namespace

uint32_t DopMarkerState() noexcept
{
    return markerToggle.load(std::memory_order_relaxed);
}

void FlipDopMarker() noexcept
{
    markerToggle.fetch_xor(1u, std::memory_order_relaxed);
}

void AdvanceDopMarker(uint64_t outputFrames) noexcept
{
    markerToggle.fetch_xor(static_cast<uint32_t>(outputFrames & 1u), std::memory_order_relaxed);
}

uint32_t ContinueDopMarkers(std::span<const uint32_t> words, uint32_t markerState, uint32_t* out) noexcept
{
    markerState &= 1u;
    const uint32_t first = DopMarkerByte(markerState) << 24;
    const uint32_t second = DopMarkerByte(markerState ^ 1u) << 24;
    // In pairs, one word under each marker, which the compiler vectorises.
    const size_t pairs = words.size() / 2;
    for (size_t pair = 0; pair < pairs; ++pair) {
        out[2 * pair] = (words[2 * pair] & 0x00FFFFFFu) | first;
        out[2 * pair + 1] = (words[2 * pair + 1] & 0x00FFFFFFu) | second;
    }
    if (words.size() % 2 != 0) {
        out[words.size() - 1] = (words[words.size() - 1] & 0x00FFFFFFu) | first;
    }
    return markerState ^ static_cast<uint32_t>(words.size() & 1u);
}

} // namespace sonavel
