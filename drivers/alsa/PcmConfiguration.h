#pragma once

#include "drivers/alsa/AlsaFormats.h"

#include <alsa/asoundlib.h>

#include <memory>
#include <optional>
#include <span>

namespace sonavel {

struct HwParamsDeleter {
    void operator()(snd_pcm_hw_params_t* params) const { snd_pcm_hw_params_free(params); }
};
using HwParams = std::unique_ptr<snd_pcm_hw_params_t, HwParamsDeleter>;

// Every configuration the PCM takes with interleaved frames and without ALSA converting the rate;
// null when the PCM cannot tell.
HwParams UnconvertedSpace(snd_pcm_t* pcm);

// Whether a rate is a whole number of frames per second that ALSA can be asked for.
bool IsWholeRate(double rate);

// The first of the candidates, in their order, that the space holds.
std::optional<AlsaSampleFormat> FirstFormatTaken(
    snd_pcm_t* pcm, snd_pcm_hw_params_t* space, std::span<const AlsaSampleFormat> candidates);

// Whether the PCM plays this format at this many frames per second without conversion.
bool TakesFormatAtRate(snd_pcm_t* pcm, snd_pcm_format_t format, double frameRate);

// Narrows the space to this format and rate; false when the PCM has no such configuration.
bool SetFormatAndRate(snd_pcm_t* pcm, snd_pcm_hw_params_t* params, snd_pcm_format_t format, double frameRate);

// Sets, on a configured PCM, how many queued frames start it and how much free room wakes a writer
// blocked on a full ring. A PCM that refuses keeps ALSA's defaults.
void SetStartAndWakeup(snd_pcm_t* pcm, snd_pcm_uframes_t startFrames, snd_pcm_uframes_t wakeupFrames);

// What a configured PCM's hw configuration says about pausing: its ring in frames, its frame rate,
// and whether the device can pause (keeping what it queued). A PCM that cannot tell has a ring of
// 0 and no pause.
struct PcmRing {
    snd_pcm_uframes_t frames = 0;
    unsigned int rate = 0;
    bool canPause = false;
};
PcmRing CurrentRing(snd_pcm_t* pcm);

} // namespace sonavel
