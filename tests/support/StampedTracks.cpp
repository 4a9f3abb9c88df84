#include "tests/support/StampedTracks.h"

#include "tests/support/WaveBuilder.h"

#include <cstring>

namespace sonavel::test {

std::vector<uint8_t> StampedWave(uint32_t track, uint32_t frames, uint32_t rate)
{
    std::vector<uint8_t> samples;
    samples.reserve(size_t{frames} * 8);
    for (uint32_t frame = 0; frame < frames; ++frame) {
        AppendLe32(samples, track + 1);
        AppendLe32(samples, frame + 1);
    }
    return WaveBuilder().Format(1, 2, rate, 32).Data(samples).Build();
}

PlayedMusic ReadStampedRecording(const std::vector<uint8_t>& recording)
{
    PlayedMusic music;
    for (size_t at = 0; at + 8 <= recording.size(); at += 8) {
        uint32_t left = 0;
        uint32_t right = 0;
        std::memcpy(&left, recording.data() + at, 4);
        std::memcpy(&right, recording.data() + at + 4, 4);
        if (left == 0 && right == 0) {
            continue;
        }
        if (left == 0 || right == 0) {
            music.foreign = (recording.size() - at) / 8;
            break;
        }
        const uint32_t track = left - 1;
        const uint32_t frame = right - 1;
        if (!music.runs.empty() && music.runs.back().track == track && music.runs.back().End() == frame) {
            ++music.runs.back().count;
        } else {
            music.runs.push_back({track, frame, 1, at / 8});
        }
    }
    return music;
}

std::string Describe(const std::vector<PlayedRun>& runs)
{
    std::string text;
    for (const PlayedRun& run : runs) {
        text += (text.empty() ? "" : ", ") + std::string("track ") + std::to_string(run.track) + " frames " +
            std::to_string(run.first) + "-" + std::to_string(run.End() - 1);
    }
    return text.empty() ? "nothing" : text;
}

} // namespace sonavel::test
