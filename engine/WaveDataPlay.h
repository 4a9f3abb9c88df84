#pragma once

#include "engine/ChunkPool.h"
#include "engine/ChunkQueue.h"
#include "engine/FeederWake.h"
#include "engine/OutputSettings.h"
#include "engine/RendererHost.h"
#include "engine/SampleConversion.h"
#include "driver-api/AsioTypes.h"
#include "output/DevNameInfo.h"
#include "platform/Event.h"
#include "platform/WakeWord.h"
#include "sources/MusicTypes.h"

#include <array>
#include <chrono>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace sonavel {

class CAsioWrapperImpl;

inline constexpr int kMaxOutputChannels = 8;
inline constexpr int32_t kOutputFormatNone = -1;
inline constexpr int32_t kOutputFormatPcm = 0;
inline constexpr int32_t kOutputFormatNativeDsd = 1;

// How far a stop of the output goes: a seek keeps the device and the slot being played; a restart
// keeps the device, configured as it is, and plays from the first slot again; a close gives the
// device up.
enum class OutputStop { Seek, Restart, Close };

// The output renderer: opens the device at the track's rate, runs the feeder thread that turns
// decoded frames into per-channel chunk queues, fills the driver's half buffers in the buffer
// switch, switches to the prepared slot at a track's end, and watches the driver with a periodic
// timer. Driver callbacks carry no context, so one renderer at a time is the active one.
//
// Locks: outputLock guards slot formats, the consumer's chunks, the driver's buffer record and the
// switch of renderSlot; queueLock guards the chunk queues; taken in that order.
class CWaveDataPlay {
public:
    CWaveDataPlay(std::shared_ptr<CAsioWrapperImpl> wrapper, std::shared_ptr<OutputSettingsStore> settings,
        ITrackSlotSource& slots, IRendererEvents& events);
    CWaveDataPlay(const CWaveDataPlay&) = delete;
    CWaveDataPlay& operator=(const CWaveDataPlay&) = delete;
    ~CWaveDataPlay();

    // Builds the device list whose read times and rate profiles apply. It is built anew at every
    // output start, so that a device plugged in meanwhile has its profile; none: an empty list.
    void SetDeviceListSource(std::function<CDevNameInfo()> source);

    // format: kOutputFormatPcm, kOutputFormatNativeDsd, or -1 for the current one.
    // 0, -1 rate or format refused, -2 driver unusable.
    int32_t OpenOutput(int32_t format, const std::u16string& name);
    // Frees the buffers and gives the driver up.
    void CloseOutput();
    // Announces one more track to start from `slot`'s queues, behind what is queued there (a rate
    // of 0 withdraws every announcement). A slot the output is playing from keeps its place: the
    // announced track follows the one it plays.
    // Channels and block align come with the call as the playback thread has them; the feeder
    // reads both from the slot's own format.
    void SetSlotFormat(uint32_t channels, uint32_t blockAlign, bool prepareAhead, int slot, double rate, bool isDsd);
    // Opens the device for the stream and starts the feeder: 0 when it starts paused (it is then
    // ready), kOutputStarting when StartPlaying is to start the device, -1 refused or failed (the
    // track end or stop message is posted).
    static constexpr int32_t kOutputStarting = 1;
    int32_t StartOutput(const MusicTrackInfo& entry, uint32_t bitsPerSample, bool startPaused, double rate);
    // Whether the feeder has queued enough for the starting stream's device to start (it posts
    // WM_PLAYER_PRIMED then), and until when the start waits for that at most.
    bool IsPrimed() const { return primed_.IsSet(); }
    std::chrono::steady_clock::time_point PrimeDeadline() const { return primeDeadline_; }
    // Starts the device of the stream StartOutput opened, once primed or at the deadline: 0, or
    // -1 when the driver fails to start (the track end message is posted).
    int32_t StartPlaying();
    // 2 paused, 1 playing.
    int32_t PauseToggle();
    void StopOutput(OutputStop stop);
    // After the buffer switch that handed over a stream's last sample (the end message): how long
    // the device still plays before that sample has been heard; none once it has, or when the
    // device cannot tell. The switches feed silence meanwhile, so the stream neither runs dry nor
    // loses its tail when it is stopped after that.
    std::optional<std::chrono::milliseconds> PlayOutRest();
    void SetPosition(uint32_t seconds);
    // Drops what the feeder queued of the slot (with afterTrackEnd: only what follows the end of
    // the track being played from it) and waits until the feeder let go of it.
    void RequestFlush(int slot, bool afterTrackEnd = false);
    void ClearSlotQueues(int slot);
    // The playback thread has handled a move into a next track or a track fed whole (and announced
    // what follows, if anything does).
    void Answered() noexcept;
    // Data was put into the slot's container, or the slot left the idle state: wakes the feeder
    // when it waits for that slot.
    void SlotDataReady(int slot) noexcept { feederWake_.DataReady(slot & 1); }

    // The track ends the buffer switch left since the last call: the moves into the next slot's
    // track, and the end of the stream with its kind. The switch keeps them in atomics and wakes
    // the playback thread, which takes them here; a stop of the output forgets them.
    struct TrackEnds {
        uint32_t switches = 0;
        std::optional<uint32_t> streamEndKind;
    };
    TrackEnds TakeTrackEnds() noexcept;

    // True once after the device went away while playing (the driver asked for a reset, or its
    // callbacks stopped): the stop it caused is to be reported as an error.
    bool TakeDeviceLost();

    bool IsPlaying() const { return playing_; }
    bool IsOpened() const { return opened_; }
    // Whether tracks with these channel counts play through the same buffers of the open device,
    // so that one may follow the other in a stream.
    bool SameStreamChannels(uint32_t first, uint32_t second) const
    {
        return BuffersFor(static_cast<int>(first)) == BuffersFor(static_cast<int>(second));
    }
    double SampleRate() const { return sampleRate_; }
    uint64_t PlayedSamples() const { return playedSamples_; }
    // The samples of the track being played that the device has played out, as of the last
    // buffer switch: those handed over less what the device still held of the stream then. Where
    // the driver cannot tell its position, what it was handed.
    uint64_t HeardSamples() const { return heardSamples_; }
    int32_t CurrentFormat() const { return currentFormat_; }
    // The output channels of the device as it was last opened (0 before it ever was); kept after
    // the device is closed, so that what a stream played on can be asked once it has ended.
    int DeviceChannels() const { return openedChannels_; }
    // Buffer switches that found a queue empty while data was due, outside the lead-in.
    uint64_t Underruns() const { return underruns_; }
    // Samples written to the last output channel from the queues (lead-ins included) since the
    // renderer was made.
    uint64_t DeliveredSamples() const { return deliveredSamples_; }

    // The time thread reports the elapsed time and watches the driver. A wake of a thread costs
    // more than all it does then, so it does not tick: the buffer switch wakes it when the elapsed
    // second changes, and otherwise it sleeps until the driver is overdue. A driver that stops
    // calling back is noticed after a second without a buffer switch, two right after a start.
    static constexpr auto kWatchdog = std::chrono::seconds(1);

    // The driver callbacks.
    static void OnBufferSwitch(AsioLong index, ASIOBool processNow);
    static void OnSampleRateDidChange(ASIOSampleRate rate);
    static AsioLong OnAsioMessage(AsioLong selector, AsioLong value, void* message, double* opt);
    static ASIOTime* OnBufferSwitchTimeInfo(ASIOTime* timeInfo, AsioLong index, ASIOBool processNow);

private:
    struct Consumer {
        ChunkWords words;
        uint32_t offsetWords = 0;
        uint32_t remainingWords = 0;
        // DoP: the word at offsetWords has sent its first sample, and its second goes next.
        bool laterHalfDue = false;
    };
    struct Slot {
        std::atomic<bool> dsd{false};
        std::atomic<bool> prepareAhead{false};
        std::atomic<double> rate{0.0};
        std::atomic<int> channels{0};
        // Tracks announced to start from the slot's queues, each behind the end marker of the one
        // before it in the slot: short tracks alternate between the slots, several in each.
        std::atomic<int> announced{0};
        int32_t endCountdown = -1;
        uint32_t endKind = 0;
        std::array<Consumer, kMaxOutputChannels> consumers;
        std::array<ChunkQueue, kMaxOutputChannels> queues;
        std::atomic<bool> flushRequest{false};
        std::atomic<bool> tailFlushRequest{false};
    };
    // What one half of the last channel was filled with: the samples of every track in it, the
    // moves from a track's end into the other slot, and the last stretch, which may end without one.
    struct HalfFill {
        int switches = 0;
        uint64_t samples = 0;
        uint64_t finalSamples = 0;
        bool finalEnded = false;
    };

    // The buffers a stream of a track with this many channels plays through, once the device is
    // open: all the device offers, except on a sound server, where the track's own (a mono track
    // goes out on two, as everywhere).
    int BuffersFor(int trackChannels) const noexcept;
    void BufferSwitch(AsioLong index) noexcept;
    // Records what of the track being played the device has played out, `handed` samples of the
    // stream having been handed to the driver.
    void NoteHeard(uint64_t handed) noexcept;
    // Converts queued words of one channel into `target` from `slot`, DoP words under the channel's
    // continuing markers, taking at most `chunks` chunks off the queue; returns the bytes written.
    static size_t TakeDop(Consumer& consumer, const SampleTypeRow& row, uint8_t* target, size_t samples,
        uint32_t& markerState) noexcept;
    size_t FillFromQueue(Slot& slot, int channel, const SampleTypeRow& row, bool dop, uint8_t* target,
        size_t bytes, size_t& chunks, bool& endMet) noexcept;
    // Chunks queued on every channel of the slot (queue lock held).
    size_t QueuedChunks(const Slot& slot) const noexcept;
    // The output may move into the slot at a track's end: the tracks announced there have the
    // output's rate and format.
    bool Joinable(int slot) const noexcept;
    // Fills one channel's half from the slot being played and, at track ends, from the slots it
    // moves into while they have announced tracks; what the last channel got is recorded.
    size_t FillChannel(int channel, uint8_t* target, size_t bytes, bool dop, std::array<size_t, 2> chunks,
        const std::array<bool, 2>& joinable, std::array<int, 2> announced, HalfFill* fill) noexcept;
    void FillSilence(int channel, bool dop, bool nativeDsd, uint8_t* target, size_t bytes) noexcept;
    bool SlotStarving(const Slot& slot) const noexcept;
    // Whether what is queued falls short of the next half on some channel while the stream goes
    // on: the track played and the one joined after its end (both locks held).
    bool HalfStarves() const noexcept;
    // Whether a buffer switch now would write silence after music began: an underrun, or the
    // rest of a stream whose last track has ended.
    bool HasNoMusicYet() noexcept;
    void FillAllWithSilence(bool nativeDsd, bool dop);
    // Gives the chunks the slot's channels were reading back to the pool.
    void ReleaseConsumers(Slot& slot) noexcept;
    void EmptyQueues(Slot& slot);

    void FeederRun();
    // The starting stream may start: sets primed_ and tells the playback thread, which waits in
    // its queue meanwhile.
    void Prime();
    bool PushChunks(int slot, int channels, std::array<ChunkWords, kMaxOutputChannels>& chunks, uint32_t bytes,
        bool endMarker);
    bool ServeFlushRequests(int& slot, bool& formatLoaded);

    int32_t StartDriver(bool nativeDsd, bool dop);
    void StartTimer();
    void StopTimer();
    void TimeRun();
    // Whole seconds of the samples handed over for the current track.
    int64_t ElapsedSeconds() const noexcept;
    // Switch: the driver called back now; the time thread is woken when the elapsed second changed.
    void NoteSwitch() noexcept;
    void OnDeviceLost();

    std::shared_ptr<CAsioWrapperImpl> wrapper_;
    std::shared_ptr<OutputSettingsStore> settings_;
    ITrackSlotSource& slotSource_;
    IRendererEvents& events_;
    std::function<CDevNameInfo()> deviceListSource_;
    // The driver's reason why the last open failed, "" for none; used on the playback thread only.
    std::u16string openFailure_;
    // The list of the last output start, read by the feeder.
    std::mutex deviceListMutex_;
    CDevNameInfo deviceList_;

    std::mutex outputLock_;
    std::mutex queueLock_;

    // The driver record's buffer part; written only while no callback runs, read under outputLock.
    AsioLong preferredSize_ = 0;
    int outputBuffers_ = 0;
    // The output channels the driver offers, up to kMaxOutputChannels.
    int deviceOutputs_ = 0;
    std::atomic<int> openedChannels_{0};
    bool postOutput_ = false;
    std::array<ASIOBufferInfo, kMaxOutputChannels> bufferInfos_{};
    std::array<const SampleTypeRow*, kMaxOutputChannels> typeRows_{};
    // Per output channel, under outputLock: the DoP marker state of the next word the driver is
    // given, data and silence alike.
    std::array<uint32_t, kMaxOutputChannels> markerStates_{};

    // DecodeMode native, as last read from the settings; the callback must not copy the settings.
    std::atomic<bool> nativeMode_{false};
    std::atomic<bool> opened_{false};
    // A sound server's device: streams carry the track's channels, not all the device offers.
    std::atomic<bool> sharedDevice_{false};
    std::atomic<double> sampleRate_{44100.0};
    std::atomic<double> currentRate_{-1.0};
    std::atomic<int32_t> currentFormat_{kOutputFormatNone};

    std::array<Slot, 2> slots_;
    std::atomic<int> renderSlot_{0};
    // The kind of the track being played: DSD or PCM.
    std::atomic<bool> playingDsd_{false};
    std::atomic<uint64_t> playedSamples_{0};
    std::atomic<uint64_t> heardSamples_{0};
    // The silence the feeder put before the stream's first track, in output samples: counted with
    // that track's samples, never heard as part of it.
    std::atomic<uint64_t> leadInSamples_{0};
    std::atomic<bool> playing_{false};
    // Paused by the driver itself, which keeps what the device had not played: the stream is still
    // the driver's to continue or to stop.
    std::atomic<bool> driverPaused_{false};
    // The feeder queued enough for the driver's start; set by Prime alone.
    Event primed_{true, false};
    // Written by StartOutput, read by StartPlaying on the same (playback) thread.
    std::chrono::steady_clock::time_point primeDeadline_{};
    bool startNativeDsd_ = false;
    bool startDop_ = false;
    // Set by the first buffer switch that took data since the start; underruns count after it.
    bool dataConsumed_ = false;
    std::atomic<uint64_t> underruns_{0};
    std::atomic<uint64_t> deliveredSamples_{0};
    // Samples handed to the driver since it started, in halves; and where in that count the
    // ended stream's last sample lies (-1: the stream has not ended).
    std::atomic<uint64_t> streamSamples_{0};
    std::atomic<int64_t> streamEnd_{-1};
    std::atomic<uint32_t> switchEnds_{0};
    // Moves into a next track and tracks fed whole that the playback thread has not answered
    // yet: each may make it announce the track after them.
    std::atomic<int> owedAnswers_{0};
    // The stream's end kind + 1; 0 while no end is waiting.
    std::atomic<uint32_t> streamEndKind_{0};
    std::atomic<bool> deviceLost_{false};
    std::thread timeThread_;
    WakeWord timeWake_;
    std::atomic<bool> timeStop_{false};
    // When the driver last called back (steady clock ticks); the watchdog's start counts as a
    // switch one period ahead.
    std::atomic<std::chrono::steady_clock::rep> lastSwitch_{0};
    // The elapsed second the switch last saw, and the one last reported.
    std::atomic<int64_t> switchSeconds_{-1};
    std::atomic<int64_t> lastReportedSeconds_{-1};

    Event feederStop_{true, false};
    // Every chunk that can exist at once: each slot's queue rings and consumers on every
    // channel, and a chunk per channel in the feeder's hands.
    static constexpr size_t kChunksInFlight =
        2 * kMaxOutputChannels * (kMaxQueuedChunks + 2 + 1) + kMaxOutputChannels;
    ChunkPool chunkPool_{kChunksInFlight};
    // Wakes the waiting feeder: set with every stop and flush request, by the buffer switch once
    // the queues the feeder waits on have room for a batch, and by the loaders and the playback
    // thread when the slot the feeder waits on has something for it.
    FeederWake feederWake_;
    std::mutex flushMutex_;
    std::condition_variable flushServed_;
    std::atomic<bool> feederRunning_{false};
    std::thread feederThread_;
    // How many chunks per channel the feeder queues ahead of this stream; the feeder's own.
    size_t queuedChunksAhead_ = kMaxQueuedChunks;
};

} // namespace sonavel
