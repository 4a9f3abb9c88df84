#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sonavel {

// The last frames written to a PCM, as many as its ring holds: what a PCM that cannot pause may
// still have to play when it is stopped, to be written again when it starts anew.
class FrameHistory {
public:
    // Holds up to `frames` frames of `frameBytes` bytes; 0 frames holds none (nothing is kept).
    void Reset(size_t frames, size_t frameBytes);
    size_t Capacity() const { return capacity_; }
    // Forgets every frame: the PCM was prepared anew.
    void Clear() { next_ = held_ = 0; }
    // Remembers frames just written; the oldest go once the history is full.
    void Append(const uint8_t* data, size_t frames);
    // Copies the last `frames` frames remembered (fewer when fewer are held) into `out`, oldest
    // first; returns how many.
    size_t CopyLast(size_t frames, std::vector<uint8_t>& out) const;

private:
    std::vector<uint8_t> bytes_;
    size_t frameBytes_ = 0;
    size_t capacity_ = 0;
    // The frame slot the next frame goes to, and how many frames are held.
    size_t next_ = 0;
    size_t held_ = 0;
};

} // namespace sonavel
