/*
 * Base behaviour of a music source: every query succeeds with nothing to report. Buffers pass
 * through a one-block spare cache guarded by spareMutex_, so a block the caller frees can serve
 * the next AllocBuffer.
 */
#include "sources/MusicData.h"

#include "platform/VirtualMemory.h"
#include "text/MusicResult.h"

#include <utility>

namespace sonavel {

namespace {

constexpr size_t kMaxSpareBytes = 32u << 20;

} // namespace

CMusicData::~CMusicData()
{
    FreeBlock(spareBlock_);
}

const MusicFileType* CMusicData::GetFileType()
{
    return nullptr;
}

int32_t CMusicData::Open(const MusicOpenParams*)
{
    return kResultOk;
}

int32_t CMusicData::GetTrackCount(int*)
{
    return kResultOk;
}

int32_t CMusicData::GetTrackInfo(int, MusicTrackInfo*)
{
    return kResultOk;
}

int32_t CMusicData::SetRange(uint32_t, uint32_t, uint32_t)
{
    return kResultOk;
}

int32_t CMusicData::ReadNext(void** block, uint32_t* bytes)
{
    if (block != nullptr) {
        *block = nullptr;
    }
    if (bytes != nullptr) {
        *bytes = 0;
    }
    return kResultOk;
}

int32_t CMusicData::ReadAll(void** block, uint32_t* bytes)
{
    // Calls this class's own ReadNext, not an override.
    return CMusicData::ReadNext(block, bytes);
}

void* CMusicData::AllocBuffer(uint32_t bytes)
{
    {
        std::lock_guard guard(spareMutex_);
        // The spare is reused only when it is large enough and the request is not zero; otherwise
        // it stays cached and a fresh block is allocated.
        if (spareBlock_ != nullptr && BlockBytes(spareBlock_) >= bytes && bytes != 0) {
            return std::exchange(spareBlock_, nullptr);
        }
    }
    return AllocBlock(bytes);
}

void CMusicData::FreeBuffer(void* block)
{
    // A whole track read at once is not kept: it would double the memory a RAM-mode track takes.
    if (BlockBytes(block) > kMaxSpareBytes) {
        FreeBlock(block);
        return;
    }
    std::lock_guard guard(spareMutex_);
    // The freed block becomes the spare, and the previous spare is freed.
    FreeBlock(std::exchange(spareBlock_, block));
}

int32_t CMusicData::IsDsd(int* out)
{
    if (out == nullptr) {
        return kResultBadArgument;
    }
    *out = 0;
    return kResultOk;
}

int32_t CMusicData::SetDsdMode(int)
{
    return kResultOk;
}

int32_t CMusicData::CanPrepareAhead(int* out)
{
    if (out == nullptr) {
        return kResultBadArgument;
    }
    *out = 1;
    return kResultOk;
}

std::u16string CMusicData::PathAtFault() const
{
    return {};
}

uint64_t CMusicData::DamagedFrame() const
{
    return 0;
}

} // namespace sonavel
