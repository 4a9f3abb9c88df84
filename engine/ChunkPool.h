#pragma once

#include "engine/ChunkQueue.h"

#include <cstddef>
#include <mutex>
#include <vector>

namespace sonavel {

// Chunks the buffer switch has played, kept for the feeder to fill again: in steady playback
// neither thread allocates or frees, and the pages of a chunk stay mapped. Room for every chunk
// that can be in flight is reserved at the start, so giving a chunk back never allocates or frees
// and the audio callback may do it; the feeder frees the spares beyond a refill batch per channel,
// one with each chunk it takes.
class ChunkPool {
public:
    explicit ChunkPool(size_t chunksInFlight);

    // A spare chunk, or a new one when none is left. For the feeder: may allocate and free.
    ChunkWords Take();
    // Keeps the chunk; never allocates or frees.
    void Give(ChunkWords chunk) noexcept;

private:
    std::mutex mutex_;
    std::vector<ChunkWords> spare_;
};

} // namespace sonavel
