#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sonavel::test {

// Tracks whose every frame says which track and which frame it is, so that a card's recording
// can be read back as the stretches of music it played.
//
// A stamped track is a stereo 32-bit integer WAVE file: the left sample of frame k of track t is
// t + 1, the right sample k + 1. No frame is silence, and a card that takes S32_LE records the
// stamps as they are.
std::vector<uint8_t> StampedWave(uint32_t track, uint32_t frames, uint32_t rate);

// A stretch of music in a recording: frames `first` to `first + count - 1` of one track, in order.
struct PlayedRun {
    uint32_t track = 0;
    uint32_t first = 0;
    uint32_t count = 0;
    // Where the run begins in the recording, in frames, silence included.
    uint64_t at = 0;

    uint32_t End() const { return first + count; }
};

// The recording (S32_LE stereo) read as runs, the player's silence left out; a frame that is no
// stamp (nor silence) ends the reading and is counted in `foreign`.
struct PlayedMusic {
    std::vector<PlayedRun> runs;
    size_t foreign = 0;
};
PlayedMusic ReadStampedRecording(const std::vector<uint8_t>& recording);

// "track 1 frames 0-44099, track 2 frames 0-99": for messages.
std::string Describe(const std::vector<PlayedRun>& runs);

} // namespace sonavel::test
