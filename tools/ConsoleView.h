#pragma once

#include "text/AppErrorManager.h"
#include "engine/TkCallback.h"
#include "engine/PlaybackAlerts.h"
#include "sources/MusicTypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

namespace sonavel {

// The headless front end's view: prints what the player reports (track starts on out, every error
// text on err) and tells the waiting main thread when playback has ended. The elapsed time is one
// line on err updated in place when err is a terminal, and not shown otherwise, so a log holds one
// line per track. Called on the engine's threads; every print holds one lock so lines never
// interleave.
class ConsoleView final : public ITkCallback, public IAppErrorManager, public IPlaybackAlerts {
  public:
    // terminal: err is a terminal that shows the progress line.
    ConsoleView(std::ostream& out, std::ostream& err, bool terminal = false);

    // The widest samples the output device holds, when known before it opens: a track with wider
    // ones is named on err as it starts. A track with more channels than the device is named
    // once the device is open, whatever the device.
    void SetDeviceBits(uint32_t bitsPerSample);

    // Called once, on the playback thread, when the first track has started.
    void OnFirstStart(std::function<void()> action) { onFirstStart_ = std::move(action); }
    // Waits until playback stopped for good (not just to skip an unplayable entry); false when
    // *interrupted (set by a signal handler or another thread; may be null) turned non-zero first.
    // Whoever sets the flag calls Wake after it.
    bool WaitForEnd(const std::atomic<int>* interrupted);
    // Waits until the player reports itself paused or playback has ended, at most `bound`; false
    // when neither happened in time.
    bool WaitForPause(std::chrono::milliseconds bound);
    // Makes a waiting WaitForEnd look again; safe in a signal handler, and at any time.
    static void Wake() noexcept;
    int Errors() const;
    // The second a seek by delta seconds from the elapsed time goes to, within the playing track;
    // noted as the elapsed time, so that seeks in a row add up before the player reports again.
    int32_t SeekTarget(int32_t delta);

    void OnPrepare() override;
    void OnStatus(int32_t kind, int32_t value, std::unique_ptr<PlayStartInfo> startInfo) override;
    void OnTime(int32_t secondsInTrack, int32_t secondsInPlaylist) override;
    void OnSourceMode(int32_t) override { }
    void OnTrackText(std::u16string text, int32_t deselectAll) override;
    void ReportError(const char16_t* text) override;
    void ShowAlert(const std::u16string& text) override;

  private:
    void PrintStart(const PlayStartInfo& info);
    void WarnOfLosses(const MusicTrackInfo& entry);
    // Names the started track whose channels the device has not all of, once the device has
    // been opened (after a track's start at the earliest).
    void CheckChannels();
    void ClearProgress();
    void ShowProgress();

    std::ostream& out_;
    std::ostream& err_;
    mutable std::mutex mutex_;
    // Signalled when paused_ or done_ changes.
    std::condition_variable changed_;
    bool done_ = false;
    bool prepared_ = false;
    bool started_ = false;
    int errors_ = 0;
    int32_t lastSecond_ = -1;
    int32_t lastPercent_ = -1;
    int32_t playlistSecond_ = 0;
    int32_t trackSeconds_ = 0;
    bool paused_ = false;
    const bool terminal_;
    bool progressShown_ = false;
    uint32_t deviceBits_ = 0;
    // The started track whose channels are still to be checked against the device's.
    struct ChannelCheck {
        std::string name;
        int32_t channels = 0;
    };
    std::optional<ChannelCheck> uncheckedChannels_;
    std::function<void()> onFirstStart_;
};

} // namespace sonavel
