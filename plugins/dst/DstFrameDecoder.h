#pragma once

#include "DstFrameHeader.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace sonavel::dst {

enum class DstResult : int32_t {
    kOk = 0,
    // The frame is shorter than its plain content or breaks the header syntax.
    kBadFrame = -1,
    // Decode was called before a layout the decoder takes was configured.
    kNotConfigured = -2,
};

// Decodes DST frames (lossless DSD coding, ISO/IEC 14496-3 subpart 10) back to the DSD they were
// made from: the header with segmentation, element mapping, filters and probability tables, then
// for every bit of every channel a prediction filter and the arithmetic decoder. Allocates only
// in Configure, so decoding a frame costs no allocation.
class CDstFrameDecoder {
public:
    CDstFrameDecoder();

    // Frames of `channels` channels of `frameBytes` bytes each (1/75 s of DSD); false when the
    // layout is beyond the decoder's bounds or memory is short.
    bool Configure(uint16_t channels, uint32_t frameBytes);
    // Bytes of DSD in a frame: interleaved by byte, one byte per channel in turn, the earliest bit
    // of each byte on top (the DSDIFF layout).
    size_t DecodedBytes() const { return size_t{channels_} * frameBytes_; }

    // Decodes one frame into `dsd`, which holds DecodedBytes() bytes.
    DstResult Decode(std::span<const uint8_t> frame, std::span<uint8_t> dsd);

private:
    DstResult DecodeCoded(uint64_t headerBits, size_t frameSize, std::span<uint8_t> dsd);
    // Fills the lookup tables of each filter: for every group of 8 past bits, the filter's sum over
    // them for each of the 256 values the group can hold.
    void BuildFilterLookups();

    uint16_t channels_ = 0;
    uint32_t frameBytes_ = 0;
    std::unique_ptr<DstFrameHeader> header_;
    std::vector<int16_t> lookups_;
    // The frame with zero bytes after it, for the arithmetic decoder's reads past the end.
    std::vector<uint8_t> padded_;
};

} // namespace sonavel::dst
