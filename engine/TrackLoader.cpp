// The loader thread of a track slot: reads the slot's source block by block into its container,
// in RAM mode with the memory checks before and during the load.
#include "engine/TrackSlots.h"

#include "text/ErrorText.h"
#include "engine/PlayerEvent.h"
#include "playlist/PlaylistCtrl.h"
#include "engine/PlaybackAlerts.h"
#include "engine/PlayerMessages.h"
#include "engine/RamModeLimits.h"
#include "text/MusicResult.h"

#include <algorithm>

namespace sonavel {

namespace {

constexpr uint32_t kStreamingSeconds = 8;
// A loader sleeps until the feeder has made room or the other loader has let the decoder go; both
// wake it, as does a stop. The bound only guards against a wake that never comes.
constexpr uint32_t kWakeBoundMs = 1000;

bool MemoryAllows(uint64_t total, bool beforeLoad)
{
    const auto status = QueryMemoryStatus();
    if (!status) {
        return true;
    }
    return beforeLoad ? RamModeTrackFits(total, *status) : RamModeHeadroomLeft(*status);
}

} // namespace

void CTrackSlots::RaiseLoading(int32_t percent)
{
    if (peers_.events != nullptr) {
        peers_.events->OnPlayerEvent(kPlayerEventLoading, nullptr, percent);
    }
}

void CTrackSlots::SignalFirstData()
{
    if (firstDataReady_.IsSet()) {
        return;
    }
    firstDataReady_.Set();
    if (peers_.playback != nullptr) {
        peers_.playback->PostToPlayer(WM_PLAYER_FIRST_DATA, 0, 0);
    }
}

void CTrackSlots::LoaderRun(int slot)
{
    const auto analyzer = Analyzer(slot);
    const auto decoded = Decoded(slot);
    if (analyzer && decoded) {
        Load(slot, analyzer, decoded);
    } else {
        SetSlotState(slot, kSlotComplete);
        SignalFirstData();
    }
    // The other slot's loader may be waiting for the decoder, which this one no longer holds.
    loaderWake_[1 - slot].Set();
}

bool CTrackSlots::PushWhenRoom(
    int slot, IDecodedData& ring, const uint8_t* data, uint64_t frames, uint32_t blockAlign)
{
    RoomWake& wake = loaderWake_[slot];
    // The loader waits until the ring is at most half full and then fills it in one go, so that
    // it wakes every few seconds, not for every block the feeder takes. A block larger than half
    // the ring goes in as several pieces.
    const uint64_t capacity = ring.CapacityFrames();
    if (capacity == 0) {
        return false;
    }
    const uint64_t most = std::max<uint64_t>(capacity / 2, 1);
    const uint64_t level = capacity - most;
    while (frames > 0) {
        const auto piece = static_cast<uint32_t>(std::min(frames, most));
        bool wished = false;
        while (ring.Push(data, piece) == 0) {
            // A full ring is data enough for the output to start.
            SignalFirstData();
            // A ring whose storage was taken away takes nothing more.
            if (loaderStop_[slot].IsSet() || ring.CapacityFrames() == 0) {
                wake.ForgetRoom();
                return false;
            }
            if (wished) {
                wake.Wait(kWakeBoundMs);
            }
            // Wished for before the next push looks at the ring: room made from then on wakes
            // the wait.
            wake.WantRoom(slot, level);
            wished = true;
        }
        wake.ForgetRoom();
        WakeFeeder(slot);
        data += uint64_t{piece} * blockAlign;
        frames -= piece;
    }
    return true;
}

void CTrackSlots::Load(
    int slot, const std::shared_ptr<CMusicDataAnalyze>& analyzer, const std::shared_ptr<IDecodedData>& decoded)
{
    const bool ramMode = streamingMode_ == kRamMode;
    CPlaylistCtrlImpl& store = peers_.playlist->Store();
    const auto isCurrent = [&] { return slot == currentSlot_ && !loadsBehind_[slot]; };
    const int32_t entryIndex = isCurrent() ? store.GetCurrentEntry() : store.GetNextEntry();
    MusicTrackInfo entry;
    store.GetEntry(entryIndex, &entry);
    const WAVEFORMATEX format = analyzer->Format();
    const uint32_t blockAlign = format.nBlockAlign;
    const uint64_t total = slotBytes_[slot];
    // RAM mode holds the range whole: its bytes as the source reckons them, and a second more for
    // what a range's last 1/75 second rounds up to.
    const uint64_t capacity = ramMode ? total / blockAlign + format.nSamplesPerSec
                                      : uint64_t{kStreamingSeconds} * format.nSamplesPerSec;

    // One loader decodes at a time; the other slot's loader wakes this one when it is done.
    std::unique_lock decodeLock(decodeMutex_, std::defer_lock);
    while (!decodeLock.try_lock()) {
        if (loaderStop_[slot].IsSet()) {
            SetSlotState(slot, kSlotComplete);
            return;
        }
        loaderWake_[slot].Wait(kWakeBoundMs);
    }
    if (ramMode && total > 0) {
        RaiseLoading(1);
    }
    bool outOfMemory = ramMode && !MemoryAllows(total, true);
    int32_t result = kResultOk;
    // A container that cannot be sized is a track that does not fit.
    const bool storageReady = !outOfMemory && decoded->InitStorage(blockAlign, capacity) != 0;
    if (!storageReady && !outOfMemory) {
        outOfMemory = ramMode;
        result = ramMode ? kResultOk : kResultNoMemory;
    }
    uint64_t loaded = 0;
    int32_t lastPercent = 1;
    bool damageReported = false;
    while (storageReady && !outOfMemory && !loaderStop_[slot].IsSet()) {
        if (ramMode && !MemoryAllows(total, false)) {
            outOfMemory = true;
            break;
        }
        void* block = nullptr;
        uint32_t bytes = 0;
        result = analyzer->ReadNext(&block, &bytes);
        if (result == kResultDamaged) {
            // Damaged data plays as the decoder makes it; the listener learns where the damage
            // begins, once for each load of the file however often it recurs.
            if (!damageReported && peers_.playback != nullptr) {
                peers_.playback->ReportError(DamagedDataMessage(
                    analyzer->Info().path, analyzer->DamagedFrame(), format.nSamplesPerSec));
            }
            damageReported = true;
            result = kResultOk;
        }
        if (result == kResultOk && bytes == 0) {
            result = kResultEndOfRange;
        }
        if (ramMode && total > 0) {
            loaded += bytes;
            const auto percent = static_cast<int32_t>(std::min<uint64_t>(loaded * 100 / total, 100));
            if (percent != lastPercent && percent > 1) {
                lastPercent = percent;
                RaiseLoading(percent);
            }
        }
        bool stopped = false;
        if ((result == kResultOk || result == kResultEndOfRange) && bytes > 0) {
            const uint32_t frames = bytes / blockAlign;
            if (!ramMode) {
                const auto* bytesIn = static_cast<const uint8_t*>(block);
                stopped = !PushWhenRoom(slot, *decoded, bytesIn, frames, blockAlign);
            } else if (decoded->Push(block, frames) == 0) {
                // A track in memory is never taken out while it loads: what does not fit never will.
                outOfMemory = true;
            } else {
                WakeFeeder(slot);
            }
        }
        analyzer->FreeBuffer(block);
        if (stopped || outOfMemory || result != kResultOk) {
            break;
        }
    }
    if (outOfMemory) {
        decoded->Reset();
        if (peers_.playback != nullptr) {
            peers_.playback->PostToPlayer(WM_PLAYER_STOP, 0, 0);
        }
        if (peers_.alerts != nullptr) {
            peers_.alerts->ShowAlert(u"Not enough memory");
        }
    } else if (result == kResultEndsEarly) {
        // A file cut short plays what it holds, as if that were its end, loaded ahead or not; the
        // listener learns that it stops early. The source names its file: a track loaded behind
        // another in its slot is no entry the store points at.
        if (peers_.playback != nullptr) {
            peers_.playback->ReportError(ResultMessage(result, analyzer->Info().path));
        }
    } else if (result != kResultOk && result != kResultEndOfRange && result != kResultNoMedium && isCurrent()) {
        store.MarkPlayed(entryIndex);
        const std::u16string text = ResultMessage(result, entry.path);
        if (peers_.playback != nullptr && !text.empty()) {
            peers_.playback->ReportError(text);
        }
    }
    if (ramMode && total > 0) {
        RaiseLoading(100);
    }
    if (result == kResultNoMedium) {
        // The medium went away: nothing more will come, so playback ends instead of waiting.
        if (peers_.playback != nullptr) {
            peers_.playback->PostToPlayer(WM_PLAYER_STOP, 0, 0);
        }
        return;
    }
    loadedWhole_[slot] = !outOfMemory && (result == kResultEndOfRange || result == kResultEndsEarly);
    SignalFirstData();
    SetSlotState(slot, kSlotComplete);
}

} // namespace sonavel
