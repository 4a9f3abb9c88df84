#include "tools/ConsoleView.h"

#include "app/TextFormat.h"
#include "core/EntryDuration.h"
#include "core/PlayerCore.h"
#include "core/PlaylistCtrlImpl.h"
#include "platform/Utf.h"
#include "tools/TerminalText.h"

#include <semaphore.h>


namespace sonavel {

namespace {

std::string Clock(int32_t seconds)
{
    return Utf16ToUtf8(FormatText(u"%d:%02d", {int64_t{seconds / 60}, int64_t{seconds % 60}}));
}

// A stop that skips an unplayable entry leaves its played mark; the stop that ends playback
// clears every mark first.
bool PlaybackEnded()
{
    const auto& store = Core().playlistStore;
    if (!store) {
        return true;
    }
    const auto lock = store->Lock();
    MusicTrackInfo entry;
    for (int32_t i = 0; i < store->GetEntryCount(); ++i) {
        if (store->GetEntry(i, &entry) == 0 && entry.played) {
            return false;
        }
    }
    return true;
}

// One semaphore for the process, never destroyed: a signal handler on another thread may post it
// while a view is going away. A post meant for an earlier view only makes a wait look again.
sem_t& WakeSemaphore() noexcept
{
    static sem_t* const semaphore = [] {
        static sem_t made;
        sem_init(&made, 0, 0);
        return &made;
    }();
    return *semaphore;
}

} // namespace

ConsoleView::ConsoleView(std::ostream& out, std::ostream& err) : out_(out), err_(err)
{
    // Made here, before a signal handler can post it.
    WakeSemaphore();
}

bool ConsoleView::WaitForEnd(const volatile std::sig_atomic_t* interrupted)
{
    for (;;) {
        {
            std::lock_guard guard(mutex_);
            if (done_) {
                return true;
            }
        }
        if (interrupted != nullptr && *interrupted != 0) {
            return false;
        }
        // Woken by the end of playback or by the signal handler; an interrupted wait looks again.
        sem_wait(&WakeSemaphore());
    }
}

void ConsoleView::Wake() noexcept
{
    sem_post(&WakeSemaphore());
}

int ConsoleView::Errors() const
{
    std::lock_guard guard(mutex_);
    return errors_;
}

void ConsoleView::OnPrepare()
{
    std::lock_guard guard(mutex_);
    prepared_ = true;
}

void ConsoleView::OnStatus(int32_t kind, int32_t value, std::unique_ptr<PlayStartInfo> startInfo)
{
    std::function<void()> first;
    {
        std::lock_guard guard(mutex_);
        switch (kind) {
        case kStatusStarted:
            if (startInfo) {
                PrintStart(*startInfo);
            }
            if (!started_) {
                started_ = true;
                first = std::move(onFirstStart_);
            }
            break;
        case kStatusStopped:
            // The stop that opening a disc posts comes before any play request: it ends nothing.
            if (prepared_ && PlaybackEnded()) {
                out_ << "stopped" << std::endl;
                done_ = true;
                Wake();
            }
            break;
        case kStatusPaused:
            out_ << (value != 0 ? "resumed" : "paused") << std::endl;
            break;
        case kStatusLoading:
            if (value != lastPercent_ && (value % 25 == 0)) {
                out_ << "loading " << value << "%" << std::endl;
            }
            lastPercent_ = value;
            break;
        default:
            break;
        }
    }
    if (first) {
        first();
    }
}

void ConsoleView::PrintStart(const PlayStartInfo& info)
{
    MusicTrackInfo entry;
    const auto& store = Core().playlistStore;
    if (!store || store->GetEntry(info.entryIndex, &entry) != 0) {
        return;
    }
    const WAVEFORMATEX& format = entry.format;
    out_ << "track " << info.entryIndex + 1 << "/" << store->GetEntryCount() << ": "
         << TerminalText(entry.title.empty() ? entry.displayName : entry.title);
    if (!entry.artist.empty()) {
        out_ << " - " << TerminalText(entry.artist);
    }
    out_ << " [" << Utf16ToUtf8(entry.formatName) << ", " << format.nSamplesPerSec << " Hz, "
         << format.wBitsPerSample << " bit, " << format.nChannels << " ch, " << Clock(info.lengthSeconds) << "]"
         << std::endl;
    lastSecond_ = -1;
}

void ConsoleView::OnTime(int32_t secondsInTrack, int32_t secondsInPlaylist)
{
    std::lock_guard guard(mutex_);
    if (secondsInTrack == lastSecond_) {
        return;
    }
    lastSecond_ = secondsInTrack;
    out_ << "  " << Clock(secondsInTrack) << " (playlist " << Clock(secondsInPlaylist) << ")" << std::endl;
}

void ConsoleView::OnTrackText(std::u16string text, int32_t)
{
    std::lock_guard guard(mutex_);
    err_ << "cannot play: " << TerminalText(text) << std::endl;
    ++errors_;
}

void ConsoleView::ReportError(const char16_t* text)
{
    std::lock_guard guard(mutex_);
    err_ << "error: " << TerminalText(text != nullptr ? text : u"") << std::endl;
    ++errors_;
}

void ConsoleView::ShowAlert(const std::u16string& text)
{
    std::lock_guard guard(mutex_);
    err_ << "error: " << TerminalText(text) << std::endl;
    ++errors_;
}

} // namespace sonavel
