#pragma once

#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/WrittenStream.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace sonavel::test {

// Files played one after another by `sonavel-cli render` into the file writer: the program's
// result and the first file the output wrote (a restart of the output begins another).
struct Rendering {
    ProgramResult result;
    std::filesystem::path output;
    bool restarted = false;
};

Rendering Render(const TempDir& dir, const std::string& name, const std::vector<std::filesystem::path>& files,
                 const std::vector<std::string>& options = {});

// The words after the output's leading silence (zero words), as many as expected or fewer.
std::vector<int32_t> PlayedWords(const WrittenStream& stream, size_t count);

// Cuts the WAVE file `album` (a stereo 48 kHz 24-bit one of three seconds, whose samples are
// `samples`) with sox into three tracks at frames no codec block divides, makes each a file with
// `encode`, plays the three and expects the album's samples without a gap, an underrun or a restart.
void ExpectAlbumPlaysWithoutAGap(
    const TempDir& dir, const std::filesystem::path& album, const std::vector<uint8_t>& samples,
    const std::function<std::filesystem::path(const std::filesystem::path&)>& encode);

// The sound bytes of the DSDIFF file the file writer writes for native DSD output.
std::vector<uint8_t> DsdiffSound(const std::filesystem::path& path);

} // namespace sonavel::test
