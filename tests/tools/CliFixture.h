#pragma once

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sonavel::test {

// A folder of its own for sonavel-cli runs: the configuration folder inside it (so nothing of the
// user's applies) and WAVE files whose samples are never zero.
class CliFixture {
  public:
    // A stereo file of `frames` frames; returns its path.
    std::filesystem::path Wave(const std::string& name, size_t frames, uint16_t bits = 16,
                               uint32_t rate = 44100) const;
    std::vector<std::string> Environment(std::vector<std::string> extra = {}) const;
    ProgramResult Cli(const std::vector<std::string>& args, RunOptions options = {}) const;
    const std::filesystem::path& Path() const { return dir_.Path(); }
    std::filesystem::path operator/(const std::string& name) const { return dir_.Path() / name; }

  private:
    TempDir dir_;
};

// The file's bytes as text; empty when it cannot be read.
std::string FileText(const std::filesystem::path& path);

// Whether a WAVE file's RIFF and data sizes are what the file holds.
bool WaveHeaderMatchesSize(const std::filesystem::path& path);

// The frames of a rendered file whose left sample is not zero: the fixture's music, not silence.
size_t MusicFrames(const std::filesystem::path& path);

// The hidden entries of a folder (what a render works in), sorted.
std::vector<std::string> HiddenEntries(const std::filesystem::path& folder);

} // namespace sonavel::test
