/*
 * Puts a paced ALSA card of the test's own under a playback harness by pointing this process's
 * ALSA_CONFIG_PATH at the card's configuration and registering the card as "Paced Card". Each card
 * lives in its own folder under the harness directory, numbered by plugs_, so PlugInAgain swaps in
 * a fresh card without touching the old one's files. The destructor stops the playback thread
 * before it clears the variable.
 */
#include "tests/engine/PacedPlayback.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace sonavel::test {

// Folder() reads harness_ and plugs_, which are declared before card_ and so are already built
// when card_ is.
PacedPlayback::PacedPlayback(const PacedCardOptions& options)
    : card_(std::make_unique<PacedCardSetup>(Folder(), options))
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
    // Before the card's first open, the recording does not exist yet and the count is 0.
    const auto bytes = std::filesystem::file_size(Folder() / "played.raw", error);
    return error ? 0 : bytes;
}

void PacedPlayback::PlugInAgain(const PacedCardOptions& options)
{
    ++plugs_;
    card_ = std::make_unique<PacedCardSetup>(Folder(), options);
    // A configuration of other files: ALSA reads it at the next open.
    setenv("ALSA_CONFIG_PATH", card_->AlsaConfigPath().c_str(), 1);
}

std::filesystem::path PacedPlayback::Folder() const
{
    // The first card lives in "card1", and each PlugInAgain moves on to "card2", "card3" and so
    // on.
    return harness_.Dir().Path() / ("card" + std::to_string(plugs_));
}

bool WaitUntil(const std::function<bool()>& condition)
{
    // A timeout returns false, and each check is followed by a 2 ms sleep.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace sonavel::test
