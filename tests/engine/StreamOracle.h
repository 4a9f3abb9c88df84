#pragma once

#include "tests/support/WrittenStream.h"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace sonavel::test {

class FileWriterOutput;

// The interleaved words of every frame that is not all silence, in order: a gap in the output
// (lead-in, underrun, a restart's silence) drops out, a channel shifted against another does not.
std::vector<int32_t> SoundingWords(const WrittenStream& stream);

// What every output file of a playback sounded, file after file.
std::vector<int32_t> SoundingWords(const FileWriterOutput& output);

// One stream (one output file with samples) of `channels` channels: silence, then exactly
// `expected`, then silence only.
void ExpectOneStreamHolds(const FileWriterOutput& output, const std::vector<int32_t>& expected, uint16_t channels);

// Source samples whose bytes are never zero, and the channel words they play as.
struct PcmTrack {
    std::vector<uint8_t> file; // a WAVE file
    std::vector<int32_t> words;
};

// Integer PCM of `bits`, or 32-bit float (bits 32, isFloat) holding 16-bit values, which play as
// exactly those values.
PcmTrack MakePcmTrack(uint32_t frames, uint16_t channels, uint32_t rate, uint16_t bits, bool isFloat, uint32_t seed);

// An MP3 file's samples as its source delivers them, opened with or without the gapless threshold.
std::vector<uint8_t> Mp3SourceSamples(const std::filesystem::path& mp3, bool useThreshold);

} // namespace sonavel::test
