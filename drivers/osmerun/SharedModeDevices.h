#pragma once

#include <string>
#include <vector>

namespace sonavel {

// A device the renderer library plays to: an ALSA PCM that feeds the sound server.
struct SharedModeDevice {
    std::string pcm; // the ALSA PCM name it opens
    std::u16string name; // shown to the user (after "WASAPI: ")
    std::u16string instancePath;
};

// The sound-server PCMs ALSA's configuration names and describes ("default", "pipewire", "pulse"),
// then one device per USB card.
std::vector<SharedModeDevice> EnumerateSharedModeDevices();

} // namespace sonavel
