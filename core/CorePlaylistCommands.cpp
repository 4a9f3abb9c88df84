/*
 * Implements user-level playlist editing: opening or adding music files, removing and moving
 * selected rows, starting a new playlist and loading an audio CD. Each command edits both the
 * list-control rows and the playlist store, keeping their indices aligned. It then notifies the
 * playback thread with posted messages and the view through OnSourceMode. CD mode, held in cdMode
 * with previousCdMode, decides whether files may be added and whether drag reorder and file drop
 * are enabled. Commands that replace the whole playlist post a stop.
 */
#include "core/PlayerCore.h"

#include "config/AppConfigData.h"
#include "text/StringTable.h"
#include "core/CoreDialogs.h"
#include "core/CoreInternals.h"
#include "playlist/PlaylistCtrl.h"
#include "playlist/PlaylistListCtrl.h"
#include "playlist/PlaylistViewCtrl.h"
#include "engine/TkCallback.h"
#include "engine/PlayerMessages.h"
#include "sources/SourceFactory.h"

namespace sonavel {

namespace {

// These are string-table ids passed to LoadString for the dialog titles.
constexpr uint32_t kOpenTitle = 25006;
constexpr uint32_t kAddFilesTitle = 25007;
// The column texts are read back through a buffer of this many characters when rows move.
constexpr size_t kMovedTextLimit = 255;

// The music files the user picks in the Open or Add files dialog; empty when cancelled.
std::vector<std::u16string> AskMusicFiles(uint32_t title)
{
    ICoreDialogs* dialogs = Core().dialogs;
    FileDialogRequest request;
    request.kind = FileDialogKind::Open;
    request.title = LoadString(title);
    request.filter = CoreBuildOpenFilter();
    request.multipleSelection = true;
    std::vector<std::u16string> chosen;
    // A missing dialog service behaves like a cancelled dialog.
    if (dialogs == nullptr || !dialogs->AskFileNames(request, &chosen)) {
        return {};
    }
    return chosen;
}

void ClearRowsAndPlaylist()
{
    if (IPlaylistListCtrl* list = Core().listCtrl) {
        list->DeleteAllItems();
    }
    // The store is used unchecked; callers reach this only after their ready check.
    Core().playlistStore->Clear();
}

void AppendFiles(const std::vector<std::u16string>& paths)
{
    for (const std::u16string& path : paths) {
        // The count is re-read for every file so each file lands after the previous one.
        CoreAddFileAt(path, Core().playlistStore->GetEntryCount());
    }
}

void ReportSourceMode(int32_t change)
{
    if (ITkCallback* view = Core().callback) {
        view->OnSourceMode(change);
    }
}

void RemoveSelectedRows(bool byKey)
{
    PlayerCore& core = Core();
    IPlaylistListCtrl* list = core.listCtrl;
    if (!core.ready || list == nullptr) {
        return;
    }
    CPlaylistCtrlImpl& store = *core.playlistStore;
    bool removedCurrent = false;
    bool removedNext = false;
    const std::vector<int32_t> selected = list->GetSelectedRows();
    // The selection is walked backwards, so with ascending rows each deletion leaves the lower
    // indices still to be removed unchanged.
    for (auto row = selected.rbegin(); row != selected.rend(); ++row) {
        // In shuffle mode the store's next entry is checked; otherwise the removed row itself
        // stands in for it.
        const int32_t next = store.IsShuffle() ? store.GetNextEntry() : *row;
        const int32_t shown = core.currentEntry;
        list->DeleteItem(*row);
        // A result of 1 counts as removing the current entry only while the core shows a current
        // entry.
        const int32_t wasCurrent = store.Remove(*row);
        store.SetModified(true);
        if (wasCurrent == 1 && core.currentEntry != -1) {
            removedCurrent = true;
        }
        // For example, with entry 4 shown, removing row 5 sets removedNext, and a playlist-change
        // message is posted below.
        if (next == shown + 1) {
            removedNext = true;
        }
    }
    list->RepaintAll();
    if (removedCurrent) {
        // A keyboard removal leaves playState to the engine's Stopped event; other removals reset
        // it at once.
        if (!byKey) {
            core.playState = 0;
        }
        CorePost(WM_PLAYER_STOP, 1, 0);
    } else {
        if (removedNext) {
            CorePost(WM_PLAYER_PLAYLIST_CHANGED, 0, 0);
        }
        ReportSourceMode(CoreSourceModeChange());
        CorePost(WM_PLAYER_REPORT_TIME, 0, 0);
    }
    // Emptying the list in CD mode leaves CD mode.
    if (core.cdMode && list->GetItemCount() == 0) {
        CoreLeaveCdMode();
        core.playState = 0;
    }
    ReportSourceMode(kSourceModeUnchanged);
    // After a key removal with no current entry, currentEntry stays -1.
    if (!byKey || core.currentEntry != -1) {
        core.currentEntry = core.playlist->GetCurrentEntry();
    }
}

// Holds a snapshot of one row taken before a move: its original index, image, column 1–3 texts,
// and whether it held the selection mark.
struct MovedRow {
    int32_t row = 0;
    int32_t image = 0;
    std::u16string texts[3];
    bool marked = false;
};

} // namespace

void CoreOpenFiles()
{
    PlayerCore& core = Core();
    if (!core.ready) {
        return;
    }
    const std::vector<std::u16string> paths = AskMusicFiles(kOpenTitle);
    if (paths.empty()) {
        return;
    }
    // Opened files replace any CD, so CD mode is left before the list and store are cleared and
    // refilled.
    CoreLeaveCdMode();
    ClearRowsAndPlaylist();
    AppendFiles(paths);
    CorePost(WM_PLAYER_STOP, 1, 0);
    ReportSourceMode(kSourceModeToFiles);
}

int32_t CoreAddFiles()
{
    PlayerCore& core = Core();
    // Adding files to a CD playlist is refused.
    if (!core.ready || core.cdMode) {
        return kCoreRefused;
    }
    const std::vector<std::u16string> paths = AskMusicFiles(kAddFilesTitle);
    if (paths.empty()) {
        // A cancelled dialog is not an error.
        return kCoreOk;
    }
    AppendFiles(paths);
    CoreReportPlaylistEdit();
    ReportSourceMode(kSourceModeUnchanged);
    return kCoreOk;
}

void CoreRemoveSelected()
{
    RemoveSelectedRows(false);
}

void CoreRemoveSelectedByKey()
{
    RemoveSelectedRows(true);
}

int32_t CoreNewPlaylist()
{
    PlayerCore& core = Core();
    if (!core.ready) {
        // This returns kCoreOk even when the core is not ready, unlike the other commands.
        return kCoreOk;
    }
    ClearRowsAndPlaylist();
    CoreLeaveCdMode();
    if (CAppConfigData* config = core.config) {
        // The remembered playlist file is forgotten, so a later save offers no initial name.
        config->playlistFile.value.clear();
        config->Save();
    }
    CorePost(WM_PLAYER_STOP, 1, 0);
    core.playState = 0;
    ReportSourceMode(kSourceModeToFiles);
    return kCoreOk;
}

void CoreOpenCd(const std::u16string& device)
{
    PlayerCore& core = Core();
    if (!core.ready) {
        return;
    }
    ClearRowsAndPlaylist();
    // previousCdMode keeps the mode from before this call so CoreSourceModeChange can report the
    // switch.
    core.previousCdMode = core.cdMode;
    core.cdMode = true;
    if (IPlaylistViewCtrl* view = core.listViewCtrl) {
        // Drag reorder is disabled only when no entry is current, while file drop is always
        // disabled for a CD.
        if (core.currentEntry == -1) {
            view->EnableDragReorder(0);
        }
        view->EnableFileDrop(0);
    }
    auto disc = CreateSourceOfType(kSourceCdda, device, core.sources);
    MusicOpenParams params;
    params.path = device;
    disc->Open(&params);
    int tracks = 0;
    disc->GetTrackCount(&tracks);
    // An empty disc returns to file mode, and the loop below then adds nothing.
    if (tracks == 0) {
        CoreLeaveCdMode();
    }
    MusicTrackInfo entry;
    for (int i = 0; i < tracks; ++i) {
        disc->GetTrackInfo(i, &entry);
        const int32_t row = core.playlistStore->GetEntryCount();
        // The row and the store entry are inserted at the same index to keep them aligned.
        CoreInsertRow(entry, row);
        core.playlistStore->InsertAt(entry, row);
    }
    core.playlistStore->SetModified(true);
    CorePost(WM_PLAYER_STOP, 1, 0);
    ReportSourceMode(kSourceModeToCd);
}

void CoreMoveSelectedRows(int32_t target)
{
    PlayerCore& core = Core();
    IPlaylistListCtrl* list = core.listCtrl;
    if (!core.ready || list == nullptr) {
        return;
    }
    const std::vector<int32_t> selected = list->GetSelectedRows();
    // The selection-mark row is remembered so focus and the mark can be restored on its moved
    // copy.
    const int32_t mark = list->GetSelectionMark();
    std::vector<MovedRow> moved;
    for (const int32_t row : selected) {
        MovedRow item{row, list->GetItemImage(row), {}, row == mark};
        for (int32_t column = 1; column <= 3; ++column) {
            item.texts[column - 1] = list->GetItemText(row, column).substr(0, kMovedTextLimit);
        }
        moved.push_back(std::move(item));
    }
    // The store moves first, and the list is then rebuilt by hand in three passes.
    core.playlistStore->Move(selected, target);
    core.playlistStore->SetModified(true);

    // The first pass deletes originals at or after target, highest first, so the indices still to
    // be deleted and the target itself stay valid.
    for (auto item = moved.rbegin(); item != moved.rend(); ++item) {
        if (item->row >= target) {
            list->DeleteItem(item->row);
        }
    }
    // The second pass inserts copies at target in reverse, so each lands above the previous one
    // and the order is kept. For example, rows 5 and 7 moved to 2 insert 7, then 5, giving 5 and 7
    // at rows 2 and 3.
    for (auto item = moved.rbegin(); item != moved.rend(); ++item) {
        const int32_t row = list->InsertItem(target, u"", item->image);
        for (int32_t column = 1; column <= 3; ++column) {
            list->SetItemText(row, column, item->texts[column - 1]);
        }
        list->SetItemSelected(row, true);
        if (item->marked) {
            list->SetItemFocused(row);
            list->SetSelectionMark(row);
        }
    }
    // The third pass deletes originals before target; these rows sit above the insertion point, so
    // the inserts did not shift them.
    for (auto item = moved.rbegin(); item != moved.rend(); ++item) {
        if (item->row < target) {
            list->DeleteItem(item->row);
        }
    }
    // The current entry is re-read because the store's move may have shifted it.
    core.currentEntry = core.playlist->GetCurrentEntry();
    CoreReportPlaylistEdit();
    ReportSourceMode(kSourceModeUnchanged);
}

} // namespace sonavel
