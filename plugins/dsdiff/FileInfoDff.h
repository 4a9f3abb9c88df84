#pragma once

#include "DstSoundData.h"
#include "FileInfoDsd.h"
#include "Id3Tag.h"

#include <cstdint>

namespace sonavel::dsd {

// The DSDIFF (.dff) reader: walks the chunks once, finds the sound data (uncompressed, or DST
// frames it decodes) and its layout, and collects the texts of the DSDIFF text chunks and of an
// embedded ID3v2 tag.
class CFileInfo_DFF : public CFileInfo_DSD {
public:
    CFileInfo_DFF() : CFileInfo_DSD({"DFF Plugin", "DFF", "1.0.5"}) {}

    int32_t FrameGranularity(int32_t* out) override;
    int32_t Parse() override;

    // The values found in the ID3 tag, which win over the DSDIFF texts.
    plugin::Id3Texts id3;

protected:
    bool FetchInterleaved(uint64_t start, uint64_t n, uint8_t* target, uint64_t* got) override;

private:
    enum class Compression { kUnknown, kNone, kDst, kOther };

    bool ReadCompression(uint64_t size);
    bool ReadComments();
    bool ReadTextChunk(uint64_t size, plugin::TagText& text);

    Compression compression_ = Compression::kUnknown;
    CDstSoundData dst_;
};

} // namespace sonavel::dsd
