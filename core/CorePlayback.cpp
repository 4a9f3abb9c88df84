/*
 * Implements playback commands and playlist-row rendering. Play, play row, stop and output-setting
 * changes never drive the engine directly: they check core state and post a WM_PLAYER_* message to
 * the playback thread through CorePost. The row helpers keep the list control's image column and
 * its artist, title and duration columns in step with MusicTrackInfo entries. The detail and
 * total-duration queries read entries back from the playlist store. Most calls refuse or do
 * nothing until core.ready is set.
 */
#include "core/PlayerCore.h"

#include "config/AppConfigData.h"
#include "text/TextEncoding.h"
#include "text/TextFormat.h"
#include "core/CoreInternals.h"
#include "playlist/EntryDuration.h"
#include "playlist/PlaylistCtrl.h"
#include "playlist/PlaylistListCtrl.h"
#include "engine/PlayerMessages.h"
#include "engine/ThrAudioPlay.h"

namespace sonavel {

namespace {

// This is the longest text put in a row column; longer artist or title text is cut to this many
// UTF-16 units.
constexpr size_t kRowTextLimit = 260;

std::u16string RowText(std::u16string_view text)
{
    std::u16string shown = NormalizeForDisplay(text);
    if (shown.size() > kRowTextLimit) {
        // The cut is applied after normalising, so the limit counts the shown text, not the stored
        // one.
        shown.resize(kRowTextLimit);
    }
    return shown;
}

std::u16string DurationText(const MusicTrackInfo& entry)
{
    // Zero frames marks an unknown length, which is shown as "?" instead of a time.
    if (entry.lengthFrames == 0) {
        return u"?";
    }
    // For example, 3725 seconds gives hours 1, minutes 2 and seconds 5, shown as 1:02:05.
    const int32_t seconds = RoundSeconds(EntryDurationSeconds(entry));
    const int32_t hours = seconds / 3600;
    const int32_t minutes = seconds % 3600 / 60;
    if (hours != 0) {
        return FormatText(u"%d:%02d:%02d", {int64_t{hours}, int64_t{minutes}, int64_t{seconds % 60}});
    }
    // Under an hour the minutes are not zero-padded, so 65 seconds shows as 1:05.
    return FormatText(u"%d:%02d", {int64_t{minutes}, int64_t{seconds % 60}});
}

} // namespace

int32_t CorePlay(bool selectedRow)
{
    PlayerCore& core = Core();
    if (!core.ready) {
        return kCoreRefused;
    }
    // Playing needs both a configured device name and at least one playlist entry.
    const bool noDevice = core.config == nullptr || core.config->device.value.empty();
    // The playlist is dereferenced without a check because ready is set only after CoreInitialize
    // has created it, and shutdown clears ready.
    if (noDevice || core.playlist->GetEntryCount() == 0) {
        return kCoreRefused;
    }
    if (!selectedRow) {
        // The current entry is posted without kPlayForceRestart, unlike the selected-row path
        // below.
        CorePost(WM_PLAYER_PLAY, static_cast<uintptr_t>(core.playlist->GetCurrentEntry()), kPlayDeselectAll);
        return kCoreOk;
    }
    IPlaylistListCtrl* list = core.listCtrl;
    const std::vector<int32_t> selected = list != nullptr ? list->GetSelectedRows() : std::vector<int32_t>{};
    // An empty selection is not an error: the call succeeds and nothing is posted.
    if (selected.empty()) {
        return kCoreOk;
    }
    // Only the first returned row is played when several rows are selected.
    CorePost(WM_PLAYER_PLAY, static_cast<uintptr_t>(selected.front()), kPlayDeselectAll | kPlayForceRestart);
    return kCoreOk;
}

void CorePlayRow(int32_t row)
{
    PlayerCore& core = Core();
    IPlaylistListCtrl* list = core.listCtrl;
    if (!core.ready || list == nullptr) {
        return;
    }
    // The row the core last marked and the playlist's current row can differ, so both are cleared.
    if (const int32_t shown = core.currentEntry; shown >= 0) {
        list->SetItemImage(shown, kRowImageNone);
        list->RedrawItems(shown, shown);
    }
    core.currentEntry = -1;
    const int32_t current = core.playlist->GetCurrentEntry();
    list->SetItemImage(current, kRowImageNone);
    list->RedrawItems(current, current);
    // The playing image is set before the message is posted, so the row is marked before the
    // engine reports anything.
    list->SetItemImage(row, kRowImagePlaying);
    list->RedrawItems(row, row);
    CorePost(WM_PLAYER_PLAY, static_cast<uintptr_t>(row), kPlayDeselectAll | kPlayForceRestart);
    // currentEntry is set to the requested row right away, before any event arrives from the
    // engine.
    core.currentEntry = row;
}

int32_t CoreStopPlayback()
{
    if (!Core().ready) {
        return kCoreNotReady;
    }
    // The stop is asynchronous: playState changes only when the engine reports
    // kPlayerEventStopped.
    CorePost(WM_PLAYER_STOP, 1, 0);
    return kCoreOk;
}

void CoreClearRowImages()
{
    IPlaylistListCtrl* list = Core().listCtrl;
    if (list == nullptr) {
        return;
    }
    int32_t lastMarked = -1;
    const int32_t count = list->GetItemCount();
    // Every row is reset, but only the last row that carried an image is redrawn.
    for (int32_t row = 0; row < count; ++row) {
        if (list->GetItemImage(row) != kRowImageNone) {
            lastMarked = row;
        }
        list->SetItemImage(row, kRowImageNone);
    }
    if (lastMarked >= 0) {
        list->RedrawItems(lastMarked, lastMarked);
    }
}

void CoreInsertRow(const MusicTrackInfo& entry, int32_t row)
{
    IPlaylistListCtrl* list = Core().listCtrl;
    if (list == nullptr) {
        return;
    }
    // InsertItem returns the index actually used, and the column texts target that index. A
    // negative result means the insert failed, and the texts are skipped.
    const int32_t inserted = list->InsertItem(row, u"", kRowImageNone);
    if (inserted < 0) {
        return;
    }
    list->SetItemText(inserted, 1, RowText(entry.artist));
    // The title column falls back to displayName when the entry has no title.
    list->SetItemText(inserted, 2, RowText(entry.title.empty() ? entry.displayName : entry.title));
    list->SetItemText(inserted, 3, DurationText(entry));
}

void CoreApplyOutputSettings()
{
    PlayerCore& core = Core();
    if (!core.ready) {
        return;
    }
    // The settings are rebuilt from the configuration into the store shared with the playback
    // thread, and the thread is then told to apply them.
    core.outputSettings->Set(CoreConfiguredOutputSettings());
    CorePost(WM_PLAYER_OUTPUT_CHANGED, 0, 0);
}

int32_t CoreGetTrackDetails(bool selectedRow, TrackDetails* out)
{
    PlayerCore& core = Core();
    if (out == nullptr) {
        return kCoreNullArgument;
    }
    if (!core.ready) {
        return kCoreRefused;
    }
    int32_t index = core.playlist->GetCurrentEntry();
    if (selectedRow) {
        IPlaylistListCtrl* list = core.listCtrl;
        const std::vector<int32_t> selected = list != nullptr ? list->GetSelectedRows() : std::vector<int32_t>{};
        // Exactly one selected row is required; zero rows or several rows are refused.
        if (selected.size() != 1) {
            return kCoreRefused;
        }
        index = selected.front();
    }
    MusicTrackInfo entry;
    // Any non-zero result from GetEntry counts as failure and leaves *out untouched, for example
    // for a current entry of -1.
    if (core.playlistStore->GetEntry(index, &entry) != 0) {
        return kCoreRefused;
    }
    out->displayName = entry.displayName;
    out->title = entry.title;
    out->artist = entry.artist;
    out->formatName = entry.formatName;
    out->sampleRate = entry.format.nSamplesPerSec;
    out->bitsPerSample = entry.format.wBitsPerSample;
    out->durationSeconds = RoundSeconds(EntryDurationSeconds(entry));
    return kCoreOk;
}

int32_t CoreGetTotalDuration(int32_t* seconds)
{
    if (seconds == nullptr) {
        return kCoreNullArgument;
    }
    // Unrounded seconds are summed and rounded once at the end. For example, three 10.4-second
    // entries give 31, not 3 × 10 = 30.
    double total = 0;
    // Without a store the total is 0 and the call still succeeds.
    if (const auto& store = Core().playlistStore) {
        // The lock spans both the count and every read.
        const auto lock = store->Lock();
        const int32_t count = store->GetEntryCount();
        MusicTrackInfo entry;
        for (int32_t i = 0; i < count; ++i) {
            // Unreadable entries are skipped and do not fail the total.
            if (store->GetEntry(i, &entry) == 0) {
                total += EntryDurationSeconds(entry);
            }
        }
    }
    *seconds = RoundSeconds(total);
    return kCoreOk;
}

} // namespace sonavel
