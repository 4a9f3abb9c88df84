/*
 * Sizes the per-channel queues and runs each one as a fixed ring indexed from head_ modulo its
 * length: Push adds behind the last chunk, Pop takes the front, PopBack the back, and the two
 * scans walk from the front to the first end marker.
 */
#include "engine/ChunkQueue.h"

#include <algorithm>
#include <cmath>

namespace sonavel {

namespace {

constexpr double kSecondsAhead = 2.0;

} // namespace

size_t QueuedChunksAhead(double wordsPerSecond) noexcept
{
    constexpr auto kFewest = static_cast<double>(kPrimedChunks + kRefillChunks + 1);
    // kFewest is 29 + 16 + 1 = 46; at 768,000 words a second two seconds need ceil(1,536,000 /
    // 10240) = 150 chunks, while 192,000 needs 38 and so gets 46.
    const double chunks = std::ceil(kSecondsAhead * wordsPerSecond / kChunkWords);
    // Written so that a rate that is not a number gets the fewest.
    constexpr auto kMost = static_cast<double>(kMaxQueuedChunks);
    return static_cast<size_t>(chunks > kFewest ? std::min(chunks, kMost) : kFewest);
}

bool ChunkQueue::Push(Chunk chunk) noexcept
{
    if (size_ == ring_.size()) {
        return false;
    }
    ring_[(head_ + size_) % ring_.size()] = std::move(chunk);
    ++size_;
    return true;
}

Chunk ChunkQueue::Pop() noexcept
{
    if (size_ == 0) {
        return {};
    }
    Chunk front = std::move(ring_[head_]);
    head_ = (head_ + 1) % ring_.size();
    --size_;
    return front;
}

Chunk ChunkQueue::PopBack() noexcept
{
    if (size_ == 0) {
        return {};
    }
    --size_;
    return std::move(ring_[(head_ + size_) % ring_.size()]);
}

size_t ChunkQueue::CountAfterEndMarker() const noexcept
{
    for (size_t at = 0; at < size_; ++at) {
        if (ring_[(head_ + at) % ring_.size()].IsEndMarker()) {
            return size_ - at - 1;
        }
    }
    return 0;
}

size_t ChunkQueue::WordsBeforeEnd(size_t limit, bool& endMet) const noexcept
{
    endMet = false;
    size_t words = 0;
    for (size_t at = 0; at < size_ && words < limit; ++at) {
        const Chunk& chunk = ring_[(head_ + at) % ring_.size()];
        if (chunk.IsEndMarker()) {
            endMet = true;
            break;
        }
        // Whole chunks are added, so the sum can pass limit by up to one chunk before the loop
        // stops; the result is capped.
        words += chunk.bytes / 4;
    }
    return std::min(words, limit);
}

} // namespace sonavel
