#include "tools/PlaybackControl.h"

#include "core/PlayerCore.h"
#include "engine/PlayerMessages.h"
#include "engine/ThrAudioPlay.h"
#include "tools/ConsoleView.h"
#include "tools/TerminalKeys.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <unistd.h>

namespace sonavel {

namespace {

constexpr int32_t kSeekStepSeconds = 10;
// What `q` leaves in the flag the signal handlers set: a stop that is no failure.
constexpr int kQuitKey = -1;
// What Ctrl+Z (SIGTSTP) leaves there: the main thread is to suspend the process.
constexpr int kSuspend = -2;
// How long a suspend waits for the player to pause before it stops the process anyway.
constexpr std::chrono::milliseconds kPauseWait{2000};

// Set by the stop signals' handler and by the key thread; lock-free, so a handler may set it.
std::atomic<int> interrupted{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnSignal(int signal)
{
    interrupted = signal;
    TerminalKeys::RestoreNow();
    ConsoleView::Wake();
}

// Ctrl+Z: the main thread suspends the process, unless a stop is on its way already.
void OnSuspend(int)
{
    int none = 0;
    interrupted.compare_exchange_strong(none, kSuspend);
    ConsoleView::Wake();
}

// The handlers of the signals that stop or suspend playback, given back when playback has ended.
class StopSignals {
  public:
    StopSignals()
    {
        interrupted = 0;
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            struct sigaction action {};
            action.sa_handler = kSignals[i] == SIGTSTP ? OnSuspend : OnSignal;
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
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
    struct sigaction previous_[std::size(kSignals)]{};
};

// Ctrl+Z as a job-control shell expects it: the terminal as it was, and the whole process stopped
// until `fg` or `bg`. Playing music is paused first and goes on afterwards, so the time stopped is
// no gap that the output device or the engine's watchdog takes for a lost device. The process
// stops itself with SIGSTOP: SIGTSTP's default action is dropped in a process group that no shell
// of its session watches, and the process would go on playing.
void Suspend(ConsoleView& view)
{
    CThrAudioPlay& player = *Core().player;
    const bool playing = Core().playState == kPlayPlaying;
    if (playing) {
        player.Post(WM_PLAYER_PAUSE, 1);
        view.WaitForPause(kPauseWait);
    }
    TerminalKeys::RestoreNow();
    ::kill(::getpid(), SIGSTOP);
    // Continued; the terminal takes keys again once this process has it (TerminalKeys).
    if (playing) {
        player.Post(WM_PLAYER_PAUSE, 1);
    }
}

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
        while (!(ended = view.WaitForEnd(&interrupted)) && interrupted == kSuspend) {
            Suspend(view);
            // A stop signal or `q` that came meanwhile stays.
            int suspend = kSuspend;
            interrupted.compare_exchange_strong(suspend, 0);
        }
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
