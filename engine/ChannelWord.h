#pragma once

#include "sources/WaveFormat.h"

#include <cstdint>
#include <span>

namespace sonavel {

// Samples travel through the engine as channel words: one 32-bit word per channel per sample
// instant. PCM is signed, full scale and left-justified; native DSD is 32 one-bit samples in the
// source's own byte order, whether it is sent natively or as DoP.

inline constexpr uint32_t kPcmSilenceWord = 0x00000000;
inline constexpr uint32_t kDsdSilenceWord = 0x96969696;

// One source block as the feeder walks it.
struct FetchDescriptor {
    const uint8_t* data = nullptr; // frameCount interleaved frames of format.nBlockAlign bytes
    uint32_t frameCount = 0;
    WAVEFORMATEX format{};
    uint8_t isDsd = 0;
    uint32_t frameIndex = 0;
};

// The silence word of the block's kind.
uint32_t SilenceWord(const FetchDescriptor& block) noexcept;

// The channel word of output channel `channel` at the block's current frame. A mono source feeds
// channels 0 and 1; channels beyond the source's, frames beyond the block and sample sizes with
// no conversion give the silence word.
uint32_t Fetch(uint32_t channel, const FetchDescriptor& block) noexcept;

// The channel words of `out.size()` consecutive frames of one channel, starting at the block's
// current frame: the same words as calling Fetch once per frame and advancing in between, with
// the format decided once for the whole run.
void FetchRun(uint32_t channel, const FetchDescriptor& block, std::span<uint32_t> out) noexcept;

} // namespace sonavel
