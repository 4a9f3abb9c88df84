#pragma once

#include "plugin-api/PlayerPluginIF.h"

#include <memory>
#include <new>

namespace sonavel::plugin {

// The plug-in object of a format that holds PCM or DSD: a PCM plug-in object and a DSD one over
// the same files, the first that takes a file answering for it. Names, extension and version are
// the PCM object's; an output mode goes to both.
class CPlugin_PcmOrDsd : public CPlayerPluginIF {
public:
    CPlugin_PcmOrDsd(std::unique_ptr<CPlayerPluginIF> pcm, std::unique_ptr<CPlayerPluginIF> dsd)
        : pcm_(std::move(pcm)), dsd_(std::move(dsd)), active_(pcm_.get())
    {
    }

    int32_t GetName(char16_t* buffer, int32_t capacity) override { return pcm_->GetName(buffer, capacity); }
    int32_t GetExtension(char16_t* buffer, int32_t capacity) override
    {
        return pcm_->GetExtension(buffer, capacity);
    }
    int32_t GetVersion(char16_t* buffer, int32_t capacity) override
    {
        return pcm_->GetVersion(buffer, capacity);
    }
    int32_t OpenFile(const char16_t* path) override;
    int32_t OpenMemory(const void* image, int32_t size) override;
    int32_t GetTotalFrames(uint64_t* frames) override { return active_->GetTotalFrames(frames); }
    int32_t GetTotalBytes(uint64_t* bytes) override { return active_->GetTotalBytes(bytes); }
    int32_t SetRange(uint64_t first, uint64_t last) override { return active_->SetRange(first, last); }
    int32_t GetTitleArtist(void* titleBuffer, int32_t titleSize, int32_t* titleEncoding, void* artistBuffer,
                           int32_t artistSize, int32_t* artistEncoding) override
    {
        return active_->GetTitleArtist(titleBuffer, titleSize, titleEncoding, artistBuffer, artistSize,
                                       artistEncoding);
    }
    int32_t GetFormat(PpiWaveFormat* format) override { return active_->GetFormat(format); }
    int32_t Read(void** data, uint32_t* bytes) override { return active_->Read(data, bytes); }
    int32_t ReleaseReadBuffer() override { return active_->ReleaseReadBuffer(); }
    int32_t IsMultiInstance(int32_t* out) override { return pcm_->IsMultiInstance(out); }
    int32_t GetFrameGranularity(int32_t* frames) override { return active_->GetFrameGranularity(frames); }
    int32_t IsDsd(int32_t* out) override { return active_->IsDsd(out); }
    int32_t SetOutputMode(int32_t mode) override;
    int32_t GetTagMap(const void** map) override { return active_->GetTagMap(map); }

private:
    std::unique_ptr<CPlayerPluginIF> pcm_;
    std::unique_ptr<CPlayerPluginIF> dsd_;
    CPlayerPluginIF* active_;
};

// A new plug-in object over the two given objects; null when any cannot be allocated.
template <typename MakePcm, typename MakeDsd>
CPlayerPluginIF* MakePcmOrDsdPlugin(MakePcm makePcm, MakeDsd makeDsd)
{
    auto pcm = std::unique_ptr<CPlayerPluginIF>(makePcm());
    auto dsd = std::unique_ptr<CPlayerPluginIF>(makeDsd());
    if (!pcm || !dsd) {
        return nullptr;
    }
    return new (std::nothrow) CPlugin_PcmOrDsd(std::move(pcm), std::move(dsd));
}

} // namespace sonavel::plugin
