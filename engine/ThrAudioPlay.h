#pragma once

#include "playlist/PlayOrder.h"
#include "engine/OutputSettings.h"
#include "engine/PlaybackReports.h"
#include "engine/PlayerMessageFilter.h"
#include "engine/RendererHost.h"
#include "engine/TrackSlots.h"
#include "platform/MessageThread.h"
#include "sources/MusicTypes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace sonavel {

class CAsioWrapperImpl;
class CPlaylistCtrl;
class CWaveDataPlay;
enum class OutputStop;
class IAppErrorManager;
class IPlaybackAlerts;
class IPlayerEventSink;
class ITkCallback;

enum PlayState : int32_t {
    kPlayStopped = 0,
    kPlayPlaying = 1,
    kPlayPaused = 2,
};

// What the playback thread works with; the pointers are borrowed and outlive the thread.
struct PlaybackContext {
    std::shared_ptr<CPlaylistCtrl> playlist;
    SourceContext sources;
    std::shared_ptr<CAsioWrapperImpl> wrapper;
    std::shared_ptr<OutputSettingsStore> settings;
    IPlayerEventSink* events = nullptr;
    IAppErrorManager* errors = nullptr;
    IPlaybackAlerts* alerts = nullptr;
    // RAM mode's check that the configured device can be opened; none: it can.
    std::function<bool()> testDevice;
};

// The playback thread: every playback decision is taken here, one thread message at a time.
// It owns the two track slots with their loaders and the output renderer, and reports through
// the event sink and the view's callback, both called on this thread (and the renderer's timer
// and loader threads), never by posting to the GUI.
class CThrAudioPlay final : public IRendererEvents {
public:
    explicit CThrAudioPlay(PlaybackContext context);
    CThrAudioPlay(const CThrAudioPlay&) = delete;
    CThrAudioPlay& operator=(const CThrAudioPlay&) = delete;
    ~CThrAudioPlay() override;

    // Ends the thread as shutdown does: a stop, then quit, waited for a bounded time. A thread
    // still running then (stuck in a driver that does not return) is left to itself with all it
    // uses, which is never freed, and reports nothing more; false in that case.
    static bool Shutdown(std::shared_ptr<CThrAudioPlay> player);
    // Joins and frees the threads left running at earlier shutdowns that have ended since (each
    // shutdown does it first); returns how many still run.
    static size_t ReapLeftRunning();

    bool Start();
    bool Post(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0);
    void PostQuit();
    // Waits up to timeoutMs for the thread to end after a quit.
    bool WaitForExit(uint32_t timeoutMs);
    void SetCallback(ITkCallback* callback) { reports_.SetCallback(callback); }
    // Builds the device list whose read times and rate profiles the renderer applies, anew at
    // every output start.
    void SetDeviceListSource(std::function<class CDevNameInfo()> source);

    int32_t PlayState() const { return playState_; }
    int32_t CurrentIndex() const { return currentIndex_; }
    // Buffer switches that found no data, samples delivered and tracks started, for diagnostics.
    uint64_t Underruns() const;
    uint64_t DeliveredSamples() const;
    uint64_t TracksStarted() const { return tracksStarted_; }
    // How far into the track being played the device has played it out, in microseconds.
    int64_t HeardMicroseconds() const;
    // The output channels of the device as the renderer last opened it; 0 before it ever did.
    int32_t DeviceChannels() const;

    // IRendererEvents.
    void PostToPlayer(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
    void WakePlayer() noexcept override;
    void ReportElapsed(uint32_t seconds) override;
    void ReportError(const std::u16string& text) override;

private:
    struct LeftRunning;
    static LeftRunning& LeftRunningPlayers();

    enum class PrepareVariant { AfterPlay, AfterSeekOrEdit, AfterSeamlessEnd };

    void Run(MessageQueue& queue);
    bool PumpMessage();
    // Moves everything waiting in the thread's queue into the filter; false when a quit came.
    bool DrainQueue();
    void Dispatch(const ThreadMessage& message);

    void OnPlay(int32_t entry, int32_t deselectAll, bool force, int direction);
    void OnSeek(uint32_t seconds);
    void OnStop(uintptr_t wParam);
    void OnPause();
    void OnStep(bool next, int32_t deselectAll);
    void OnReportTime();
    void OnShuffle(bool on);
    void OnRepeat(int32_t mode);
    void OnTrackEnd(uint32_t endKind, intptr_t fromOutput);
    void OnPlaylistChanged();
    void OnOutputChanged();

    // Stops the output and forgets what the stopped stream reported and the thread did not take
    // yet: its track ends belong to no stream that plays.
    void StopOutput(OutputStop stop);
    void FullStop(OutputStop stop);
    void StopAsRequested(uintptr_t wParam);
    // Waits for the loader's first data; false when a waiting request was carried out instead.
    bool WaitForFirstData();
    // After the end of a stream's last track: waits until the device has played it, carrying out
    // pauses meanwhile; false when a request that cuts was carried out instead.
    bool WaitForPlayedOut();
    // Starts the output for the track: the device starts once the feeder has queued enough, and
    // meanwhile the tracks it took whole make room for those after them. The renderer's result.
    int32_t StartRenderer(const MusicTrackInfo& entry, const WAVEFORMATEX& format, bool paused);
    // The wait before a device starts; false when the thread is to quit.
    bool WaitForPrimed();
    // The feeder took a track whole: the track after the last prepared one may load behind it,
    // and the renderer learns that its question what follows is answered.
    void OnSlotFed();
    // Announces the track opened in the slot to the renderer.
    void HandSlotFormat(int slotValue);
    void PrepareNext(PrepareVariant variant);
    // Once a slot's track has been fed whole, loads the track after the last prepared one into it,
    // so that a run of short tracks never leaves the output without its followers.
    void PrepareBehind();
    // Opens the entry in the loading slot, which from then on holds no other source.
    bool OpenForSlot(int32_t entryIndex, bool reportErrors);
    // Forgets the tracks prepared after the current one.
    void ForgetPrepared();
    void ContinueSeamlessly(int32_t entryIndex);
    // A seamless pair that also plays through the same output buffers.
    bool JoinsSeamlessly(const MusicTrackInfo& current, const MusicTrackInfo& next) const;
    // Repeat mode, shuffle, position, count and played marks, read as one state.
    PlayOrderState OrderState() const;
    bool IsCdMode() const;
    void RaiseStarted(const MusicTrackInfo& entry, int32_t entryIndex, int32_t deselectAll);
    void RaiseEvent(int32_t event, int32_t value);
    void SendTime(uint32_t seconds);
    void SendTrackText(const MusicTrackInfo& entry, int32_t deselectAll);
    MusicTrackInfo Entry(int32_t index) const;

    PlaybackContext context_;
    PlaybackReports reports_;
    MessageThread thread_;
    MessageQueue* queue_ = nullptr;
    CThrAudioPlayMessageFilter filter_;
    bool quitSeen_ = false;
    std::atomic<int32_t> playState_{kPlayStopped};
    std::atomic<int32_t> currentIndex_{0};
    std::atomic<int32_t> currentLength_{0};
    std::atomic<uint64_t> tracksStarted_{0};
    int32_t repeatMode_ = 0;
    CTrackSlots slots_;
    std::unique_ptr<CWaveDataPlay> renderer_;
    std::optional<MusicTrackInfo> lastLoaded_;
    // The entries prepared after the current one, in play order: the first in the other slot, the
    // next behind the current track in its slot, and so on alternately.
    std::deque<int32_t> prepared_;
    // The entry whose source each slot holds (the last one opened there).
    std::array<int32_t, 2> slotEntry_{-1, -1};
};

} // namespace sonavel
