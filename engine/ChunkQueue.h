#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace sonavel {

// Channel words travel from the feeder to the buffer switch in chunks of this size.
inline constexpr uint32_t kChunkWords = 10240;
inline constexpr uint32_t kChunkBytes = kChunkWords * 4;
// Bound on queued chunks per channel; more than kPrimedChunks queued lets the output start.
inline constexpr size_t kMaxQueuedChunks = 300;
inline constexpr size_t kPrimedChunks = 29;
// A full queue is topped up once this many chunks have been played from it: the feeder wakes a
// few times a second rather than for every chunk.
inline constexpr size_t kRefillChunks = 16;

// The chunks the feeder keeps queued ahead of a stream that plays `wordsPerSecond` words per
// channel: about two seconds of it, never fewer than the start and one refill need (2.5 s at
// 192 kHz, 10.7 s at 44.1 kHz), never more than the bound. Deeper queues only cost memory that is
// written long before it is read again; the loader's ring holds seconds more.
size_t QueuedChunksAhead(double wordsPerSecond) noexcept;

using ChunkWords = std::unique_ptr<uint32_t[]>;

// A chunk with the bytes of it that hold words; no words and no bytes mark the end of a track.
struct Chunk {
    ChunkWords words;
    uint32_t bytes = 0;
    bool IsEndMarker() const { return !words && bytes == 0; }
};

// One channel's FIFO of chunks. The ring is allocated once, so pushing and popping allocate
// nothing, and chunks leave it only through the pops, so nothing is freed under the renderer's
// queue lock, which the caller holds.
class ChunkQueue {
public:
    ChunkQueue() : ring_(kMaxQueuedChunks + 2) { }

    size_t Size() const { return size_; }
    bool Empty() const { return size_ == 0; }
    // False when the ring is full.
    bool Push(Chunk chunk) noexcept;
    // The front chunk; an empty chunk record when the queue is empty.
    Chunk Pop() noexcept;
    // The last chunk; an empty chunk record when the queue is empty.
    Chunk PopBack() noexcept;
    // How many chunks are queued behind the first end marker.
    size_t CountAfterEndMarker() const noexcept;
    // The words queued before the first end marker, counted up to `limit`; endMet tells whether
    // the count stopped at a marker.
    size_t WordsBeforeEnd(size_t limit, bool& endMet) const noexcept;

private:
    std::vector<Chunk> ring_;
    size_t head_ = 0;
    size_t size_ = 0;
};

} // namespace sonavel
