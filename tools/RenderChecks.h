#pragma once

#include <cstdint>
#include <optional>
#include <ostream>

namespace sonavel {

// Whether the render's sample type carries every entry of the core's playlist: a DSD type takes
// DSD tracks only, since PCM samples in DSD words are noise. Each entry it cannot carry is named
// on err.
bool RenderTypeCarriesEveryEntry(std::optional<int32_t> type, std::ostream& err);

} // namespace sonavel
