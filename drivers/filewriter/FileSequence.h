#pragma once

#include <filesystem>
#include <optional>

namespace sonavel {

// The next number of the file sequence written to `out` in this process: 1 for the first file,
// then 2, 3 ... The count lives in the module, not in a driver instance, because the host opens a
// new instance for every start of the output and a later start must not overwrite an earlier file.
int NextFileNumber(const std::filesystem::path& out);

// The n-th file of a sequence: the path itself for n = 1, then "name.2.ext", "name.3.ext" ...
std::filesystem::path NumberedPath(const std::filesystem::path& path, int n);

// The number n for which NumberedPath(path, n) names `file`; nothing when file is no part of the sequence.
std::optional<int> FileNumber(const std::filesystem::path& path, const std::filesystem::path& file);

} // namespace sonavel
