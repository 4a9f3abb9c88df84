#pragma once

#include <cstdint>

namespace sonavel {

// Result codes of the music sources.
inline constexpr int32_t kResultOk = 0;
inline constexpr int32_t kResultBadArgument = -1000;
inline constexpr int32_t kResultOutOfOrder = -1001;
inline constexpr int32_t kResultCannotOpen = -1100;
inline constexpr int32_t kResultBroken = -1101;
inline constexpr int32_t kResultNoMemory = -1102;
inline constexpr int32_t kResultReadError = -1103;
inline constexpr int32_t kResultTooLarge = -1104;
inline constexpr int32_t kResultNoMedium = -1105;
// The audio data ends before the length the file states: a file cut short.
inline constexpr int32_t kResultEndsEarly = -1106;
// ReadNext: the block is delivered, but the file's data is damaged from its first frame on (the
// decoder's substitute for it, usually silence, is in the block).
inline constexpr int32_t kResultDamaged = -1107;
inline constexpr int32_t kResultEndOfRange = -1200;

} // namespace sonavel
