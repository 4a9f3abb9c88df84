#pragma once

#include "tests/engine/PlaybackTestHarness.h"
#include "tests/pacedcard/PacedCardSetup.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace sonavel::test {

// A playback thread on the ALSA driver, playing in real time to a paced card of the test's own,
// registered as "Paced Card". One at a time: the card's ALSA configuration is this process's.
class PacedPlayback {
public:
    explicit PacedPlayback(const PacedCardOptions& options);
    ~PacedPlayback();
    PacedPlayback(const PacedPlayback&) = delete;
    PacedPlayback& operator=(const PacedPlayback&) = delete;

    PlaybackHarness& Harness() { return harness_; }
    const PacedCardSetup& Card() const { return *card_; }
    // Starts the playback thread on the card.
    void Start(bool ramMode = false) { harness_.Start(ramMode, u"Paced Card"); }
    // Bytes the card has recorded so far (silence included).
    uint64_t RecordedBytes() const;
    // Plugs another card in under the same name, as a DAC that was pulled out comes back: a card
    // of its own (its settings, recording and log) from the next time the device is opened.
    void PlugInAgain(const PacedCardOptions& options);

private:
    std::filesystem::path Folder() const;

    PlaybackHarness harness_{AtSpeed(1)};
    int plugs_ = 1;
    std::unique_ptr<PacedCardSetup> card_;
};

// Waits (at most 20 s) until the condition holds, looking every few milliseconds: for what the card
// does, which no event announces.
bool WaitUntil(const std::function<bool()>& condition);

} // namespace sonavel::test
