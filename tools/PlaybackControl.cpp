#include "tools/PlaybackControl.h"

#include "core/PlayerCore.h"
#include "engine/PlayerMessages.h"
#include "engine/ThrAudioPlay.h"
#include "tools/ConsoleView.h"
#include "tools/TerminalKeys.h"

#include <atomic>
#include <csignal>

namespace sonavel {

namespace {

constexpr int32_t kSeekStepSeconds = 10;
// What `q` leaves in the flag the signal handlers set: a stop that is no failure.
constexpr int kQuitKey = -1;

// Set by the stop signals' handler and by the key thread; lock-free, so a handler may set it.
std::atomic<int> interrupted{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnSignal(int signal)
{
    interrupted = signal;
    TerminalKeys::RestoreNow();
    ConsoleView::Wake();
}

// The handlers of the signals that stop playback, given back when playback has ended.
class StopSignals {
  public:
    StopSignals()
    {
        interrupted = 0;
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            struct sigaction action {};
            action.sa_handler = OnSignal;
            sigemptyset(&action.sa_mask);
            sigaction(kSignals[i], &action, &previous_[i]);
        }
    }
    ~StopSignals()
    {
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            sigaction(kSignals[i], &previous_[i], nullptr);
        }
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction previous_[std::size(kSignals)]{};
};

void ActOnKey(KeyAction action, ConsoleView& view)
{
    CThrAudioPlay& player = *Core().player;
    switch (action) {
    case KeyAction::Pause:
        if (Core().playState != 0) {
            player.Post(WM_PLAYER_PAUSE, 1);
        }
        break;
    case KeyAction::Next:
        player.Post(WM_PLAYER_NEXT, 1);
        break;
    case KeyAction::Previous:
        player.Post(WM_PLAYER_PREVIOUS, 1);
        break;
    case KeyAction::SeekBack:
    case KeyAction::SeekForward:
        if (Core().playState != 0) {
            const int32_t delta = action == KeyAction::SeekBack ? -kSeekStepSeconds : kSeekStepSeconds;
            player.Post(WM_PLAYER_SEEK, static_cast<uintptr_t>(view.SeekTarget(delta)));
        }
        break;
    case KeyAction::Quit:
        interrupted = kQuitKey;
        ConsoleView::Wake();
        break;
    }
}

} // namespace

int PlayUntilStopped(ConsoleView& view, int skipped)
{
    bool ended = false;
    {
        const StopSignals signals;
        const TerminalKeys keys([&view](KeyAction action) { ActOnKey(action, view); });
        ended = view.WaitForEnd(&interrupted);
        if (!ended) {
            CoreStopPlayback();
            view.WaitForEnd(nullptr);
        }
    }
    if (!ended && interrupted != kQuitKey) {
        return 128 + interrupted.load();
    }
    return view.Errors() == 0 && skipped == 0 ? 0 : 1;
}

} // namespace sonavel
