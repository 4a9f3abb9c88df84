/*
 * Owns the process-wide PlayerCore and its lifecycle. CoreStartFrontEnd copies the front end's
 * services into the core and then calls CoreInitialize. CoreInitialize loads plug-ins, builds the
 * playlist store and controller, the shared output driver and settings, and starts the
 * CThrAudioPlay thread wired to the event sink and callback relay. CoreEndFrontEnd and
 * CoreShutdown tear this down. The remaining functions are shared helpers for posting to the
 * playback thread, switching and reporting CD or file mode, and laying out the playlist view.
 */
#include "core/PlayerCore.h"

#include "config/AppConfigData.h"
#include "text/StringTable.h"
#include "core/CoreInternals.h"
#include "core/ExtensionTokens.h"
#include "playlist/PlaylistCtrl.h"
#include "playlist/PlaylistListCtrl.h"
#include "playlist/PlaylistViewCtrl.h"
#include "engine/TkCallback.h"
#include "engine/OutputSettings.h"
#include "engine/PlayerMessages.h"
#include "engine/ThrAudioPlay.h"
#include "output/AsioWrapperImpl.h"
#include "output/DevNameInfo.h"
#include "output/OutputLocations.h"
#include "platform/FileExtension.h"
#include "plugin-host/PluginCtrl.h"

namespace sonavel {

namespace {

// Debug mode needs the switch "-d" or "/d" (any case) followed by the access word, exactly.
bool HasDebugSwitch(const std::vector<std::u16string>& arguments)
{
    const size_t count = arguments.size();
    // Index 0 is skipped as the program name.
    size_t i = 1;
    // A switch needs a following argument, so a trailing switch on its own is ignored.
    while (i + 1 < count) {
        const std::u16string& argument = arguments[i];
        if (EqualsIgnoringCase(argument, u"-d") || EqualsIgnoringCase(argument, u"/d")) {
            if (arguments[i + 1] == u"pX2w") {
                return true;
            }
            // A switch followed by the wrong word consumes that word, so the word is never scanned
            // as a switch itself.
            i += 2;
        } else {
            i += 1;
        }
    }
    return false;
}

std::vector<std::u16string> PlayableExtensions(const CPluginCtrl& plugins)
{
    // The built-in formats come first; each plug-in's extension string is then split into tokens
    // and appended, with duplicates kept.
    std::vector<std::u16string> extensions{u"wav", u"mp3", u"cue"};
    for (const PluginRecord& record : plugins.Records()) {
        for (std::u16string& token : ExtensionTokens(record.extensions)) {
            extensions.push_back(std::move(token));
        }
    }
    return extensions;
}

} // namespace

PlayerCore& Core()
{
    // A function-local static creates the core on first use, independent of static initialisation
    // order.
    static PlayerCore core;
    return core;
}

OutputSettings CoreConfiguredOutputSettings()
{
    OutputSettings settings;
    // Without a configuration, default OutputSettings are returned.
    if (const CAppConfigData* config = Core().config) {
        settings.deviceName = config->device.value;
        settings.mp3Gapless = config->mp3Gapless.value;
        settings.thrGapless = config->thrGapless.value;
        settings.decodeMode = config->decodeMode.value;
        settings.ramMode = config->ramMode.value;
    }
    return settings;
}

int32_t CoreInitialize(const std::vector<std::u16string>& arguments)
{
    PlayerCore& core = Core();
    int32_t result = kCoreOk;
    core.debugMode = HasDebugSwitch(arguments);

    core.sources.plugins = std::make_shared<CPluginCtrl>();
    core.sources.plugins->Load();
    // Extensions are computed once here; a later plug-in reload in CoreCreatePluginList does not
    // change them.
    core.playableExtensions = PlayableExtensions(*core.sources.plugins);
    core.playlistExtensions = {u"ppl"};

    core.playlistStore = std::make_shared<CPlaylistCtrlImpl>();
    // The controller shares the store, so edits made through either one are seen by both.
    core.playlist = std::make_shared<CPlaylistCtrl>(core.playlistStore);

    core.outputDriver = std::make_shared<CAsioWrapperImpl>(OutputLocations::System());
    core.outputSettings = std::make_shared<OutputSettingsStore>();
    core.outputSettings->Set(CoreConfiguredOutputSettings());

    PlaybackContext context;
    context.playlist = core.playlist;
    context.sources = core.sources;
    context.wrapper = core.outputDriver;
    context.settings = core.outputSettings;
    context.events = &CoreEventSink();
    context.errors = core.errors;
    context.alerts = core.alerts;
    // The device name is read from the settings each time the thread calls this, not once at
    // start.
    context.testDevice = [] { return CoreTestDevice(Core().outputSettings->Get().deviceName); };
    core.player = std::make_shared<CThrAudioPlay>(std::move(context));
    core.player->SetCallback(&CoreCallbackRelay());
    // The lambda holds its own reference to the driver, so the driver outlives a reset of
    // core.outputDriver.
    core.player->SetDeviceListSource([wrapper = core.outputDriver, debug = core.debugMode] {
        // An empty list (-4) is one that holds no device: no profile applies.
        CDevNameInfo devices;
        GetDeviceList(&devices, debug, *wrapper);
        return devices;
    });
    // A failed start still marks the core ready; only the return code reports the failure.
    if (!core.player->Start()) {
        result = kCoreRefused;
    }
    core.ready = true;
    return result;
}

int32_t CoreStartFrontEnd(const CoreFrontEnd& frontEnd, const std::vector<std::u16string>& arguments)
{
    PlayerCore& core = Core();
    core.callback = frontEnd.callback;
    core.dialogs = frontEnd.dialogs;
    core.listCtrl = frontEnd.listCtrl;
    core.listViewCtrl = frontEnd.listViewCtrl;
    core.config = frontEnd.config;
    core.errors = frontEnd.errors;
    core.alerts = frontEnd.alerts;
    core.sources.cdTransport = frontEnd.cdTransport;
    // The services must be set before CoreInitialize, which copies errors, alerts and sources into
    // the playback context.
    return CoreInitialize(arguments);
}

void CoreEndFrontEnd()
{
    PlayerCore& core = Core();
    core.callback = nullptr;
    core.listCtrl = nullptr;
    core.listViewCtrl = nullptr;
    // The view pointers are cleared before shutdown, while config, errors and alerts stay set
    // until the thread has been shut down.
    CoreShutdown();
    core.config = nullptr;
    core.errors = nullptr;
    core.alerts = nullptr;
    // The default CD transport factory is restored.
    core.sources.cdTransport = MakeSgIoTransport;
}

void CorePost(uint32_t message, uintptr_t wParam, intptr_t lParam)
{
    // A post made before initialisation or after shutdown is dropped.
    if (const auto& player = Core().player) {
        player->Post(message, wParam, lParam);
    }
}

void CoreLeaveCdMode()
{
    PlayerCore& core = Core();
    core.previousCdMode = core.cdMode;
    core.cdMode = false;
    IPlaylistViewCtrl* view = core.listViewCtrl;
    if (view == nullptr) {
        return;
    }
    // Drag reorder is re-enabled only when no entry is current, while file drop is always
    // re-enabled.
    if (core.currentEntry == -1) {
        view->EnableDragReorder(1);
    }
    view->EnableFileDrop(1);
}

int32_t CoreSourceModeChange()
{
    const PlayerCore& core = Core();
    // A change is reported only when cdMode differs from the mode saved by the last enter or
    // leave.
    if (core.cdMode == core.previousCdMode) {
        return kSourceModeUnchanged;
    }
    return core.cdMode ? kSourceModeToCd : kSourceModeToFiles;
}

void CoreReportPlaylistEdit()
{
    CorePost(WM_PLAYER_PLAYLIST_CHANGED, 0, 0);
    if (ITkCallback* view = Core().callback) {
        view->OnSourceMode(CoreSourceModeChange());
    }
    CorePost(WM_PLAYER_REPORT_TIME, 0, 0);
}

void CoreShutdown()
{
    PlayerCore& core = Core();
    // A playback thread stuck in its driver keeps what it uses, the plug-ins' code included.
    const bool playerEnded = !core.player || CThrAudioPlay::Shutdown(std::move(core.player));
    // The pointer is left empty whether or not Shutdown took ownership of it.
    core.player.reset();
    core.outputDriver.reset();
    core.callback = nullptr;
    core.dialogs = nullptr;
    core.listCtrl = nullptr;
    core.listViewCtrl = nullptr;
    core.cdMode = false;
    core.playState = 0;
    core.currentEntry = -1;
    // The store is emptied before the core's reference is released.
    if (core.playlistStore) {
        core.playlistStore->Clear();
    }
    core.playlist.reset();
    core.playlistStore.reset();
    if (core.sources.plugins && playerEnded) {
        core.sources.plugins->Unload();
    }
    core.sources.plugins.reset();
    core.outputSettings.reset();
    core.ready = false;
}

void CoreGetPlaylist(std::shared_ptr<CPlaylistCtrl>* out)
{
    // A null pointer is handed out unless the core is ready.
    if (out != nullptr) {
        *out = Core().ready ? Core().playlist : nullptr;
    }
}

void CoreSetupPlaylistView(int32_t x, int32_t y, int32_t width, int32_t height, int32_t widthPlaying,
    int32_t widthArtist, int32_t widthTitle, int32_t widthDuration)
{
    PlayerCore& core = Core();
    IPlaylistListCtrl* list = core.listCtrl;
    if (list == nullptr) {
        return;
    }
    // The rectangle is given as left, top, right and bottom; for example, x 10 with width 300
    // gives right 310.
    list->MoveWindow(ViewRect{x, y, x + width, y + height});
    list->DeleteAllItems();
    if (core.playlistStore) {
        // Resetting the view also empties the store, so rows and entries stay aligned.
        core.playlistStore->Clear();
    }
    list->DeleteAllColumns();
    list->AddExtendedStyle(kListStyleFullRowSelect | kListStyleGridLines);
    const int32_t widths[] = {widthPlaying, widthArtist, widthTitle, widthDuration};
    for (int32_t column = 0; column < 4; ++column) {
        // The column titles come from consecutive string ids, one id per column, starting at
        // 25001.
        list->InsertColumn(column, LoadString(25001 + static_cast<uint32_t>(column)), widths[column]);
    }
    if (IPlaylistViewCtrl* view = core.listViewCtrl) {
        view->SetMinColumnWidth(50);
        view->EnableDragReorder(1);
        view->EnableFileDrop(1);
    }
    list->DeleteAllItems();
}

} // namespace sonavel
