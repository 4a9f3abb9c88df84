/*
 * Keeps the store as separately mapped chunks: GrowTo maps (and, when locked, pins) them one at a
 * time, the copies turn a linear offset into chunk offset / chunkSize and position offset %
 * chunkSize, and Release unmaps from the back. A range must be grown into before it is copied in
 * or out.
 */
#include "engine/ChunkList.h"

#include "platform/VirtualMemory.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>

namespace sonavel {

bool ChunkList::GrowTo(uint64_t count)
{
    while (chunks_.size() < count) {
        auto* chunk = static_cast<unsigned char*>(MapPages(chunkSize_));
        if (chunk == nullptr) {
            return false;
        }
        // A chunk that cannot be pinned is unmapped at once, so no unpinned chunk ever joins a
        // locked list.
        if (locked_ && mlock(chunk, chunkSize_) != 0) {
            UnmapPages(chunk, chunkSize_);
            return false;
        }
        chunks_.push_back(chunk);
    }
    return true;
}

void ChunkList::CopyIn(uint64_t offset, const void* source, uint32_t length)
{
    const auto* from = static_cast<const unsigned char*>(source);
    while (length > 0) {
        const uint32_t inside = static_cast<uint32_t>(offset % chunkSize_);
        // With 4096-byte chunks, offset 4000 and length 200 copy 96 bytes to the end of chunk 0,
        // then 104 to the start of chunk 1.
        const uint32_t piece = std::min(chunkSize_ - inside, length);
        std::memcpy(chunks_[static_cast<size_t>(offset / chunkSize_)] + inside, from, piece);
        from += piece;
        offset += piece;
        length -= piece;
    }
}

void ChunkList::CopyOut(void* target, uint64_t offset, uint32_t length) const
{
    auto* to = static_cast<unsigned char*>(target);
    while (length > 0) {
        const uint32_t inside = static_cast<uint32_t>(offset % chunkSize_);
        const uint32_t piece = std::min(chunkSize_ - inside, length);
        std::memcpy(to, chunks_[static_cast<size_t>(offset / chunkSize_)] + inside, piece);
        to += piece;
        offset += piece;
        length -= piece;
    }
}

void ChunkList::Release()
{
    while (!chunks_.empty()) {
        // munmap also unlocks the pages.
        UnmapPages(chunks_.back(), chunkSize_);
        chunks_.pop_back();
    }
}

} // namespace sonavel
