#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>

namespace sonavel {

// Whether the render's output is none of its inputs, so that rendering never replaces what it
// plays: neither a file named on the command line nor the file of a playlist entry is the file
// `out` names, compared by device and inode (a link to an input, or a second name of it, is the
// input). The input it would replace is named on err.
bool RenderOutputIsNoInput(const std::string& out, std::span<const std::string> files, std::ostream& err);

// Whether the render's sample type carries every entry of the core's playlist: a DSD type takes
// DSD tracks only, since PCM samples in DSD words are noise. Each entry it cannot carry is named
// on err.
bool RenderTypeCarriesEveryEntry(std::optional<int32_t> type, std::ostream& err);

} // namespace sonavel
