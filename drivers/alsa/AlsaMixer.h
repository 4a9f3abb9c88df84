#pragma once

#include <memory>
#include <string>
#include <string_view>

struct _snd_mixer;
struct _snd_mixer_elem;

namespace sonavel {

// The playback volume of the card behind an ALSA PCM, through the card's own simple mixer: the card
// turns it, the samples stay untouched. Volumes are fractions of the control's range.
class AlsaMixer {
public:
    AlsaMixer(const AlsaMixer&) = delete;
    AlsaMixer& operator=(const AlsaMixer&) = delete;
    ~AlsaMixer();

    // The control device of a PCM name: "hw:CARD" for the card of a hw or plughw name, otherwise the
    // name itself (a control of the same name in the ALSA configuration).
    static std::string ControlNameOf(std::string_view pcm);
    // Null when the control device cannot be opened or has no playback volume.
    static std::unique_ptr<AlsaMixer> Open(std::string_view pcm);

    // The element's name, such as "Master" or "PCM".
    const std::string& ElementName() const { return elementName_; }
    double Volume() const;
    bool SetVolume(double volume);

private:
    AlsaMixer(_snd_mixer* mixer, _snd_mixer_elem* element);

    _snd_mixer* mixer_;
    _snd_mixer_elem* element_;
    std::string elementName_;
    long min_ = 0;
    long max_ = 0;
};

} // namespace sonavel
