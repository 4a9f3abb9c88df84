#include "engine/ChunkPool.h"

namespace sonavel {

namespace {

// A refill batch on each of up to 8 output channels, and the chunks being filled and played.
constexpr size_t kKeptChunks = (kRefillChunks + 2) * 8;

} // namespace

ChunkPool::ChunkPool(size_t chunksInFlight)
{
    spare_.reserve(std::max(chunksInFlight, kKeptChunks));
}

ChunkWords ChunkPool::Take()
{
    ChunkWords chunk;
    ChunkWords surplus;
    {
        std::lock_guard guard(mutex_);
        if (!spare_.empty()) {
            chunk = std::move(spare_.back());
            spare_.pop_back();
        }
        if (spare_.size() > kKeptChunks) {
            surplus = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    // The surplus is freed here, outside the lock the audio callback takes.
    surplus.reset();
    return chunk ? std::move(chunk) : std::make_unique_for_overwrite<uint32_t[]>(kChunkWords);
}

void ChunkPool::Give(ChunkWords chunk) noexcept
{
    if (!chunk) {
        return;
    }
    std::lock_guard guard(mutex_);
    // Every chunk comes from Take and the room covers all that can exist at once; a chunk that
    // found no room would be freed on the caller's thread, which the bound rules out.
    if (spare_.size() < spare_.capacity()) {
        spare_.push_back(std::move(chunk));
    }
}

} // namespace sonavel
