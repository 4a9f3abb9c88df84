#include "tests/pacedcard/PacedCard.h"

#include <memory>
#include <string>

// The ALSA entry point of the paced test card: ALSA loads it for "type sonavel_paced".
extern "C" __attribute__((visibility("default"))) SND_PCM_PLUGIN_DEFINE_FUNC(sonavel_paced)
{
    (void)root;
    std::string error;
    auto settings = sonavel::test::ReadPacedCardSettings(conf, &error);
    if (!settings) {
        SNDERR("%s", error.c_str());
        return -EINVAL;
    }
    auto card = std::make_unique<sonavel::test::PacedCard>(std::move(*settings));
    if (const int result = card->Create(name, stream, mode, pcmp); result < 0) {
        return result;
    }
    // From here the card belongs to its ALSA handle, which deletes it at close.
    card.release();
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(sonavel_paced);
