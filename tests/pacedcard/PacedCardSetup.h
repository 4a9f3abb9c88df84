#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace sonavel::test {

// What a test asks of the paced card (see PacedCardSettings.h for the fields' meaning).
struct PacedCardOptions {
    std::string formats = "S16_LE,S24_3LE,S32_LE,DSD_U8,DSD_U32_BE";
    std::optional<std::string> rates;
    unsigned int channels = 2;
    double speed = 1.0;
    bool canPause = true;
    std::optional<double> vanishAfterSeconds;
    std::optional<std::filesystem::path> busyFile;
    bool record = true;
    // A control of the card's name with a playback volume (0 to 100) starting at this value.
    std::optional<long> mixerVolume;
};

// A paced card named `pcm` in an ALSA configuration of its own inside `folder`, with its recording
// and log there too. Like a hw device it takes a card argument ("pcm:CARD=0" or "pcm:0"), which
// names the card it stands for.
class PacedCardSetup {
public:
    PacedCardSetup(
        std::filesystem::path folder, const PacedCardOptions& options, std::string pcm = "sonavel_paced");

    const std::string& PcmName() const { return pcm_; }
    // The value for ALSA_CONFIG_PATH: ALSA's own configuration, then the card's.
    std::string AlsaConfigPath() const;
    // A driver registration file (device=) naming this card, for a program's "Drivers" folder.
    std::string Registration(const std::string& description, const std::filesystem::path& alsaModule) const;

    std::vector<uint8_t> Recording() const;
    // The mixer's volume as the last writer left it (mixerVolume when nobody wrote).
    long MixerVolume() const;
    std::string Log() const;
    size_t Underruns() const;
    // The hw configurations in order, as "FORMAT RATE CHANNELS".
    std::vector<std::string> Configurations() const;
    // When the card stopped its clock (paused, or stopped keeping nothing), in steady-clock
    // nanoseconds, in order.
    std::vector<int64_t> ClockHalts() const;
    // Each halt of the card's clock, in order: whether it paused, how many bytes the recording
    // held then, and when (steady-clock nanoseconds).
    struct Halt {
        bool pause = false;
        int64_t bytes = 0;
        int64_t time = 0;
    };
    std::vector<Halt> Halts() const;

private:
    std::filesystem::path folder_;
    std::string pcm_;
};

} // namespace sonavel::test
