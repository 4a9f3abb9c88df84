#include "PluginPcmOrDsd.h"

namespace sonavel::plugin {

int32_t CPlugin_PcmOrDsd::OpenFile(const char16_t* path)
{
    active_->ReleaseReadBuffer();
    active_ = pcm_.get();
    const int32_t result = pcm_->OpenFile(path);
    // A file that cannot be opened at all is not tried twice.
    if (result != PPI_FAIL) {
        return result;
    }
    if (dsd_->OpenFile(path) == PPI_OK) {
        active_ = dsd_.get();
        return PPI_OK;
    }
    return result;
}

int32_t CPlugin_PcmOrDsd::OpenMemory(const void* image, int32_t size)
{
    active_->ReleaseReadBuffer();
    active_ = pcm_.get();
    const int32_t result = pcm_->OpenMemory(image, size);
    uint64_t frames = 0;
    if (result != PPI_OK || pcm_->GetTotalFrames(&frames) == PPI_OK) {
        return result;
    }
    if (dsd_->OpenMemory(image, size) == PPI_OK && dsd_->GetTotalFrames(&frames) == PPI_OK) {
        active_ = dsd_.get();
    }
    return PPI_OK;
}

int32_t CPlugin_PcmOrDsd::SetOutputMode(int32_t mode)
{
    const int32_t result = pcm_->SetOutputMode(mode);
    return result == PPI_OK ? dsd_->SetOutputMode(mode) : result;
}

} // namespace sonavel::plugin
