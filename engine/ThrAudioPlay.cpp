#include "engine/ThrAudioPlay.h"

#include "text/AppErrorManager.h"
#include "text/ErrorText.h"
#include "playlist/EntryDuration.h"
#include "playlist/PlayOrder.h"
#include "engine/PlayerEvent.h"
#include "playlist/PlaylistCtrl.h"
#include "engine/TimeReport.h"
#include "engine/TkCallback.h"
#include "engine/PlayerMessages.h"
#include "engine/WaveDataPlay.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace sonavel {

namespace {

// The waits of the playback thread end with the message that brings what they wait for; this
// bound only covers a wake that was lost.
constexpr auto kLostWakeBound = std::chrono::seconds(1);
// The deepest ring a driver keeps is half a second; the rest is room for a busy machine. Only
// time the output plays counts: a pause holds the rest where it is.
constexpr auto kPlayOutLimit = std::chrono::milliseconds(1500);
constexpr uint32_t kShutdownWaitMs = 10000;

// The listener's requests that cut whatever the thread waits for: they act at once.
constexpr std::initializer_list<uint32_t> kCuttingRequests = {
    WM_PLAYER_PLAY, WM_PLAYER_SEEK, WM_PLAYER_STOP, WM_PLAYER_PREVIOUS, WM_PLAYER_NEXT};

bool SameEntryButPlayed(const MusicTrackInfo& a, const MusicTrackInfo& b)
{
    return a.path == b.path && a.displayName == b.displayName && a.sourceType == b.sourceType &&
        a.formatName == b.formatName && a.dataBytes == b.dataBytes && a.title == b.title && a.artist == b.artist &&
        std::memcmp(&a.format, &b.format, sizeof a.format) == 0 && a.lengthFrames == b.lengthFrames &&
        a.startFrame == b.startFrame && a.endFrame == b.endFrame && a.album == b.album &&
        a.trackNumber == b.trackNumber;
}

} // namespace

CThrAudioPlay::CThrAudioPlay(PlaybackContext context)
    : context_(std::move(context)), reports_(context_.events, context_.errors, context_.alerts),
      slots_({context_.playlist, context_.sources, context_.settings, this, &reports_, &reports_})
{
    renderer_ = std::make_unique<CWaveDataPlay>(context_.wrapper, context_.settings, slots_, *this);
    slots_.SetRenderer(renderer_.get());
}

CThrAudioPlay::~CThrAudioPlay()
{
    if (thread_.IsRunning()) {
        thread_.PostQuit();
        thread_.WaitForExit(kShutdownWaitMs);
    }
}

// Playback threads left running at shutdown, with their objects. Created once and never
// destroyed: destroying it at exit would wait for threads that may still be stuck.
struct CThrAudioPlay::LeftRunning {
    std::mutex mutex;
    std::vector<std::shared_ptr<CThrAudioPlay>> players;
};

CThrAudioPlay::LeftRunning& CThrAudioPlay::LeftRunningPlayers()
{
    static auto* const left = new LeftRunning();
    return *left;
}

size_t CThrAudioPlay::ReapLeftRunning()
{
    LeftRunning& left = LeftRunningPlayers();
    std::lock_guard guard(left.mutex);
    std::erase_if(left.players, [](const std::shared_ptr<CThrAudioPlay>& player) { return player->WaitForExit(0); });
    return left.players.size();
}

bool CThrAudioPlay::Shutdown(std::shared_ptr<CThrAudioPlay> player)
{
    ReapLeftRunning();
    player->Post(WM_PLAYER_STOP, 0, 1);
    player->PostQuit();
    if (player->WaitForExit(kShutdownWaitMs)) {
        return true;
    }
    player->reports_.Close();
    LeftRunning& left = LeftRunningPlayers();
    std::lock_guard guard(left.mutex);
    left.players.push_back(std::move(player));
    return false;
}

bool CThrAudioPlay::Start()
{
    return thread_.Start([this](MessageQueue& queue) { Run(queue); });
}

bool CThrAudioPlay::Post(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    return thread_.Post(message, wParam, lParam);
}

void CThrAudioPlay::PostQuit()
{
    thread_.PostQuit();
}

bool CThrAudioPlay::WaitForExit(uint32_t timeoutMs)
{
    return thread_.WaitForExit(timeoutMs);
}

void CThrAudioPlay::SetDeviceListSource(std::function<CDevNameInfo()> source)
{
    renderer_->SetDeviceListSource(std::move(source));
}

uint64_t CThrAudioPlay::Underruns() const
{
    return renderer_->Underruns();
}

uint64_t CThrAudioPlay::DeliveredSamples() const
{
    return renderer_->DeliveredSamples();
}

int64_t CThrAudioPlay::HeardMicroseconds() const
{
    const double rate = renderer_->SampleRate();
    return rate > 0.0 ? static_cast<int64_t>(static_cast<double>(renderer_->HeardSamples()) * 1e6 / rate) : 0;
}

int32_t CThrAudioPlay::DeviceChannels() const
{
    return renderer_->DeviceChannels();
}

void CThrAudioPlay::PostToPlayer(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    thread_.Post(message, wParam, lParam);
}

void CThrAudioPlay::WakePlayer() noexcept
{
    thread_.Queue().Wake();
}

void CThrAudioPlay::ReportError(const std::u16string& text)
{
    reports_.ReportError(text.c_str());
}

void CThrAudioPlay::SendTime(uint32_t seconds)
{
    const int32_t before = context_.playlist->Store().GetElapsedBefore();
    const TimeReport report = MakeTimeReport(static_cast<int32_t>(seconds), currentLength_, before);
    reports_.ToView([&](ITkCallback& view) { view.OnTime(report.secondsInTrack, report.secondsInPlaylist); });
}

void CThrAudioPlay::ReportElapsed(uint32_t seconds)
{
    SendTime(seconds);
}

void CThrAudioPlay::RaiseEvent(int32_t event, int32_t value)
{
    reports_.OnPlayerEvent(event, nullptr, value);
}

void CThrAudioPlay::RaiseStarted(const MusicTrackInfo& entry, int32_t entryIndex, int32_t deselectAll)
{
    const int32_t length = RoundSeconds(EntryDurationSeconds(entry));
    currentLength_ = length;
    ++tracksStarted_;
    auto info = std::make_unique<PlayStartInfo>();
    info->lengthSeconds = length;
    info->entryIndex = entryIndex;
    info->deselectAll = deselectAll;
    reports_.OnPlayerEvent(kPlayerEventStarted, std::move(info), 0);
}

void CThrAudioPlay::SendTrackText(const MusicTrackInfo& entry, int32_t deselectAll)
{
    std::u16string text = entry.title;
    if (text.empty()) {
        const size_t slash = entry.path.find_last_of(u'/');
        text = slash == std::u16string::npos ? entry.path : entry.path.substr(slash + 1);
    }
    if (text.empty()) {
        text = u"unknown track";
    }
    reports_.ToView([&](ITkCallback& view) { view.OnTrackText(text, deselectAll); });
}

MusicTrackInfo CThrAudioPlay::Entry(int32_t index) const
{
    MusicTrackInfo entry;
    context_.playlist->Store().GetEntry(index, &entry);
    return entry;
}

PlayOrderState CThrAudioPlay::OrderState() const
{
    const CPlaylistCtrlImpl& store = context_.playlist->Store();
    const auto lock = store.Lock();
    PlayOrderState state;
    state.repeatMode = repeatMode_;
    state.shuffle = store.IsShuffle();
    state.position = store.GetPosition();
    state.count = store.GetEntryCount();
    state.allPlayed = store.AllPlayed();
    return state;
}

bool CThrAudioPlay::IsCdMode() const
{
    return Entry(currentIndex_).sourceType == kSourceCdda;
}

void CThrAudioPlay::Run(MessageQueue& queue)
{
    queue_ = &queue;
    playState_ = kPlayStopped;
    while (PumpMessage()) {
    }
    slots_.SignalStop(0);
    slots_.SignalStop(1);
    slots_.StopLoader(0);
    slots_.StopLoader(1);
    renderer_->StopOutput(OutputStop::Close);
}

bool CThrAudioPlay::DrainQueue()
{
    // What the output did comes first: a command is taken with the track the card plays by now.
    const CWaveDataPlay::TrackEnds ends = renderer_->TakeTrackEnds();
    for (uint32_t end = 0; end < ends.switches; ++end) {
        filter_.Append({WM_PLAYER_TRACK_END, 0, 1});
    }
    if (ends.streamEndKind) {
        filter_.Append({WM_PLAYER_TRACK_END, *ends.streamEndKind, 1});
    }
    ThreadMessage message;
    while (queue_->Peek(message, true)) {
        if (message.message == WM_QUIT) {
            // Put back for the pump, which ends the thread without running what waits here.
            quitSeen_ = true;
            queue_->PostQuit();
            return false;
        }
        filter_.Append(message);
    }
    return true;
}

bool CThrAudioPlay::PumpMessage()
{
    if (quitSeen_ || !DrainQueue()) {
        return false;
    }
    if (filter_.Empty()) {
        // The one place the thread idles: until the next message or track end. A burst that
        // arrives with it is collapsed with it.
        queue_->Wait();
        if (!DrainQueue()) {
            return false;
        }
    }
    filter_.Collapse();
    if (!filter_.Empty()) {
        Dispatch(filter_.PopFront());
    }
    return !quitSeen_;
}

void CThrAudioPlay::Dispatch(const ThreadMessage& message)
{
    switch (message.message) {
    case WM_PLAYER_PLAY:
        OnPlay(static_cast<int32_t>(message.wParam), (message.lParam & kPlayDeselectAll) != 0 ? 1 : 0,
            (message.lParam & kPlayForceRestart) != 0, 0);
        break;
    case WM_PLAYER_SEEK:
        OnSeek(static_cast<uint32_t>(message.wParam));
        break;
    case WM_PLAYER_REPORT_TIME:
        OnReportTime();
        break;
    case WM_PLAYER_STOP:
        OnStop(message.wParam);
        break;
    case WM_PLAYER_PAUSE:
        OnPause();
        break;
    case WM_PLAYER_PREVIOUS:
        OnStep(false, static_cast<int32_t>(message.wParam));
        break;
    case WM_PLAYER_NEXT:
        OnStep(true, static_cast<int32_t>(message.wParam));
        break;
    case WM_PLAYER_TRACK_END:
        OnTrackEnd(static_cast<uint32_t>(message.wParam), message.lParam);
        if (message.wParam == 0 && message.lParam != 0) {
            renderer_->Answered();
        }
        break;
    case WM_PLAYER_OUTPUT_CHANGED:
        OnOutputChanged();
        break;
    case WM_PLAYER_SHUFFLE:
        OnShuffle(message.wParam != 0);
        break;
    case WM_PLAYER_REPEAT:
        OnRepeat(static_cast<int32_t>(message.wParam));
        break;
    case WM_PLAYER_PLAYLIST_CHANGED:
        OnPlaylistChanged();
        break;
    case WM_PLAYER_SLOT_FED:
        OnSlotFed();
        break;
    default:
        break;
    }
}

void CThrAudioPlay::StopOutput(OutputStop stop)
{
    renderer_->StopOutput(stop);
    // A short track is handed over whole right after its start, so its end can be waiting here
    // already; taken for the next stream's end it would cut that stream before it sounded.
    if (DrainQueue()) {
        filter_.RemoveAll(WM_PLAYER_TRACK_END);
        filter_.RemoveAll(WM_PLAYER_SLOT_FED);
    }
}

void CThrAudioPlay::FullStop(OutputStop stop)
{
    slots_.SignalStop(0);
    slots_.SignalStop(1);
    StopOutput(stop);
    if (renderer_->TakeDeviceLost()) {
        ReportError(DeviceNotAvailableMessage(context_.settings->Get().deviceName + u" stopped playing"));
    }
    slots_.StopLoader(0);
    slots_.StopLoader(1);
    slots_.SetCurrentSlot(0);
    slots_.SetLoadingSlot(0);
    ForgetPrepared();
}

void CThrAudioPlay::StopAsRequested(uintptr_t wParam)
{
    playState_ = kPlayStopped;
    FullStop(OutputStop::Close);
    context_.playlist->Store().ClearPlayed();
    RaiseEvent(kPlayerEventStopped, static_cast<int32_t>(wParam));
}

void CThrAudioPlay::OnStop(uintptr_t wParam)
{
    StopAsRequested(wParam);
}

bool CThrAudioPlay::WaitForFirstData()
{
    while (!slots_.FirstDataReady()) {
        // The loader posts when the data is there.
        queue_->WaitUntil(std::chrono::steady_clock::now() + kLostWakeBound);
        if (!DrainQueue()) {
            return false;
        }
        filter_.RemoveAll(WM_PLAYER_FIRST_DATA);
        // A pause would toggle a track that has not started: it is lost.
        filter_.RemoveAll(WM_PLAYER_PAUSE);
        if (const auto request = filter_.Take(kCuttingRequests)) {
            Dispatch(*request);
            return false;
        }
    }
    return true;
}

bool CThrAudioPlay::WaitForPlayedOut()
{
    using Clock = std::chrono::steady_clock;
    auto deadline = Clock::now() + kPlayOutLimit;
    for (;;) {
        const auto now = Clock::now();
        auto wake = now + kLostWakeBound;
        if (playState_ != kPlayPaused) {
            const auto rest = renderer_->PlayOutRest();
            if (!rest || now >= deadline) {
                return true;
            }
            wake = std::min(now + *rest, deadline);
        }
        queue_->WaitUntil(wake);
        if (!DrainQueue()) {
            return false;
        }
        if (const auto request = filter_.Take(kCuttingRequests)) {
            Dispatch(*request);
            return false;
        }
        // The tail waits in the paused device and plays on when the listener resumes.
        if (filter_.Take({WM_PLAYER_PAUSE})) {
            OnPause();
            deadline = Clock::now() + kPlayOutLimit;
        }
    }
}

void CThrAudioPlay::OnSlotFed()
{
    PrepareBehind();
    renderer_->Answered();
}

int32_t CThrAudioPlay::StartRenderer(const MusicTrackInfo& entry, const WAVEFORMATEX& format, bool paused)
{
    const int32_t started = renderer_->StartOutput(entry, format.wBitsPerSample, paused, format.nSamplesPerSec);
    if (started != CWaveDataPlay::kOutputStarting || !WaitForPrimed()) {
        return started;
    }
    return renderer_->StartPlaying();
}

bool CThrAudioPlay::WaitForPrimed()
{
    // A run of short tracks is fed faster than this thread could prepare them after the start,
    // and the device's first fill takes more than the first of them: they are prepared here, so
    // that the fill finds them queued. A request that cuts ends the wait and is carried out on a
    // running output.
    const auto deadline = renderer_->PrimeDeadline();
    for (;;) {
        while (filter_.Take({WM_PLAYER_SLOT_FED})) {
            OnSlotFed();
        }
        filter_.RemoveAll(WM_PLAYER_PRIMED);
        if (renderer_->IsPrimed() || std::chrono::steady_clock::now() >= deadline ||
            filter_.Contains(kCuttingRequests)) {
            return true;
        }
        queue_->WaitUntil(deadline);
        if (!DrainQueue()) {
            return false;
        }
    }
}

void CThrAudioPlay::HandSlotFormat(int slotValue)
{
    const auto analyzer = slots_.Analyzer(slotValue);
    if (!analyzer) {
        return;
    }
    const WAVEFORMATEX format = analyzer->Format();
    renderer_->SetSlotFormat(format.nChannels, format.nBlockAlign != 0 ? format.nBlockAlign : 1,
        analyzer->CanPrepareAhead(), slotValue, format.nSamplesPerSec, analyzer->IsDsd());
}

void CThrAudioPlay::OnPlay(int32_t entryIndex, int32_t deselectAll, bool force, int direction)
{
    if (slots_.IsStreaming()) {
        slots_.SetSlotState(0, kSlotIdle);
        slots_.SetSlotState(1, kSlotIdle);
    }
    reports_.ToView([](ITkCallback& view) { view.OnPrepare(); });
    if (!force && playState_ == kPlayPaused && currentIndex_ == entryIndex) {
        playState_ = renderer_->PauseToggle();
        RaiseEvent(kPlayerEventResumed, 1);
        return;
    }
    // A track at the same rate and format plays on the device as it is configured.
    FullStop(OutputStop::Restart);
    currentIndex_ = entryIndex;
    CPlaylistCtrlImpl& store = context_.playlist->Store();
    store.FindPosition(entryIndex);
    const uint32_t skipMessage = direction != 0 ? WM_PLAYER_PREVIOUS : WM_PLAYER_NEXT;
    if (entryIndex < 0 || entryIndex >= store.GetEntryCount()) {
        return;
    }
    const MusicTrackInfo entry = Entry(entryIndex);
    if (entry.played) {
        if (!store.AllPlayed() && repeatMode_ != 1) {
            SendTrackText(entry, deselectAll);
            Post(skipMessage, static_cast<uintptr_t>(deselectAll), 0);
        } else {
            StopAsRequested(0);
        }
        return;
    }
    const int current = slots_.CurrentSlot();
    const bool ramMode = !slots_.IsStreaming();
    // Only a track that was loaded whole is reused; a load cut short by a stop is done again.
    const bool reused = ramMode && lastLoaded_ && SameEntryButPlayed(*lastLoaded_, entry) &&
        slots_.Analyzer(current) != nullptr && slots_.LoadedWhole(current);
    if (reused) {
        slotEntry_[current] = entryIndex;
        slots_.SetSlotState(current, kSlotComplete);
        slots_.Decoded(current)->Seek(0);
    } else {
        slots_.ResetContainer(current);
    }
    // The test opens a device of its own: one this player holds already is there.
    if (ramMode && !renderer_->IsOpened() && context_.testDevice && !context_.testDevice()) {
        ReportError(DeviceNotAvailableMessage(context_.settings->Get().deviceName));
        Post(WM_PLAYER_STOP, 0, 0);
        return;
    }
    if (!reused && !OpenForSlot(entryIndex, true)) {
        store.MarkPlayed(entryIndex);
        lastLoaded_.reset();
        RaiseEvent(kPlayerEventStopped, 0);
        if (store.GetPosition() + 1 == store.GetEntryCount()) {
            StopAsRequested(0);
        } else {
            Post(skipMessage, static_cast<uintptr_t>(deselectAll), 0);
        }
        return;
    }
    const auto analyzer = slots_.Analyzer(current);
    const bool prepareAhead = analyzer && analyzer->CanPrepareAhead();
    if (!reused && !slots_.StartLoader()) {
        return;
    }
    playState_ = kPlayPlaying;
    RaiseStarted(entry, entryIndex, deselectAll);
    const int32_t before = store.GetElapsedBefore();
    reports_.ToView([before](ITkCallback& view) { view.OnTime(0, before); });
    HandSlotFormat(current);
    lastLoaded_ = entry;
    if (!WaitForFirstData()) {
        return;
    }
    // The next track is prepared before the output starts: a short track may end on the device
    // before this thread would otherwise come to it.
    if (!IsCdMode() && prepareAhead && slots_.IsStreaming() && store.GetEntryCount() >= 2) {
        PrepareNext(PrepareVariant::AfterPlay);
    }
    if (StartRenderer(entry, analyzer->Format(), false) == -1) {
        store.MarkPlayed(entryIndex);
        lastLoaded_.reset();
        SendTrackText(entry, deselectAll);
    }
}

void CThrAudioPlay::OnSeek(uint32_t seconds)
{
    if (!DrainQueue()) {
        return;
    }
    if (const auto newest = filter_.TakeAll(WM_PLAYER_SEEK)) {
        seconds = static_cast<uint32_t>(newest->wParam);
    }
    if (playState_ == kPlayStopped) {
        return;
    }
    const int current = slots_.CurrentSlot();
    if (slotEntry_[current] != currentIndex_) {
        // The slot's source is the track loading behind this one: the seek needs its own back.
        slots_.StopLoader(current);
        slots_.SetLoadingSlot(current);
        if (!OpenForSlot(currentIndex_, true)) {
            StopAsRequested(0);
            return;
        }
    }
    ForgetPrepared();
    const auto analyzer = slots_.Analyzer(current);
    if (!analyzer) {
        return;
    }
    // A track still being expanded into memory would be cut at what is loaded: the seek waits
    // for the load to finish.
    if (!slots_.IsStreaming() && slots_.SlotState(current) == kSlotLoading && !WaitForFirstData()) {
        return;
    }
    const MusicTrackInfo entry = Entry(currentIndex_);
    const WAVEFORMATEX format = analyzer->Format();
    for (;;) {
        StopOutput(OutputStop::Seek);
        slots_.SignalStop(0);
        slots_.SignalStop(1);
        slots_.StopLoader(0);
        slots_.StopLoader(1);
        slots_.Decoded(current)->Seek(uint64_t{seconds} * format.nSamplesPerSec);
        analyzer->SetRange(entry.startFrame, entry.endFrame, seconds * kFramesPerSecond);
        renderer_->SetPosition(seconds);
        slots_.SetLoadingSlot(current);
        if (slots_.IsStreaming()) {
            slots_.StartLoader();
        } else {
            slots_.SetSlotState(current, kSlotComplete);
        }
        HandSlotFormat(current);
        if (!DrainQueue()) {
            return;
        }
        const auto again = filter_.TakeAll(WM_PLAYER_SEEK);
        if (!again) {
            break;
        }
        seconds = static_cast<uint32_t>(again->wParam);
    }
    if (!WaitForFirstData()) {
        return;
    }
    PrepareNext(PrepareVariant::AfterSeekOrEdit);
    const bool paused = playState_ == kPlayPaused;
    StartRenderer(entry, format, paused);
    if (paused) {
        renderer_->PauseToggle();
    }
    reports_.ToView([](ITkCallback& view) { view.OnStatus(kStatusSeeked, 0, nullptr); });
}

void CThrAudioPlay::OnPause()
{
    if (playState_ == kPlayStopped) {
        return;
    }
    const int32_t result = renderer_->PauseToggle();
    playState_ = result;
    if (result == kPlayPaused) {
        RaiseEvent(kPlayerEventPaused, 0);
    } else {
        RaiseEvent(kPlayerEventResumed, 1);
    }
}

void CThrAudioPlay::OnStep(bool next, int32_t deselectAll)
{
    playState_ = kPlayPlaying;
    CPlaylistCtrlImpl& store = context_.playlist->Store();
    const PlayOrderStep step =
        DecidePlayOrderStep(next ? PlayOrderTrigger::Next : PlayOrderTrigger::Previous, OrderState());
    if (step.action == PlayOrderAction::Stop) {
        StopAsRequested(0);
        return;
    }
    store.SetPosition(step.position);
    OnPlay(store.GetCurrentEntry(), deselectAll, false, next ? 0 : 1);
}

void CThrAudioPlay::OnReportTime()
{
    if (!renderer_->IsPlaying() || renderer_->SampleRate() == 0.0) {
        return;
    }
    SendTime(static_cast<uint32_t>(static_cast<double>(renderer_->PlayedSamples()) / renderer_->SampleRate()));
}

void CThrAudioPlay::OnShuffle(bool on)
{
    {
        const auto lock = context_.playlist->Store().Lock();
        context_.playlist->Store().SetShuffle(on, -1);
    }
    // The order after the current track changed: what was prepared for it no longer follows.
    OnPlaylistChanged();
}

void CThrAudioPlay::OnRepeat(int32_t mode)
{
    const bool titleInvolved = repeatMode_ == kRepeatTitle || mode == kRepeatTitle;
    repeatMode_ = mode;
    if (titleInvolved) {
        OnPlaylistChanged();
    }
}

void CThrAudioPlay::OnOutputChanged()
{
    // Closing the device under a running stream would pull the buffers from under the callback:
    // playback stops first.
    if (playState_ != kPlayStopped) {
        StopAsRequested(0);
    }
    // The next stream opens the new device, configured for it.
    renderer_->CloseOutput();
    slots_.ResetMode();
    context_.playlist->Store().ClearPlayed();
    lastLoaded_.reset();
}

} // namespace sonavel
