/*
 * Keeps two track slots, each pairing an opened source with a decoded-data container, and starts
 * one loader thread per slot. The playback thread opens an entry in the loading slot with
 * OpenInSlot, then StartLoader starts that slot's loader and hands the loading role to the other
 * slot, so the two slots alternate from track to track. Sources and containers are swapped only
 * under sourceLock_, and the accessors return shared_ptr copies, so a loader keeps its own
 * reference while ResetMode or OpenInSlot replaces them. Every stop, reset and clear also sets the
 * slot's loaderWake_, so that a loader waiting for room or for the decoder checks its state again
 * rather than sleeping out its bound.
 */
#include "engine/TrackSlots.h"

#include "text/ErrorText.h"
#include "playlist/PlaylistCtrl.h"
#include "engine/DecodedDataBuffer.h"
#include "engine/DecodedDataQueue.h"
#include "engine/WaveDataPlay.h"
#include "text/MusicResult.h"

namespace sonavel {

namespace {

// kRamMode gets the buffer kind of container; any other mode gets the queue kind.
std::shared_ptr<IDecodedData> NewContainer(int32_t streamingMode)
{
    if (streamingMode == kRamMode) {
        return std::make_shared<CDecodedDataBuffer>();
    }
    return std::make_shared<CDecodedDataQueue>();
}

} // namespace

CTrackSlots::CTrackSlots(TrackSlotPeers peers) : peers_(std::move(peers))
{
    // The mode and both containers exist before any slot is opened.
    ResetMode();
}

CTrackSlots::~CTrackSlots()
{
    // Both loader threads are joined before the members they use are destroyed.
    StopLoader(0);
    StopLoader(1);
}

void CTrackSlots::ResetMode()
{
    // A nonzero ramMode setting selects kRamMode (0); zero selects kStreamingMode (8).
    streamingMode_ = peers_.settings->Get().ramMode != 0 ? kRamMode : kStreamingMode;
    std::lock_guard guard(sourceLock_);
    decoded_[0] = NewContainer(streamingMode_);
    decoded_[1] = NewContainer(streamingMode_);
}

std::shared_ptr<IDecodedData> CTrackSlots::Decoded(int slot)
{
    std::lock_guard guard(sourceLock_);
    // slot & 1 maps any slot number onto 0 or 1.
    return decoded_[slot & 1];
}

std::shared_ptr<CMusicDataAnalyze> CTrackSlots::Analyzer(int slot)
{
    std::lock_guard guard(sourceLock_);
    return analyzers_[slot & 1];
}

void CTrackSlots::ResetContainer(int slot)
{
    if (auto decoded = Decoded(slot)) {
        decoded->Reset();
    }
    // Without this wake, a loader waiting in PushWhenRoom would notice the reset only when its
    // wait bound runs out.
    loaderWake_[slot & 1].Set();
}

void CTrackSlots::ClearContainer(int slot)
{
    if (auto decoded = Decoded(slot)) {
        decoded->Clear();
    }
    loaderWake_[slot & 1].Set();
}

void CTrackSlots::FramesTaken(int slot)
{
    RoomWake& wake = loaderWake_[slot & 1];
    // Only a loader that has called WantRoom needs the count, so the feeder pays for this check
    // alone on most takes.
    if (!wake.WantsRoom()) {
        return;
    }
    if (auto decoded = Decoded(slot)) {
        // The count of frames still stored lets the wake compare the fill against the level the
        // loader gave with WantRoom.
        wake.Taken(slot & 1, decoded->StoredFrames());
    }
}

void CTrackSlots::SetSlotState(int slot, int32_t state)
{
    slotState_[slot] = state;
    // Idle is set by the feeder itself, so only the other states need to wake it.
    if (state != kSlotIdle) {
        WakeFeeder(slot);
    }
}

void CTrackSlots::WakeFeeder(int slot)
{
    if (renderer_ != nullptr) {
        renderer_->SlotDataReady(slot);
    }
}

bool CTrackSlots::ReadSlotFormat(int slot, WAVEFORMATEX& format, bool& isDsd)
{
    std::lock_guard guard(sourceLock_);
    const auto& analyzer = analyzers_[slot & 1];
    // With no source in the slot the outputs are left unchanged.
    if (!analyzer) {
        return false;
    }
    format = analyzer->Format();
    isDsd = analyzer->IsDsd();
    return true;
}

MusicOpenParams CTrackSlots::OpenParams(const MusicTrackInfo& entry) const
{
    const OutputSettings settings = peers_.settings->Get();
    CPlaylistCtrlImpl& store = peers_.playlist->Store();
    // The store stays locked while the current and next entries are read, so both come from the
    // same order.
    const auto lock = store.Lock();
    MusicOpenParams params;
    params.path = entry.path;
    params.thresholdDb = settings.thrGapless;
    if (settings.mp3Gapless && store.GetEntryCount() > 1) {
        MusicTrackInfo current;
        MusicTrackInfo next;
        store.GetEntry(store.GetCurrentEntry(), &current);
        store.GetEntry(store.GetNextEntry(), &next);
        // The threshold is used only with the gapless setting on, more than one entry, and an MP3
        // on both sides of the join.
        params.useThreshold = current.sourceType == kSourceMp3 && next.sourceType == kSourceMp3;
    }
    return params;
}

bool CTrackSlots::OpenInSlot(int32_t index, bool reportErrors)
{
    // The slot is the loading slot at this moment; StartLoader later uses the same slot, so
    // nothing may change loadingSlot_ in between.
    const int slot = loadingSlot_;
    MusicTrackInfo entry;
    peers_.playlist->Store().GetEntry(index, &entry);
    std::shared_ptr<CMusicDataAnalyze> analyzer;
    {
        std::lock_guard guard(sourceLock_);
        // The old source is dropped whatever happens next; a source type outside the range leaves
        // the slot empty and gives kResultBadArgument.
        analyzers_[slot].reset();
        if (entry.sourceType >= kSourceCdda && entry.sourceType <= kSourcePlugin) {
            analyzers_[slot] = std::make_shared<CMusicDataAnalyze>();
        }
        analyzer = analyzers_[slot];
    }
    const int32_t result =
        analyzer ? analyzer->Open(entry, OpenParams(entry), peers_.sources) : kResultBadArgument;
    if (result == kResultOk) {
        return true;
    }
    if (reportErrors && peers_.playback != nullptr) {
        const std::u16string text = ResultMessage(result, entry.path);
        // An empty text means the result has nothing to report.
        if (!text.empty()) {
            peers_.playback->ReportError(text);
        }
    }
    return false;
}

void CTrackSlots::SignalStop(int slot)
{
    // The stop is set before the wake, so the woken loader sees it.
    loaderStop_[slot].Set();
    loaderWake_[slot].Set();
}

void CTrackSlots::StopLoader(int slot)
{
    SignalStop(slot);
    if (loaders_[slot].joinable()) {
        loaders_[slot].join();
    }
    slotState_[slot] = kSlotIdle;
}

bool CTrackSlots::StartLoader(bool behind)
{
    const int slot = loadingSlot_;
    // A loader still running in this slot is stopped and joined before its state is reused.
    if (loaders_[slot].joinable()) {
        StopLoader(slot);
    }
    const auto analyzer = Analyzer(slot);
    // Set before the thread starts, because Load reads it as the total size of the range.
    slotBytes_[slot] = analyzer ? analyzer->RangeBytes() : 0;
    // A loader behind the current track leaves the renderer's queues alone, because the current
    // track still plays from them.
    if (renderer_ != nullptr && !behind) {
        renderer_->ClearSlotQueues(slot);
    }
    loadsBehind_[slot] = behind;
    ClearContainer(slot);
    // Cleared so that SignalFirstData posts again for this load.
    firstDataReady_.Reset();
    // StopLoader has just set the stop, and the new loader must start with it cleared.
    loaderStop_[slot].Reset();
    // Loading from now on, not only once the thread runs: a seek right after must see it.
    SetSlotState(slot, kSlotLoading);
    loadedWhole_[slot] = false;
    loaders_[slot] = std::thread([this, slot] { LoaderRun(slot); });
    // The next OpenInSlot fills the other slot.
    loadingSlot_ = 1 - slot;
    return true;
}

} // namespace sonavel
