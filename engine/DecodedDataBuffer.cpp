/*
 * Holds a whole range in one linear store: Push appends at writeOffset_, Pop reads forward from
 * readOffset_ up to everything written so far, and Seek moves readOffset_ anywhere inside what is
 * stored, so frames already read can be read again.
 */
#include "engine/DecodedDataBuffer.h"

#include "platform/VirtualMemory.h"
#include "engine/AWEMemory.h"
#include "engine/RAMModeMemory.h"

#include <algorithm>

namespace sonavel {

int CDecodedDataBuffer::InitStorage(uint32_t bytesPerFrame, uint64_t frames)
{
    std::lock_guard guard(lock_);
    ZeroCounters();
    bytesPerFrame_ = 0;
    memory_.reset();
    // The counters and old store are dropped first, so any failure leaves bytesPerFrame_ at 0, and
    // Push, Pop and Seek then return 0 without touching memory_.
    if (bytesPerFrame == 0 || frames > UINT64_MAX / bytesPerFrame) {
        return 0;
    }
    const uint64_t size = frames * bytesPerFrame;
    memory_ = std::make_unique<CAWEMemory>(PageSize());
    // When the page-sized store cannot reserve the size, a store on the allocation granularity is
    // tried before giving up.
    if (memory_->Reserve(size) == 0) {
        memory_ = std::make_unique<CRAMModeMemory>(kAllocationGranularity);
        if (memory_->Reserve(size) == 0) {
            memory_.reset();
            return 0;
        }
    }
    bytesPerFrame_ = bytesPerFrame;
    return 1;
}

int CDecodedDataBuffer::Push(const void* source, uint32_t frames)
{
    std::lock_guard guard(lock_);
    const uint64_t bytes = uint64_t{frames} * bytesPerFrame_;
    // Write takes a 32-bit length, so a push larger than that is refused whole and the offsets
    // stay.
    if (bytesPerFrame_ == 0 || bytes > UINT32_MAX || memory_->Write(writeOffset_, source, static_cast<uint32_t>(bytes)) == 0) {
        return 0;
    }
    writeOffset_ += bytes;
    storedBytes_ += bytes;
    return 1;
}

int CDecodedDataBuffer::Pop(void* target, uint32_t frames)
{
    std::lock_guard guard(lock_);
    if (bytesPerFrame_ == 0) {
        return 0;
    }
    // Reads stop at what has been written, so at the end Pop returns 0 frames.
    const uint64_t bytes = std::min(uint64_t{frames} * bytesPerFrame_, storedBytes_ - readOffset_);
    if (memory_->Read(target, readOffset_, static_cast<uint32_t>(bytes)) == 0) {
        return 0;
    }
    readOffset_ += bytes;
    return static_cast<int>(bytes / bytesPerFrame_);
}

int CDecodedDataBuffer::Seek(uint64_t frame)
{
    std::lock_guard guard(lock_);
    if (bytesPerFrame_ == 0) {
        return 0;
    }
    // A frame past the stored ones puts the read position at the end of the data.
    readOffset_ = frame > storedBytes_ / bytesPerFrame_ ? storedBytes_ : frame * bytesPerFrame_;
    return 1;
}

} // namespace sonavel
