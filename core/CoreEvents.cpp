/*
 * Bridges the playback engine to the front end. EventSink hands engine events to
 * CoreOnPlayerEvent, which first updates the shared core state (playState, currentEntry,
 * currentLength, row images) and then turns the event into an OnStatus call. CallbackRelay
 * forwards the engine's UI callbacks unchanged to the view registered when each call arrives. Both
 * objects are function-local statics handed out by reference, so the engine can keep the pointers.
 * Forwards are dropped when no view is registered.
 */
#include "core/CoreInternals.h"
#include "core/PlayerCore.h"

#include "playlist/PlaylistCtrl.h"
#include "playlist/PlaylistListCtrl.h"
#include "engine/PlayerEvent.h"
#include "engine/TkCallback.h"

namespace sonavel {

namespace {

class EventSink final : public IPlayerEventSink {
  public:
    void OnPlayerEvent(int32_t event, std::unique_ptr<PlayStartInfo> startInfo, int32_t value) override
    {
        CoreOnPlayerEvent(event, std::move(startInfo), value);
    }
};

class CallbackRelay final : public ITkCallback {
  public:
    void OnPrepare() override
    {
        if (ITkCallback* view = Core().callback) {
            view->OnPrepare();
        }
    }
    void OnStatus(int32_t kind, int32_t value, std::unique_ptr<PlayStartInfo> startInfo) override
    {
        if (ITkCallback* view = Core().callback) {
            view->OnStatus(kind, value, std::move(startInfo));
        }
    }
    void OnTime(int32_t secondsInTrack, int32_t secondsInPlaylist) override
    {
        if (ITkCallback* view = Core().callback) {
            view->OnTime(secondsInTrack, secondsInPlaylist);
        }
    }
    void OnSourceMode(int32_t change) override
    {
        if (ITkCallback* view = Core().callback) {
            view->OnSourceMode(change);
        }
    }
    void OnTrackText(std::u16string text, int32_t deselectAll) override
    {
        if (ITkCallback* view = Core().callback) {
            view->OnTrackText(std::move(text), deselectAll);
        }
    }
};

// Returns the playlist's current entry, or -1 when no playlist exists (before initialisation or
// after shutdown).
int32_t PlaylistCurrentEntry()
{
    const auto& playlist = Core().playlist;
    return playlist ? playlist->GetCurrentEntry() : -1;
}

// Clears the row images and marks the current entry's row with `image`.
void ShowCurrentRow(int32_t image)
{
    PlayerCore& core = Core();
    // Clearing first leaves the current row as the only one with an image.
    CoreClearRowImages();
    core.currentEntry = PlaylistCurrentEntry();
    if (IPlaylistListCtrl* list = core.listCtrl) {
        list->SetItemImage(core.currentEntry, image);
        // Only the current row is redrawn here; the cleared rows get whatever redraw
        // CoreClearRowImages itself does.
        list->RedrawItems(core.currentEntry, core.currentEntry);
    }
}

} // namespace

IPlayerEventSink& CoreEventSink()
{
    static EventSink sink;
    return sink;
}

ITkCallback& CoreCallbackRelay()
{
    static CallbackRelay relay;
    return relay;
}

void CoreOnPlayerEvent(int32_t event, std::unique_ptr<PlayStartInfo> startInfo, int32_t value)
{
    PlayerCore& core = Core();
    ITkCallback* view = core.callback;
    // Without a view, the whole event is dropped, including the state updates below.
    if (view == nullptr) {
        return;
    }
    switch (event) {
    case kPlayerEventStopped:
        // playState uses 0 for stopped, 1 for playing and 2 for paused, as set across this switch.
        core.playState = 0;
        core.currentEntry = PlaylistCurrentEntry();
        CoreClearRowImages();
        core.currentLength = 0;
        // The value tells the view whether the stop happened in CD mode (1) or in file mode (0).
        view->OnStatus(kStatusStopped, core.cdMode ? 1 : 0, nullptr);
        break;
    case kPlayerEventStarted:
        core.playState = 1;
        core.currentEntry = PlaylistCurrentEntry();
        CoreClearRowImages();
        // The length is read before startInfo is moved to the view; a missing startInfo gives a
        // length of 0.
        core.currentLength = startInfo ? startInfo->lengthSeconds : 0;
        view->OnStatus(kStatusStarted, 0, std::move(startInfo));
        break;
    case kPlayerEventPaused:
        core.playState = 2;
        ShowCurrentRow(kRowImagePaused);
        view->OnStatus(kStatusPaused, 0, nullptr);
        break;
    case kPlayerEventResumed:
        core.playState = 1;
        ShowCurrentRow(kRowImagePlaying);
        // A resume reuses kStatusPaused with value 1, where a pause sends 0.
        view->OnStatus(kStatusPaused, 1, nullptr);
        break;
    case kPlayerEventLoading:
        // Loading passes the engine's value straight through and changes no core state.
        view->OnStatus(kStatusLoading, value, nullptr);
        break;
    default:
        break;
    }
}

} // namespace sonavel
