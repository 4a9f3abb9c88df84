#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace sonavel::pcm {

// Decoded frames not yet delivered, packed as delivered: a decoder appends whole blocks as they
// come out and reads take them in order.
class PendingFrames {
public:
    void SetFrameBytes(uint32_t bytes) { frameBytes_ = bytes; }
    void Clear()
    {
        bytes_.clear();
        offset_ = 0;
    }
    bool Empty() const { return offset_ == bytes_.size(); }
    size_t Frames() const { return frameBytes_ == 0 ? 0 : (bytes_.size() - offset_) / frameBytes_; }

    // Room for `frames` more frames at the end; the frames already taken are dropped first.
    uint8_t* Append(size_t frames)
    {
        if (Empty()) {
            Clear();
        }
        const size_t start = bytes_.size();
        bytes_.resize(start + frames * frameBytes_);
        return bytes_.data() + start;
    }

    // Moves up to `count` frames into `out`; the frames moved.
    uint32_t Take(uint8_t* out, uint32_t count)
    {
        if (frameBytes_ == 0) {
            return 0;
        }
        const auto taken =
            static_cast<uint32_t>(std::min<size_t>((bytes_.size() - offset_) / frameBytes_, count));
        if (taken > 0) {
            std::memcpy(out, bytes_.data() + offset_, size_t{taken} * frameBytes_);
            offset_ += size_t{taken} * frameBytes_;
        }
        return taken;
    }

private:
    std::vector<uint8_t> bytes_;
    size_t offset_ = 0;
    uint32_t frameBytes_ = 0;
};

} // namespace sonavel::pcm
