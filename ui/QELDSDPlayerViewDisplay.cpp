// The reporting side of the main view: what the player's reports do to the title, the time text,
// the seek bar, the LCD, the LEDs and the menu.
#include "ui/QELDSDPlayerView.h"

#include "text/StringTable.h"
#include "core/PlayerCore.h"
#include "playlist/PlaylistCtrl.h"
#include "engine/PlayerMessages.h"
#include "ui/CommandIds.h"
#include "ui/CustomButton.h"
#include "ui/CustomLED.h"
#include "ui/ExListCtrl.h"
#include "ui/LcdDisplayAreaCtrl.h"
#include "ui/MainMenu.h"
#include "ui/PlayerDisplayRules.h"
#include "ui/QtText.h"
#include "ui/StatusTextArea.h"

#include <QCursor>
#include <QMenu>
#include <QProgressBar>
#include <QToolTip>

#include <algorithm>
#include <chrono>

namespace sonavel {
namespace {

// Index of the Configure menu among the top-level menus; it is disabled while a track plays.
constexpr int kConfigureMenu = 2;

uint32_t TickCount()
{
    using namespace std::chrono;
    // Milliseconds of the steady clock, truncated to 32 bits, so the value wraps about every 49.7
    // days.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// 0 unless the core is ready and fills in the total.
int32_t TotalDuration()
{
    int32_t total = 0;
    if (Core().ready) {
        CoreGetTotalDuration(&total);
    }
    return total;
}

bool PlaylistEntry(int32_t index, MusicTrackInfo* entry)
{
    const auto& playlist = Core().playlist;
    // False for a negative index, when there is no playlist, or when the store reports a nonzero
    // result.
    return playlist && index >= 0 && playlist->Store().GetEntry(index, entry) == 0;
}

} // namespace

void CQELDSDPlayerView::OnPrepare() {}

void CQELDSDPlayerView::OnStatus(int32_t kind, int32_t value, std::unique_ptr<PlayStartInfo> startInfo)
{
    // startInfo is freed when this method returns, so the queued call gets its own copy in an
    // optional.
    std::optional<PlayStartInfo> info;
    if (startInfo) {
        info = *startInfo;
    }
    // Reports come from engine threads. A queued call moves the work to this object's GUI thread.
    QMetaObject::invokeMethod(
        this, [this, kind, value, info] { HandleStatus(kind, value, info); }, Qt::QueuedConnection);
}

void CQELDSDPlayerView::OnTime(int32_t secondsInTrack, int32_t secondsInPlaylist)
{
    QMetaObject::invokeMethod(
        this, [this, secondsInTrack, secondsInPlaylist] { HandleTime(secondsInTrack, secondsInPlaylist); },
        Qt::QueuedConnection);
}

void CQELDSDPlayerView::OnSourceMode(int32_t change)
{
    QMetaObject::invokeMethod(
        this,
        [this, change] {
            // Any other value keeps the current mode, but the list and the menu are still
            // refreshed.
            if (change == kSourceModeToCd) {
                cdMode_ = true;
            } else if (change == kSourceModeToFiles) {
                cdMode_ = false;
            }
            SetListDragAndDrop(!cdMode_);
            ApplyMenuEnabling(playing_);
            if (!playing_) {
                ShowTime(0);
            }
            emit playlistShown();
        },
        Qt::QueuedConnection);
}

// The text itself is not used; only the deselect request is acted on.
void CQELDSDPlayerView::OnTrackText(std::u16string, int32_t deselectAll)
{
    if (deselectAll != 0) {
        QMetaObject::invokeMethod(
            this, [this] { list_->ClearSelection(); }, Qt::QueuedConnection);
    }
}

void CQELDSDPlayerView::HandleStatus(int32_t kind, int32_t value, std::optional<PlayStartInfo> startInfo)
{
    switch (kind) {
    case kStatusStopped:
        OnStopped(value != 0);
        break;
    case kStatusStarted:
        if (startInfo) {
            OnPlayStarted(*startInfo);
        }
        break;
    case kStatusPaused:
        OnPausedOrResumed(value != 0);
        break;
    case kStatusLoading:
        // A new load cancels any seek in progress and disables the bar until play starts.
        seekState_ = 0;
        seekBar_->SetPos(0);
        seekBar_->setEnabled(false);
        {
            // The frame's relay shows progress only for a playlist that has entries.
            MusicTrackInfo first;
            // Progress is shown only for values up to 100, and only when the first entry has a
            // nonzero sourceType.
            if (value <= 100 && PlaylistEntry(0, &first) && first.sourceType != 0) {
                ShowLoadProgress(value);
            }
        }
        break;
    case kStatusSeeked:
        // State 2 means a seek was posted. Its confirmation returns the state to idle, so the
        // thumb can follow position reports again.
        if (seekState_ == 2) {
            seekState_ = 0;
        }
        break;
    default:
        break;
    }
    // Emitted for every kind, including those with no case of their own.
    emit statusShown(kind);
}

void CQELDSDPlayerView::OnPlayStarted(const PlayStartInfo& info)
{
    playing_ = true;
    currentLength_ = info.lengthSeconds;
    currentEntry_ = info.entryIndex;
    // The row gets the playing image and is scrolled into view.
    list_->SetItemImage(currentEntry_, kRowImagePlaying);
    list_->EnsureVisible(currentEntry_);
    if (info.deselectAll != 0) {
        list_->ClearSelection();
    }
    SetPlayChecks(true, false, false);
    UpdateLeds();
    ApplyMenuEnabling(true);
    loadPercent_ = -1;
    UpdateWindowTitle();
    SetListDragAndDrop(!cdMode_);

    MusicTrackInfo entry;
    const bool known = PlaylistEntry(currentEntry_, &entry);
    seekState_ = 0;
    seekBar_->SetPos(0);
    seekBar_->setEnabled(false);
    seekBar_->SetRangeMax(info.lengthSeconds);
    // Enabled only for an entry that was found and whose length in frames is nonzero. The range is
    // set first while the bar is disabled.
    seekBar_->setEnabled(known && entry.lengthFrames != 0);
    // The status word comes from the playlist entry's format name, before the core's details
    // replace it for the LCD.
    SetStatusText(FirstFormatToken(entry.formatName));
    TrackDetails details;
    if (Core().ready && CoreGetTrackDetails(false, &details) == kCoreOk) {
        entry.formatName = details.formatName;
    }
    lcd_->SetFormat(&entry);
    menu_.TopLevel(kConfigureMenu)->setEnabled(false);
    buttons_[kPlayButton]->update();
    buttons_[kStopButton]->update();
}

void CQELDSDPlayerView::OnStopped(bool cdMode)
{
    playing_ = false;
    // The report's value tells whether the player stopped in CD mode.
    cdMode_ = cdMode;
    SetLcdClock(0);
    ShowTime(0);
    SetStatusText(LoadString(strings::kStop));
    currentEntry_ = -1;
    SetPlayChecks(false, true, false);
    UpdateLeds();
    ApplyMenuEnabling(false);
    loadPercent_ = -1;
    UpdateWindowTitle();
    // In CD mode the list stays closed to reordering and dropping.
    if (!cdMode_) {
        SetListDragAndDrop(true);
    }
    seekState_ = 0;
    seekBar_->SetPos(0);
    seekBar_->setEnabled(false);
    lcd_->SetFormat(nullptr);
    menu_.TopLevel(kConfigureMenu)->setEnabled(true);
    buttons_[kPlayButton]->update();
    buttons_[kStopButton]->update();
}

void CQELDSDPlayerView::SetStatusText(std::u16string_view word)
{
    setAccessibleDescription(ToQString(word));
}

void CQELDSDPlayerView::OnPausedOrResumed(bool resumed)
{
    if (resumed) {
        SetPlayChecks(true, false, false);
        MusicTrackInfo entry;
        PlaylistEntry(currentEntry_, &entry);
        SetStatusText(FirstFormatToken(entry.formatName));
    } else {
        // For a pause report while Play is checked, Pause is toggled, so a second report clears
        // it. With Play unchecked, Pause keeps its state.
        const bool play = menu_.IsChecked(command::kPlay);
        const bool pause = play ? !menu_.IsChecked(command::kPause) : menu_.IsChecked(command::kPause);
        SetPlayChecks(play, false, pause);
        SetStatusText(LoadString(strings::kPause));
    }
    UpdateLeds();
    ApplyMenuEnabling(true);
    for (CCustomButton* button : buttons_) {
        button->update();
    }
    list_->EnsureVisible(currentEntry_);
}

void CQELDSDPlayerView::ShowLoadProgress(int32_t percent)
{
    if (percent >= 100) {
        progress_->hide();
        // 100 or more ends loading. loadPercent_ -1 removes the percentage from the title.
        seekBar_->setEnabled(true);
        loadPercent_ = -1;
    } else {
        progress_->show();
        progress_->setValue(percent);
        seekBar_->setEnabled(false);
        loadPercent_ = percent;
    }
    UpdateWindowTitle();
}

void CQELDSDPlayerView::SetLcdClock(int32_t seconds)
{
    // Split into seconds, minutes and hours; for example, 3725 gives 5, 2 and 1.
    lcd_->SetClock(seconds % 60, seconds % 3600 / 60, seconds / 3600);
}

void CQELDSDPlayerView::HandleTime(int32_t secondsInTrack, int32_t secondsInPlaylist)
{
    // The thumb follows position reports only when ThumbFollowsReports allows it for the tracking
    // flag, seekState_ and the time since the last thumb press.
    if (ThumbFollowsReports(seekHelper_.IsTracking(), seekState_, lastThumbTick_, TickCount())) {
        seekBar_->SetPos(secondsInTrack);
    }
    SetLcdClock(secondsInTrack);
    // The LCD shows the track's time; the time text shows the playlist's time against the total.
    ShowTime(secondsInPlaylist);
    emit timeShown(secondsInTrack);
}

void CQELDSDPlayerView::ShowTime(int32_t elapsedSeconds)
{
    timeText_->setText(ToQString(FormatTimeText(elapsedSeconds, TotalDuration())));
}

void CQELDSDPlayerView::OnSeekBarScroll(int32_t code)
{
    seekHelper_.OnHScroll(code, *seekBar_);
    if (code == kSeekThumbTrack) {
        // While the thumb is dragged, a tooltip shows the position the thumb is at.
        QToolTip::showText(QCursor::pos(), ToQString(FormatSeekTip(seekBar_->Pos())), seekBar_);
    }
}

void CQELDSDPlayerView::OnSeekTracking(int32_t, int32_t) {}

bool CQELDSDPlayerView::CurrentEntryInfo(MusicTrackInfo* entry) const
{
    return PlaylistEntry(currentEntry_, entry);
}

bool CQELDSDPlayerView::IsPaused() const
{
    return playing_ && menu_.IsChecked(command::kPause);
}

void CQELDSDPlayerView::SeekTo(int32_t seconds)
{
    if (playing_ && seekBar_->isEnabled()) {
        // The target is clamped to the bar's range; for example, with a range of 300, 400 becomes
        // 300 and -5 becomes 0.
        PostToPlayer(WM_PLAYER_SEEK, static_cast<uintptr_t>(std::clamp(seconds, 0, seekBar_->RangeMax())));
    }
}

void CQELDSDPlayerView::OnSeekBegin(int32_t)
{
    // State 1: the user is dragging the thumb.
    seekState_ = 1;
}

void CQELDSDPlayerView::OnSeekEnd(int32_t position)
{
    // Only a drag begun with OnSeekBegin posts a seek. The state then waits at 2 for the player's
    // seeked report.
    if (seekState_ != 1) {
        return;
    }
    seekState_ = 2;
    QMetaObject::invokeMethod(
        this, [this, position] { PostToPlayer(WM_PLAYER_SEEK, static_cast<uintptr_t>(position)); },
        Qt::QueuedConnection);
}

void CQELDSDPlayerView::OnThumbPressChanged(bool)
{
    // Records the time of the last press or release so that HandleTime can hold off position
    // updates to the thumb.
    lastThumbTick_ = TickCount();
}

void CQELDSDPlayerView::SetPlayChecks(bool play, bool stop, bool pause)
{
    menu_.SetChecked(command::kPlay, play);
    menu_.SetChecked(command::kStop, stop);
    menu_.SetChecked(command::kPause, pause);
}

void CQELDSDPlayerView::UpdateLeds()
{
    const bool play = menu_.IsChecked(command::kPlay);
    const bool pause = menu_.IsChecked(command::kPause);
    // The play LED is lit only while playing without a pause, and the pause LED whenever Pause is
    // checked.
    leds_[kPlayLed]->SetLit(play && !pause);
    leds_[kPauseLed]->SetLit(pause);
}

void CQELDSDPlayerView::ApplyMenuEnabling(bool playing)
{
    for (const int id : {command::kOpen, command::kOpenCd, command::kAddFiles, command::kNewPlaylist,
                         command::kLoadPlaylist, command::kSavePlaylist, command::kShuffle}) {
        // Each listed item's state comes from IsMenuItemEnabled for the playing and CD-mode flags.
        menu_.SetEnabled(id, IsMenuItemEnabled(id, playing, cdMode_));
    }
    menu_.TopLevel(kConfigureMenu)->setEnabled(!playing);
}

void CQELDSDPlayerView::UpdateWindowTitle()
{
    std::u16string track;
    MusicTrackInfo entry;
    if (currentEntry_ != -1 && PlaylistEntry(currentEntry_, &entry)) {
        // The title falls back to the display name when the entry has no title.
        track = entry.title.empty() ? entry.displayName : entry.title;
    }
    window()->setWindowTitle(
        ToQString(BuildWindowTitle(currentEntry_ != -1, track, loadPercent_, Core().debugMode)));
}

void CQELDSDPlayerView::SetListDragAndDrop(bool enable)
{
    list_->EnableDragReorder(enable ? 1 : 0);
    list_->EnableFileDrop(enable ? 1 : 0);
}

} // namespace sonavel
