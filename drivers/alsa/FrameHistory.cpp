#include "drivers/alsa/FrameHistory.h"

#include <algorithm>
#include <cstring>

namespace sonavel {

void FrameHistory::Reset(size_t frames, size_t frameBytes)
{
    frameBytes_ = frameBytes;
    capacity_ = frameBytes == 0 ? 0 : frames;
    bytes_.assign(capacity_ * frameBytes_, 0);
    next_ = 0;
    held_ = 0;
}

void FrameHistory::Append(const uint8_t* data, size_t frames)
{
    if (capacity_ == 0) {
        return;
    }
    if (frames > capacity_) {
        data += (frames - capacity_) * frameBytes_;
        frames = capacity_;
    }
    held_ = std::min(capacity_, held_ + frames);
    while (frames > 0) {
        const size_t run = std::min(frames, capacity_ - next_);
        std::memcpy(bytes_.data() + next_ * frameBytes_, data, run * frameBytes_);
        data += run * frameBytes_;
        frames -= run;
        next_ = (next_ + run) % capacity_;
    }
}

size_t FrameHistory::CopyLast(size_t frames, std::vector<uint8_t>& out) const
{
    frames = std::min(frames, held_);
    out.resize(frames * frameBytes_);
    size_t from = (next_ + capacity_ - frames) % std::max<size_t>(capacity_, 1);
    for (size_t done = 0; done < frames;) {
        const size_t run = std::min(frames - done, capacity_ - from);
        std::memcpy(out.data() + done * frameBytes_, bytes_.data() + from * frameBytes_, run * frameBytes_);
        done += run;
        from = (from + run) % capacity_;
    }
    return frames;
}

} // namespace sonavel
