#include "drivers/alsa/PcmConfiguration.h"

#include <cmath>

namespace sonavel {

namespace {

struct SwParamsDeleter {
    void operator()(snd_pcm_sw_params_t* params) const { snd_pcm_sw_params_free(params); }
};

} // namespace

HwParams UnconvertedSpace(snd_pcm_t* pcm)
{
    snd_pcm_hw_params_t* raw = nullptr;
    if (snd_pcm_hw_params_malloc(&raw) < 0) {
        return nullptr;
    }
    HwParams params(raw);
    if (snd_pcm_hw_params_any(pcm, raw) < 0 || snd_pcm_hw_params_set_rate_resample(pcm, raw, 0) < 0 ||
        snd_pcm_hw_params_set_access(pcm, raw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0) {
        return nullptr;
    }
    return params;
}

bool IsWholeRate(double rate)
{
    return rate > 0 && rate < 4.0e9 && std::floor(rate) == rate;
}

std::optional<AlsaSampleFormat> FirstFormatTaken(
    snd_pcm_t* pcm, snd_pcm_hw_params_t* space, std::span<const AlsaSampleFormat> candidates)
{
    for (const auto& format : candidates) {
        if (snd_pcm_hw_params_test_format(pcm, space, format.format) == 0) {
            return format;
        }
    }
    return std::nullopt;
}

bool TakesFormatAtRate(snd_pcm_t* pcm, snd_pcm_format_t format, double frameRate)
{
    const HwParams space = UnconvertedSpace(pcm);
    return space && IsWholeRate(frameRate) && snd_pcm_hw_params_set_format(pcm, space.get(), format) == 0 &&
        snd_pcm_hw_params_test_rate(pcm, space.get(), static_cast<unsigned int>(frameRate), 0) == 0;
}

bool SetFormatAndRate(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_format_t format, double frameRate)
{
    return IsWholeRate(frameRate) && snd_pcm_hw_params_set_format(pcm, params, format) == 0 &&
        snd_pcm_hw_params_set_rate(pcm, params, static_cast<unsigned int>(frameRate), 0) == 0;
}

PcmRing CurrentRing(snd_pcm_t* pcm)
{
    snd_pcm_hw_params_t* raw = nullptr;
    if (snd_pcm_hw_params_malloc(&raw) < 0) {
        return {};
    }
    const HwParams params(raw);
    PcmRing ring;
    if (snd_pcm_hw_params_current(pcm, raw) == 0 &&
        snd_pcm_hw_params_get_buffer_size(raw, &ring.frames) == 0) {
        snd_pcm_hw_params_get_rate(raw, &ring.rate, nullptr);
        ring.canPause = snd_pcm_hw_params_can_pause(raw) != 0;
    }
    return ring;
}

void SetStartAndWakeup(snd_pcm_t* pcm, snd_pcm_uframes_t startFrames, snd_pcm_uframes_t wakeupFrames)
{
    snd_pcm_sw_params_t* raw = nullptr;
    if (snd_pcm_sw_params_malloc(&raw) < 0) {
        return;
    }
    const std::unique_ptr<snd_pcm_sw_params_t, SwParamsDeleter> params(raw);
    if (snd_pcm_sw_params_current(pcm, raw) == 0) {
        snd_pcm_sw_params_set_start_threshold(pcm, raw, startFrames);
        snd_pcm_sw_params_set_avail_min(pcm, raw, wakeupFrames);
        snd_pcm_sw_params(pcm, raw);
    }
}

} // namespace sonavel
