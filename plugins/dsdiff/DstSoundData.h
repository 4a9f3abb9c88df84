#pragma once

#include "DstCrc.h"
#include "DstFrameDecoder.h"
#include "PluginSource.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace sonavel::dsd {

// The DST-compressed sound of a DSDIFF file: where its frames lie (from the DSTI index where it
// is sound, otherwise from one walk over the DST chunk at open), and their decoding into the
// interleaved DSD bytes the uncompressed path reads. A frame that fails to decode or whose DSTC
// CRC does not match is a read failure, never noise.
class CDstSoundData {
public:
    void Reset();
    // The DST sound data chunk's body and the DSTI chunk's body, as the chunk walk meets them.
    void NoteSoundChunk(uint64_t start, uint64_t size);
    void NoteIndexChunk(uint64_t start, uint64_t size);
    bool HasSoundChunk() const { return soundSize_ != 0; }

    // Finds every frame and prepares the decoder; *decodedBytes is the DSD the frames decode to.
    // False when the file holds no frames this decoder can take.
    bool Locate(plugin::PluginSource& source, uint32_t sampleRate, uint16_t channels, uint64_t* decodedBytes);
    // Decodes the interleaved DSD bytes start to start + n (within *decodedBytes) into target.
    bool Fetch(plugin::PluginSource& source, uint64_t start, uint64_t n, uint8_t* target);

private:
    struct FrameLocation {
        uint64_t offset; // of the frame data, past the DSTF chunk header
        uint32_t size;
    };

    bool ReadFrameInfo(plugin::PluginSource& source);
    // These two throw std::bad_alloc when memory is short; Locate turns that into a refusal.
    bool ReadIndex(plugin::PluginSource& source);
    void WalkSoundChunk(plugin::PluginSource& source);
    bool DecodeFrame(plugin::PluginSource& source, uint64_t frame);
    // Whether `stored` is the CRC of the frame just decoded (its coded bytes `coded`), in the
    // file's form; the first check finds that form.
    bool CrcMatches(uint32_t stored, std::span<const uint8_t> coded);

    struct CrcRule {
        dst::DstCrcForm form;
        bool overCodedBytes;
    };

    uint64_t soundStart_ = 0;
    uint64_t soundSize_ = 0;
    uint64_t indexStart_ = 0;
    uint64_t indexSize_ = 0;
    uint32_t declaredFrames_ = 0;
    std::vector<FrameLocation> frames_;
    dst::CDstFrameDecoder decoder_;
    // One DSTF chunk with what may follow it (a DSTC chunk), and the frame it decodes to.
    std::vector<uint8_t> chunk_;
    std::vector<uint8_t> decoded_;
    uint64_t decodedFrame_ = UINT64_MAX;
    std::optional<CrcRule> crcRule_;
};

} // namespace sonavel::dsd
