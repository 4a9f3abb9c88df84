#include "FileInfoWavPackDsd.h"

#include "plugin-api/PlayerPluginIF.h"

#include <algorithm>

namespace sonavel::dsd {

int32_t CFileInfo_WavPackDsd::Parse()
{
    words_.clear();
    if (!file_.Open(source) || !file_.IsDsd()) {
        file_.Close();
        return PPI_FAIL;
    }
    sampleRate = file_.Rate();
    channelCount = static_cast<uint16_t>(file_.Channels());
    channelMask = (uint32_t{1} << channelCount) - 1;
    dataOffset = 0;
    dataSize = file_.Length() * channelCount;
    file_.ReadTexts(title, artist);
    FinishTexts();
    return PPI_OK;
}

bool CFileInfo_WavPackDsd::FetchInterleaved(uint64_t start, uint64_t n, uint8_t* target, uint64_t* got)
{
    *got = 0;
    const uint32_t channels = file_.Channels();
    if (channels == 0) {
        return false;
    }
    // Whole frames only: the range starts at one and keeps within the stream, which ends with one.
    const auto samples = static_cast<uint32_t>(std::min<uint64_t>(n / channels, UINT32_MAX));
    if (samples == 0) {
        return true;
    }
    if (words_.size() < size_t{samples} * channels) {
        words_.resize(size_t{samples} * channels);
    }
    uint32_t unpacked = 0;
    if (!file_.Unpack(start / channels, samples, words_.data(), &unpacked)) {
        return false;
    }
    const size_t bytes = size_t{unpacked} * channels;
    std::transform(words_.begin(), words_.begin() + static_cast<std::ptrdiff_t>(bytes), target,
                   [](int32_t word) { return static_cast<uint8_t>(word); });
    *got = bytes;
    return true;
}

} // namespace sonavel::dsd
