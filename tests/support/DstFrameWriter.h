#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sonavel::test {

// A test-side DST encoder, written from the frame syntax of ISO/IEC 14496-3 subpart 10: it states
// a frame's segmentation, mapping, filters and probability tables exactly as a case asks, and
// arithmetic-codes the DSD with them. It makes no effort to compress well.

// One filter (its coefficients, -256 to 255) or one probability table (1 to 128), sent plain or
// Rice-coded with predictor `method` (0 to 2) and `lsbCount` low bits.
struct DstSet {
    std::vector<int32_t> values;
    int method = -1;
    uint32_t lsbCount = 0;
};

// Segment lengths in units of `resolution` bytes, all but each channel's last segment, which runs
// to the end of the frame. One list stands for every channel when sameForAllChannels.
struct DstSegments {
    bool sameForAllChannels = true;
    uint32_t resolution = 1;
    std::vector<std::vector<uint32_t>> lengths{{}};
};

// The filter or table of every segment of every channel (one list for all when sameForAllChannels).
struct DstMapping {
    bool sameForAllChannels = true;
    std::vector<std::vector<uint32_t>> elements{{0}};
};

struct DstFrameSpec {
    uint16_t channels = 2;
    uint32_t frameBytes = 4704;
    bool sameSegmentation = true;
    DstSegments filterSegments;
    DstSegments tableSegments;
    bool sameMapping = true;
    DstMapping filterMap;
    DstMapping tableMap;
    std::vector<bool> halfProbability;
    std::vector<DstSet> filters{{{0}}};
    std::vector<DstSet> tables{{{64, 32}}};
};

// DSD (interleaved by byte, DSDIFF order) that the frame's filters and tables predict well, so
// that it codes to fewer bytes than it holds; `seed` varies it.
std::vector<uint8_t> PredictableDsd(const DstFrameSpec& spec, uint32_t seed);
// The coded frame that decodes to `dsd` under `spec`.
std::vector<uint8_t> WriteDstFrame(const DstFrameSpec& spec, const std::vector<uint8_t>& dsd);
// The uncompressed frame of `dsd`.
std::vector<uint8_t> WritePlainDstFrame(const std::vector<uint8_t>& dsd);
// CRC-32 of the MPEG systems (0x04C11DB7, preset all ones, no inversion), bit by bit.
uint32_t MpegCrc32(const std::vector<uint8_t>& bytes);
// CRC-32 of zlib (0x04C11DB7 reflected, preset all ones, inverted), bit by bit.
uint32_t IeeeCrc32(const std::vector<uint8_t>& bytes);

// A DSDIFF file of DST frames: FRTE, one DSTF chunk per frame, a DSTC chunk after each when CRCs
// are given, a DSTI index where asked (its offsets pointing at the DSTF chunks or at their data),
// and disc artist and title after the sound.
struct DstFile {
    enum class Index { kNone, kAtChunk, kAtData };
    uint32_t rate = 2822400;
    uint16_t channels = 2;
    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint32_t> crcs;
    Index index = Index::kNone;
    std::string artist;
    std::string title;
};
std::vector<uint8_t> BuildDstDff(const DstFile& file);

} // namespace sonavel::test
