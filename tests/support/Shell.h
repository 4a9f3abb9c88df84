#pragma once

#include <filesystem>
#include <string>

namespace sonavel::test {

// Runs a shell command line (sox, flac, lame, mpg123 make and check fixtures) with its error
// output and input discarded; true when it exits with 0.
bool Shell(const std::string& command);

// A path as one word of a shell command line: in single quotes (the tests' paths hold none).
std::string Quoted(const std::filesystem::path& path);

} // namespace sonavel::test
