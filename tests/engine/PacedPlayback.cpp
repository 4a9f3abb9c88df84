#include "tests/engine/PacedPlayback.h"

#include <cstdlib>
#include <filesystem>

namespace sonavel::test {

PacedPlayback::PacedPlayback(const PacedCardOptions& options)
    : card_(std::make_unique<PacedCardSetup>(harness_.Dir().Path() / "card", options))
{
    setenv("ALSA_CONFIG_PATH", card_->AlsaConfigPath().c_str(), 1);
    harness_.Output().Register("paced", card_->Registration("Paced Card", SONAVEL_ALSA_MODULE));
}

PacedPlayback::~PacedPlayback()
{
    // The playback thread goes first: it may still use the card.
    harness_.Shutdown();
    unsetenv("ALSA_CONFIG_PATH");
}

uint64_t PacedPlayback::RecordedBytes() const
{
    std::error_code error;
    const auto bytes = std::filesystem::file_size(harness_.Dir().Path() / "card" / "played.raw", error);
    return error ? 0 : bytes;
}

} // namespace sonavel::test
