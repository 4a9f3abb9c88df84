#pragma once

#include "tests/engine/PlaybackTestHarness.h"
#include "tests/pacedcard/PacedCardSetup.h"

#include <cstdint>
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

private:
    PlaybackHarness harness_{AtSpeed(1)};
    std::unique_ptr<PacedCardSetup> card_;
};

} // namespace sonavel::test
