#pragma once

#include "PluginSource.h"

#include <cstdint>
#include <vector>

namespace sonavel::m4a {

// What a track's boxes say about its timing. libavformat keeps only the edit list's length, which
// MP4 writers often give on the movie's coarse clock (milliseconds), so the media's own length is
// read here to make a track's length exact.
struct TrackTiming {
    uint32_t mediaScale = 0;
    uint64_t mediaDuration = 0;
    uint32_t movieScale = 0;
    bool hasEdit = false;
    // The first edit: its length on the movie's clock and where it starts in the media.
    uint64_t editDuration = 0;
    int64_t editStart = 0;
};

// The timing of every track, in the order of the file's track boxes; empty when the movie box is
// missing or larger than a movie box of audio can be. Leaves the source's position anywhere.
std::vector<TrackTiming> ReadTrackTimings(plugin::PluginSource& source);

} // namespace sonavel::m4a
