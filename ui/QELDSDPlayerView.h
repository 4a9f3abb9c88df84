#pragma once

#include "core/CoreDialogs.h"
#include "engine/PlayStartInfo.h"
#include "engine/TkCallback.h"
#include "ui/SeekControlHelper.h"
#include "ui/SeekbarSliderCtrl.h"

#include <QImage>
#include <QMessageBox>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QProgressBar;

namespace sonavel {

class CAppConfigData;
class CCustomButton;
class CCustomLED;
class CDlgConfig;
class CDlgProperty;
class CExListCtrl;
class CLcdDisplayAreaCtrl;
class CMainMenu;
class CStatusTextArea;
struct MusicTrackInfo;

// The front panel: the skinned transport buttons, LEDs, LCD, seek bar, loading bar, time text and
// the playlist on the panel picture. It turns commands into calls of the player core and thread
// messages, and shows what the core reports through ITkCallback. The reports arrive on the
// engine's threads; each is handed to the GUI thread before anything is touched.
class CQELDSDPlayerView : public QWidget,
                          public ITkCallback,
                          public ISeekControlEventListener,
                          public ISeekbarSliderCtrlEventListener,
                          public ICoreDialogs {
    Q_OBJECT
  public:
    // Hands itself and its list to the player core and starts the core when it is not running.
    CQELDSDPlayerView(CAppConfigData& config, CMainMenu& menu, const std::vector<std::u16string>& arguments,
                      QWidget* parent);
    ~CQELDSDPlayerView() override;

    // Places every control, connects the core's list and shows the stopped state.
    void OnInitialUpdate();
    // Puts the window's frame at the stored position when that shows its title bar on a screen.
    void MoveToStoredPosition();
    void OnCommand(int id);
    // False when the user wants the playlist saved and the save did not happen.
    bool ConfirmSaving();
    void SetLcdClock(int32_t seconds);
    // A CD drive disappeared or lost its disc.
    void OnCdRemoved(const std::u16string& device);
    // A sound device came or went: an open configuration dialog lists the devices again.
    void OnSoundDevicesChanged();

    void OnPrepare() override;
    void OnStatus(int32_t kind, int32_t value, std::unique_ptr<PlayStartInfo> startInfo) override;
    void OnTime(int32_t secondsInTrack, int32_t secondsInPlaylist) override;
    void OnSourceMode(int32_t change) override;
    void OnTrackText(std::u16string text, int32_t deselectAll) override;

    void OnSeekTracking(int32_t position, int32_t tracking) override;
    void OnSeekBegin(int32_t position) override;
    void OnSeekEnd(int32_t position) override;
    void OnThumbPressChanged(bool pressed) override;

    bool AskFileNames(const FileDialogRequest& request, std::vector<std::u16string>* chosen) override;

    CExListCtrl& List() { return *list_; }
    CSeekbarSliderCtrl& SeekBar() { return *seekBar_; }
    int32_t CurrentEntry() const { return currentEntry_; }
    // The playlist entry being played; false when there is none.
    bool CurrentEntryInfo(MusicTrackInfo* entry) const;
    bool IsPlaying() const { return playing_; }
    bool IsPaused() const;
    // Asks the playback thread for the position, as a seek on the seek bar does; while playing.
    void SeekTo(int32_t seconds);

  signals:
    // The user chose Exit and the playlist question has been answered.
    void exitRequested();
    // A report of the player has been shown (a PlayStatusKind).
    void statusShown(int32_t kind);
    // The Order submenu or Shuffle changed.
    void orderShown();
    // The playlist has been edited, loaded or emptied.
    void playlistShown();
    // A position report has been shown.
    void timeShown(int32_t secondsInTrack);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // The view's question or notice with the text of `stringId`; the button the user chose.
    QMessageBox::StandardButton Ask(uint32_t stringId, QMessageBox::StandardButtons buttons);
    enum ButtonIndex { kStopButton, kPlayButton, kPauseButton, kPreviousButton, kNextButton };
    enum LedIndex { kPlayLed, kPauseLed };

    void HandleStatus(int32_t kind, int32_t value, std::optional<PlayStartInfo> startInfo);
    // Loading progress: 0..99 shows it, 100 and above ends it.
    void ShowLoadProgress(int32_t percent);
    void HandleTime(int32_t secondsInTrack, int32_t secondsInPlaylist);
    void OnPlayStarted(const PlayStartInfo& info);
    void OnStopped(bool cdMode);
    void OnPausedOrResumed(bool resumed);
    void OnSeekBarScroll(int32_t code);
    // Plays the current entry, or the selected row, when an output device has been chosen.
    void PlayWithDevice(bool selectedRow);
    void ShowContextMenu(QPoint globalPosition);
    void ShowProperties();
    void RunConfiguration();
    void OpenControlPanel();
    void OpenCd();
    void SetOrder(int id, int32_t order);
    void ToggleShuffle();
    void PostToPlayer(uint32_t message, uintptr_t wParam);
    void SetPlayChecks(bool play, bool stop, bool pause);
    void UpdateLeds();
    void ApplyMenuEnabling(bool playing);
    void UpdateWindowTitle();
    // The word for what the player does ("Stop", "Pause" or the track's format), given to screen
    // readers as the view's description.
    void SetStatusText(std::u16string_view word);
    void ShowTime(int32_t elapsedSeconds);
    void SetListDragAndDrop(bool enable);

    CAppConfigData& config_;
    CMainMenu& menu_;
    QImage background_;
    CExListCtrl* list_;
    CSeekbarSliderCtrl* seekBar_;
    CSeekControlHelper seekHelper_;
    QProgressBar* progress_;
    CStatusTextArea* timeText_;
    CLcdDisplayAreaCtrl* lcd_;
    std::vector<CCustomButton*> buttons_;
    std::vector<CCustomLED*> leds_;
    CDlgProperty* properties_;
    CDlgConfig* openConfig_ = nullptr;

    int32_t currentEntry_ = -1;
    bool playing_ = false;
    int32_t currentLength_ = 0;
    bool cdMode_ = false;
    std::u16string cdDrive_;
    int32_t seekState_ = 0;
    uint32_t lastThumbTick_ = 0;
    int32_t loadPercent_ = -1;
};

} // namespace sonavel
