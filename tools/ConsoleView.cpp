#include "tools/ConsoleView.h"

#include "text/TextFormat.h"
#include "playlist/EntryDuration.h"
#include "core/PlayerCore.h"
#include "playlist/PlaylistCtrlImpl.h"
#include "engine/ThrAudioPlay.h"
#include "platform/Utf.h"
#include "tools/TerminalText.h"

#include <algorithm>
#include <utility>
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

ConsoleView::ConsoleView(std::ostream& out, std::ostream& err, bool terminal)
    : out_(out), err_(err), terminal_(terminal)
{
    // Made here, before a signal handler can post it.
    WakeSemaphore();
}

bool ConsoleView::WaitForEnd(const std::atomic<int>* interrupted)
{
    for (;;) {
        {
            std::lock_guard guard(mutex_);
            if (done_) {
                return true;
            }
        }
        if (interrupted != nullptr && interrupted->load() != 0) {
            return false;
        }
        // Woken by the end of playback or by the signal handler; an interrupted wait looks again.
        sem_wait(&WakeSemaphore());
    }
}

bool ConsoleView::WaitForPause(std::chrono::milliseconds bound)
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [this] { return paused_ || done_; });
}

void ConsoleView::Wake() noexcept
{
    sem_post(&WakeSemaphore());
}

void ConsoleView::SetDeviceBits(uint32_t bitsPerSample)
{
    std::lock_guard guard(mutex_);
    deviceBits_ = bitsPerSample;
}

int32_t ConsoleView::SeekTarget(int32_t delta)
{
    std::lock_guard guard(mutex_);
    lastSecond_ = std::clamp(std::max(lastSecond_, 0) + delta, 0, std::max(trackSeconds_ - 1, 0));
    return lastSecond_;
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
            ClearProgress();
            paused_ = false;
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
                ClearProgress();
                CheckChannels();
                out_ << "stopped" << std::endl;
                done_ = true;
                changed_.notify_all();
                Wake();
            }
            break;
        case kStatusPaused:
            ClearProgress();
            paused_ = value == 0;
            changed_.notify_all();
            out_ << (paused_ ? "paused" : "resumed") << std::endl;
            ShowProgress();
            break;
        case kStatusLoading:
            lastPercent_ = value;
            ShowProgress();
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
    lastPercent_ = -1;
    trackSeconds_ = info.lengthSeconds;
    WarnOfLosses(entry);
}

void ConsoleView::WarnOfLosses(const MusicTrackInfo& entry)
{
    const WAVEFORMATEX& format = entry.format;
    const std::string name = TerminalText(entry.displayName);
    // The track before may still wait for its check: the device it played on is open now.
    CheckChannels();
    uncheckedChannels_ = ChannelCheck{name, format.nChannels};
    CheckChannels();
    // DSD tracks (one bit) reach a PCM device as DoP, unchanged.
    if (deviceBits_ > 1 && format.wBitsPerSample > deviceBits_) {
        err_ << "sonavel-cli: " << name << ": " << format.wBitsPerSample << "-bit samples cut to "
             << deviceBits_ << " bits by the device's sample type" << std::endl;
    }
}

void ConsoleView::CheckChannels()
{
    const auto& player = Core().player;
    const int32_t device = player ? player->DeviceChannels() : 0;
    if (!uncheckedChannels_ || device <= 0) {
        return;
    }
    const ChannelCheck check = *std::exchange(uncheckedChannels_, std::nullopt);
    if (check.channels > device) {
        ClearProgress();
        err_ << "sonavel-cli: " << check.name << ": " << check.channels << " channels on a device of " << device
             << ": channels " << device + 1 << " to " << check.channels << " are not played" << std::endl;
    }
}

void ConsoleView::ClearProgress()
{
    if (progressShown_) {
        err_ << "\r\x1b[K" << std::flush;
        progressShown_ = false;
    }
}

void ConsoleView::ShowProgress()
{
    if (!terminal_) {
        return;
    }
    err_ << "\r  " << Clock(std::max(lastSecond_, 0)) << " (playlist " << Clock(playlistSecond_) << ")";
    if (lastPercent_ >= 0 && lastPercent_ < 100) {
        err_ << " loading " << lastPercent_ << "%";
    }
    if (paused_) {
        err_ << " paused";
    }
    err_ << "\x1b[K" << std::flush;
    progressShown_ = true;
}

void ConsoleView::OnTime(int32_t secondsInTrack, int32_t secondsInPlaylist)
{
    std::lock_guard guard(mutex_);
    // The first report after the output started comes once the device is open.
    CheckChannels();
    if (secondsInTrack == lastSecond_ && (progressShown_ || !terminal_)) {
        return;
    }
    lastSecond_ = secondsInTrack;
    playlistSecond_ = secondsInPlaylist;
    ShowProgress();
}

void ConsoleView::OnTrackText(std::u16string text, int32_t)
{
    std::lock_guard guard(mutex_);
    ClearProgress();
    err_ << "sonavel-cli: cannot play: " << OneLineText(text) << std::endl;
    ++errors_;
}

void ConsoleView::ReportError(const char16_t* text)
{
    std::lock_guard guard(mutex_);
    ClearProgress();
    err_ << "sonavel-cli: " << OneLineText(text != nullptr ? text : u"") << std::endl;
    ++errors_;
}

void ConsoleView::ShowAlert(const std::u16string& text)
{
    std::lock_guard guard(mutex_);
    ClearProgress();
    err_ << "sonavel-cli: " << OneLineText(text) << std::endl;
    ++errors_;
}

} // namespace sonavel
