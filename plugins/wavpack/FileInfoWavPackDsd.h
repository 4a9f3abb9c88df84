#pragma once

#include "FileInfoDsd.h"
#include "WavPackFile.h"

#include <cstdint>
#include <vector>

namespace sonavel::dsd {

// The DSD WavPack reader: libwavpack unpacks the bitstream, one byte of each channel in turn with
// the earliest sample on top, which is the interleaved order both word layouts are made from.
class CFileInfo_WavPackDsd : public CFileInfo_DSD {
public:
    CFileInfo_WavPackDsd() : CFileInfo_DSD({"WavPack Plugin", "WV", "1.0.0"}) {}

    int32_t Parse() override;

protected:
    bool FetchInterleaved(uint64_t start, uint64_t n, uint8_t* target, uint64_t* got) override;

private:
    wavpack::WavPackFile file_;
    std::vector<int32_t> words_;
};

} // namespace sonavel::dsd
