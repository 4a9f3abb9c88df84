#include "drivers/alsa/AlsaMixer.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace sonavel {

namespace {

// Controls named for the whole output come first; otherwise the first with a playback volume.
constexpr std::array<std::string_view, 4> kPreferredElements = {"Master", "PCM", "Speaker", "Headphone"};

struct MixerCloser {
    void operator()(snd_mixer_t* mixer) const { snd_mixer_close(mixer); }
};

int Preference(std::string_view name)
{
    const auto found = std::find(kPreferredElements.begin(), kPreferredElements.end(), name);
    return static_cast<int>(found - kPreferredElements.begin());
}

// The value of `key` in "hw:CARD=X,DEV=Y" style arguments, or the first positional one.
std::string_view CardArgument(std::string_view arguments)
{
    const std::string_view first = arguments.substr(0, arguments.find(','));
    if (first.starts_with("CARD=")) {
        return first.substr(5);
    }
    return first.find('=') == std::string_view::npos ? first : std::string_view{};
}

} // namespace

AlsaMixer::AlsaMixer(snd_mixer_t* mixer, snd_mixer_elem_t* element)
    : mixer_(mixer), element_(element), elementName_(snd_mixer_selem_get_name(element))
{
    snd_mixer_selem_get_playback_volume_range(element_, &min_, &max_);
}

AlsaMixer::~AlsaMixer()
{
    snd_mixer_close(mixer_);
}

std::string AlsaMixer::ControlNameOf(std::string_view pcm)
{
    for (const std::string_view prefix : {std::string_view("hw:"), std::string_view("plughw:")}) {
        if (pcm.starts_with(prefix)) {
            const std::string_view card = CardArgument(pcm.substr(prefix.size()));
            return card.empty() ? std::string(pcm) : "hw:" + std::string(card);
        }
    }
    return std::string(pcm);
}

std::unique_ptr<AlsaMixer> AlsaMixer::Open(std::string_view pcm)
{
    if (pcm.empty()) {
        return nullptr;
    }
    snd_mixer_t* raw = nullptr;
    if (snd_mixer_open(&raw, 0) < 0) {
        return nullptr;
    }
    std::unique_ptr<snd_mixer_t, MixerCloser> mixer(raw);
    const std::string control = ControlNameOf(pcm);
    if (snd_mixer_attach(raw, control.c_str()) < 0 || snd_mixer_selem_register(raw, nullptr, nullptr) < 0 ||
        snd_mixer_load(raw) < 0) {
        return nullptr;
    }
    snd_mixer_elem_t* chosen = nullptr;
    int chosenPreference = 0;
    for (snd_mixer_elem_t* element = snd_mixer_first_elem(raw); element != nullptr;
         element = snd_mixer_elem_next(element)) {
        long min = 0;
        long max = 0;
        if (!snd_mixer_selem_is_active(element) || !snd_mixer_selem_has_playback_volume(element) ||
            snd_mixer_selem_get_playback_volume_range(element, &min, &max) < 0 || max <= min) {
            continue;
        }
        const int preference = Preference(snd_mixer_selem_get_name(element));
        if (chosen == nullptr || preference < chosenPreference) {
            chosen = element;
            chosenPreference = preference;
        }
    }
    if (chosen == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<AlsaMixer>(new AlsaMixer(mixer.release(), chosen));
}

double AlsaMixer::Volume() const
{
    // Hardware events since the last look (another program turning the knob) are taken in first.
    snd_mixer_handle_events(mixer_);
    long value = min_;
    if (snd_mixer_selem_get_playback_volume(element_, SND_MIXER_SCHN_FRONT_LEFT, &value) < 0) {
        return 1.0;
    }
    return std::clamp(static_cast<double>(value - min_) / static_cast<double>(max_ - min_), 0.0, 1.0);
}

bool AlsaMixer::SetVolume(double volume)
{
    if (!std::isfinite(volume)) {
        return false;
    }
    const double fraction = std::clamp(volume, 0.0, 1.0);
    const long value = min_ + std::lround(fraction * static_cast<double>(max_ - min_));
    return snd_mixer_selem_set_playback_volume_all(element_, value) >= 0;
}

} // namespace sonavel
