#pragma once

#include "engine/DecodedData.h"
#include "engine/MusicDataAnalyze.h"
#include "engine/OutputSettings.h"
#include "engine/RendererHost.h"
#include "engine/RoomWake.h"
#include "platform/Event.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace sonavel {

class CPlaylistCtrl;
class CWaveDataPlay;
class IAppErrorManager;
class IPlayerEventSink;
class IPlaybackAlerts;

inline constexpr int32_t kStreamingMode = 8;
inline constexpr int32_t kRamMode = 0;

// Who the slots and their loaders talk to.
struct TrackSlotPeers {
    std::shared_ptr<CPlaylistCtrl> playlist;
    SourceContext sources;
    std::shared_ptr<OutputSettingsStore> settings;
    IRendererEvents* playback = nullptr; // posts to the playback thread, reports error texts
    IPlayerEventSink* events = nullptr;  // loading progress
    IPlaybackAlerts* alerts = nullptr;   // "Not enough memory"
};

// The two track slots of the playback thread: per slot an opened source, a loader thread and a
// decoded-data container. Only the playback thread replaces sources, containers and loaders;
// loaders touch their own slot's state, the first-data flag and the container.
class CTrackSlots final : public ITrackSlotSource {
public:
    explicit CTrackSlots(TrackSlotPeers peers);
    CTrackSlots(const CTrackSlots&) = delete;
    CTrackSlots& operator=(const CTrackSlots&) = delete;
    ~CTrackSlots() override;

    void SetRenderer(CWaveDataPlay* renderer) { renderer_ = renderer; }

    // Opens entry `index` in the loading slot; error texts are reported when asked.
    bool OpenInSlot(int32_t index, bool reportErrors);
    // Starts the loader of the loading slot, then makes the other slot the loading one. A loader
    // `behind` the current track fills the current slot while that track still plays from the
    // output's queues: it keeps those queues, and it is not the current track's loader.
    bool StartLoader(bool behind = false);
    void StopLoader(int slot);
    void SignalStop(int slot);
    // Streaming mode from the RamMode setting; new containers of the mode's kind for both slots.
    void ResetMode();
    void ResetContainer(int slot);
    void ClearContainer(int slot);

    int CurrentSlot() const { return currentSlot_; }
    // The slot's track is the one playing now (its loader is no longer behind it).
    void SetCurrentSlot(int slot)
    {
        currentSlot_ = slot & 1;
        loadsBehind_[slot & 1] = false;
    }
    int LoadingSlot() const { return loadingSlot_; }
    void SetLoadingSlot(int slot) { loadingSlot_ = slot & 1; }
    int32_t StreamingMode() const { return streamingMode_; }
    void SetSlotState(int slot, int32_t state);
    std::shared_ptr<CMusicDataAnalyze> Analyzer(int slot);
    bool FirstDataReady() const { return firstDataReady_.IsSet(); }
    // The slot's loader read its whole range (it was not stopped and met no error).
    bool LoadedWhole(int slot) const { return loadedWhole_[slot & 1]; }

    // ITrackSlotSource, for the feeder.
    int32_t SlotState(int slot) const override { return slotState_[slot & 1]; }
    void SetSlotIdle(int slot) override { slotState_[slot & 1] = kSlotIdle; }
    void FramesTaken(int slot) override;
    bool IsStreaming() const override { return streamingMode_ != kRamMode; }
    bool ReadSlotFormat(int slot, WAVEFORMATEX& format, bool& isDsd) override;
    std::shared_ptr<IDecodedData> Decoded(int slot) override;

private:
    void LoaderRun(int slot);
    void Load(int slot, const std::shared_ptr<CMusicDataAnalyze>& analyzer,
        const std::shared_ptr<IDecodedData>& decoded);
    // Streaming mode: puts `frames` frames into the slot's ring, piece by piece as the feeder
    // makes room; false when the loader is told to stop first or the ring lost its storage.
    bool PushWhenRoom(
        int slot, IDecodedData& ring, const uint8_t* data, uint64_t frames, uint32_t blockAlign);
    // The slot has something new for the feeder: data, or a state other than idle.
    void WakeFeeder(int slot);
    MusicOpenParams OpenParams(const MusicTrackInfo& entry) const;
    void RaiseLoading(int32_t percent);
    // Sets the first-data flag and tells the playback thread, once per load.
    void SignalFirstData();

    TrackSlotPeers peers_;
    CWaveDataPlay* renderer_ = nullptr;
    std::atomic<int> currentSlot_{0};
    std::atomic<int32_t> streamingMode_{kStreamingMode};
    mutable std::mutex sourceLock_;
    std::array<std::shared_ptr<CMusicDataAnalyze>, 2> analyzers_;
    std::array<std::shared_ptr<IDecodedData>, 2> decoded_;
    std::array<std::thread, 2> loaders_;
    std::array<Event, 2> loaderStop_;
    // Wakes a slot's loader that waits for room in its ring or for its turn at the decoder; set
    // with every stop, container reset and clear, and by the loader that lets the decoder go.
    std::array<RoomWake, 2> loaderWake_;
    std::array<std::atomic<uint64_t>, 2> slotBytes_{};
    std::array<std::atomic<int32_t>, 2> slotState_{};
    std::array<std::atomic<bool>, 2> loadedWhole_{};
    std::array<std::atomic<bool>, 2> loadsBehind_{};
    std::mutex decodeMutex_;
    std::atomic<int> loadingSlot_{0};
    Event firstDataReady_{true, false};
};

} // namespace sonavel
