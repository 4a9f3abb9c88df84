#pragma once

#include <alsa/asoundlib.h>

#include <optional>
#include <string>
#include <vector>

namespace sonavel::test {

// How the paced test card behaves, from its entry in an ALSA configuration:
//   pcm.name { type sonavel_paced
//              record "FILE"     bytes the clock played, interleaved as the card took them
//              log "FILE"        one line per hw configuration, underrun and disappearance
//              formats "S16_LE,S24_3LE,S32_LE,DSD_U8,DSD_U32_BE"
//              rates "44100,...,1536000"   ALSA frame rates (DSD rates count whole words)
//              channels 2
//              speed 1.0         the clock runs at real time times this
//              pause 1           the card can pause (its clock halts, its ring is kept); 0: it
//                                cannot, as some cards cannot
//              vanish_after 2.5  seconds after its first start the card is gone (ENODEV)
//              busy_file "FILE"  while this file exists another program holds the card (EBUSY)
//   }
struct PacedCardSettings {
    std::string recordPath;
    std::string logPath;
    std::vector<snd_pcm_format_t> formats;
    std::vector<unsigned int> rates;
    unsigned int channels = 2;
    double speed = 1.0;
    bool canPause = true;
    std::optional<double> vanishAfterSeconds;
    std::string busyFile;
};

// Reads the card's settings; a message naming the field on a bad value.
std::optional<PacedCardSettings> ReadPacedCardSettings(snd_config_t* conf, std::string* error);

} // namespace sonavel::test
