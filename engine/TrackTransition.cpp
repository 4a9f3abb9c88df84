// Moving from one track to the next: the seamless test, the preparation of the next entry in
// the other slot, and the handlers of track ends and playlist, repeat and output changes.
#include "engine/TrackTransition.h"

#include "playlist/PlayOrder.h"
#include "playlist/PlaylistCtrl.h"
#include "engine/ThrAudioPlay.h"
#include "engine/WaveDataPlay.h"

#include <algorithm>

namespace sonavel {

namespace {

std::u16string Upper(std::u16string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; });
    return text;
}

} // namespace

bool IsDffDsfPair(const MusicTrackInfo& current, const MusicTrackInfo& next)
{
    const std::u16string a = Upper(current.formatName);
    const std::u16string b = Upper(next.formatName);
    return (a == u"DFF" && b == u"DSF") || (a == u"DSF" && b == u"DFF");
}

bool IsSeamlessPair(const MusicTrackInfo& current, const MusicTrackInfo& next)
{
    if (IsDffDsfPair(current, next)) {
        return false;
    }
    if (current.isDsd != next.isDsd) {
        return false;
    }
    return current.format.nSamplesPerSec == next.format.nSamplesPerSec;
}

bool CThrAudioPlay::JoinsSeamlessly(const MusicTrackInfo& current, const MusicTrackInfo& next) const
{
    return IsSeamlessPair(current, next) &&
        renderer_->SameStreamChannels(current.format.nChannels, next.format.nChannels);
}

void CThrAudioPlay::PrepareNext(PrepareVariant variant)
{
    CPlaylistCtrlImpl& store = context_.playlist->Store();
    const int32_t count = store.GetEntryCount();
    const int32_t nextPosition = store.GetNextPosition();
    const int32_t nextIndex = store.GetNextEntry();
    const MusicTrackInfo current = Entry(currentIndex_);
    const MusicTrackInfo next = Entry(nextIndex);
    // Also after a seamless end: a track prepared across the end of the order in the default
    // mode, or the same title again, would start playing before the stop or restart arrives.
    if (!MayPrepareNext(repeatMode_, store.GetPosition(), count)) {
        return;
    }
    if (variant != PrepareVariant::AfterSeamlessEnd) {
        const auto analyzer = slots_.Analyzer(slots_.CurrentSlot());
        // A shuffled track starts the output anew: the track before it plays out alone first.
        const bool allowed = !IsCdMode() && analyzer && analyzer->CanPrepareAhead() && slots_.IsStreaming() &&
            count >= 2 && repeatMode_ != kRepeatTitle && !store.IsShuffle() && nextPosition < count &&
            (nextPosition != 0 || repeatMode_ != kRepeatDefault);
        if (!allowed) {
            return;
        }
        if (variant == PrepareVariant::AfterPlay &&
            next.format.nSamplesPerSec != current.format.nSamplesPerSec) {
            return;
        }
    }
    if (next.played || IsDffDsfPair(current, next)) {
        return;
    }
    const int slot = slots_.LoadingSlot();
    if (!OpenForSlot(nextIndex, false)) {
        if (variant != PrepareVariant::AfterPlay) {
            store.MarkPlayed(nextIndex);
        }
        return;
    }
    const auto analyzer = slots_.Analyzer(slot);
    const bool prepareAhead = analyzer && analyzer->CanPrepareAhead();
    if (prepareAhead || variant == PrepareVariant::AfterSeamlessEnd) {
        slots_.StartLoader();
        prepared_.assign(1, nextIndex);
    }
    HandSlotFormat(slot);
}

bool CThrAudioPlay::OpenForSlot(int32_t entryIndex, bool reportErrors)
{
    // Whatever the outcome, the slot no longer holds the source it had.
    slotEntry_[slots_.LoadingSlot()] = entryIndex;
    return slots_.OpenInSlot(entryIndex, reportErrors);
}

void CThrAudioPlay::PrepareBehind()
{
    // The tracks after the current one alternate between the slots, each loaded behind the one
    // before it in its slot once the feeder has taken that one whole (streaming mode sets the
    // slot idle then): as many as the queues hold, in a plain order of tracks that join.
    if (playState_ == kPlayStopped || prepared_.empty() || !slots_.IsStreaming() || IsCdMode() ||
        repeatMode_ == kRepeatTitle) {
        return;
    }
    const int slot = (slots_.CurrentSlot() + static_cast<int>(prepared_.size()) + 1) & 1;
    if (slots_.SlotState(slot) != kSlotIdle || slots_.LoadingSlot() != slot) {
        return;
    }
    const auto lastSource = slots_.Analyzer(1 - slot);
    if (!lastSource || !lastSource->CanPrepareAhead()) {
        return;
    }
    CPlaylistCtrlImpl& store = context_.playlist->Store();
    if (store.IsShuffle() || store.GetPosition() < 0) {
        return;
    }
    const std::vector<int32_t> order = store.GetOrder();
    const size_t position = static_cast<size_t>(store.GetPosition()) + prepared_.size() + 1;
    if (position >= order.size()) {
        return;
    }
    const int32_t entryIndex = order[position];
    const MusicTrackInfo after = Entry(entryIndex);
    if (after.played || !JoinsSeamlessly(Entry(prepared_.back()), after)) {
        return;
    }
    // A failure here is left to the ordinary preparation, which marks the entry.
    if (!OpenForSlot(entryIndex, false)) {
        return;
    }
    const auto source = slots_.Analyzer(slot);
    if (!source || !source->CanPrepareAhead()) {
        return;
    }
    slots_.StartLoader(true);
    prepared_.push_back(entryIndex);
    HandSlotFormat(slot);
}

void CThrAudioPlay::ForgetPrepared()
{
    prepared_.clear();
}

void CThrAudioPlay::ContinueSeamlessly(int32_t entryIndex)
{
    slots_.SetCurrentSlot(1 - slots_.CurrentSlot());
    currentIndex_ = entryIndex;
    RaiseStarted(Entry(entryIndex), entryIndex, 0);
    if (!prepared_.empty()) {
        prepared_.pop_front();
    }
    if (prepared_.empty()) {
        PrepareNext(PrepareVariant::AfterSeamlessEnd);
    }
    PrepareBehind();
}

void CThrAudioPlay::OnTrackEnd(uint32_t endKind, intptr_t fromOutput)
{
    if (playState_ == kPlayStopped) {
        return;
    }
    if (endKind == 1 && fromOutput != 0 && !WaitForPlayedOut()) {
        // Nothing follows in this stream: whatever comes next stops it, after its last sample,
        // unless the listener asked for a cut meanwhile.
        return;
    }
    playState_ = kPlayPlaying;
    CPlaylistCtrlImpl& store = context_.playlist->Store();
    const PlayOrderState state = OrderState();
    const PlayOrderStep step = DecidePlayOrderStep(PlayOrderTrigger::TrackEnd, state);
    if (step.reshuffle) {
        context_.playlist->SetShuffleFree(true);
    }
    if (step.action == PlayOrderAction::Stop) {
        StopAsRequested(0);
        store.SetPosition(std::max(step.position, 0));
        return;
    }
    const MusicTrackInfo current = Entry(currentIndex_);
    store.SetPosition(step.position);
    const int32_t nextIndex = store.GetCurrentEntry();
    if (step.action == PlayOrderAction::PlayFromStart) {
        OnPlay(nextIndex, 0, false, 0);
        return;
    }
    const bool seamless = fromOutput == 0 || JoinsSeamlessly(current, Entry(nextIndex));
    if (seamless && endKind == 0 && !state.shuffle) {
        if (IsCdMode()) {
            return;
        }
        if (slots_.IsStreaming()) {
            ContinueSeamlessly(nextIndex);
            return;
        }
    }
    OnPlay(nextIndex, 0, false, 0);
}

void CThrAudioPlay::OnPlaylistChanged()
{
    if (playState_ == kPlayStopped) {
        return;
    }
    const int current = slots_.CurrentSlot();
    const int other = 1 - current;
    // The old preparations no longer count: the renderer must not switch to them. The second one
    // and every other after it went behind the current track in its slot.
    if (prepared_.size() >= 2) {
        slots_.StopLoader(current);
        slots_.ClearContainer(current);
        renderer_->RequestFlush(current, true);
        renderer_->SetSlotFormat(0, 1, false, current, 0.0, false);
    }
    slots_.StopLoader(other);
    slots_.ClearContainer(other);
    renderer_->RequestFlush(other);
    renderer_->SetSlotFormat(0, 1, false, other, 0.0, false);
    prepared_.clear();
    slots_.SetLoadingSlot(other);
    PrepareNext(PrepareVariant::AfterSeekOrEdit);
    PrepareBehind();
}

} // namespace sonavel
