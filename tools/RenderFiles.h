#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace sonavel {

// Makes `out` ready to take a render: its folder exists, `out` is a regular file or missing, and
// the numbered files an earlier render left beside it (out.2.wav, out.3.wav ...) are removed, so
// that every file of the sequence afterwards comes from this render. False with the reason when
// out cannot be written or a numbered name is taken by something that is not a regular file.
bool ClaimRenderOutput(const std::filesystem::path& out, std::string* problem);

// The files of the sequence written to `out`, in order.
std::vector<std::filesystem::path> RenderedFiles(const std::filesystem::path& out);

} // namespace sonavel
