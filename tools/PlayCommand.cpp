#include "tools/PlayCommand.h"

#include "app/AppConfigData.h"
#include "app/StringTable.h"
#include "core/PlayerCore.h"
#include "core/PlaylistCtrlImpl.h"
#include "engine/AsioSampleType.h"
#include "engine/PlayerMessages.h"
#include "engine/ThrAudioPlay.h"
#include "output/AsioWrapperImpl.h"
#include "platform/Utf.h"
#include "sources/MusicResult.h"
#include "sources/SourceFactory.h"
#include "tools/AlsaMessages.h"
#include "tools/CommandUsage.h"
#include "tools/ConsoleView.h"
#include "tools/DeviceNames.h"
#include "tools/HeadlessSession.h"
#include "tools/PlayOptions.h"
#include "tools/RenderFiles.h"
#include "tools/TerminalKeys.h"
#include "tools/TerminalText.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <unistd.h>

namespace sonavel {

namespace {

constexpr int32_t kSeekStepSeconds = 10;
// What `q` leaves in the flag the signal handlers set: a stop that is no failure.
constexpr int kQuitKey = -1;

// Set by the stop signals' handler and by the key thread; lock-free, so a handler may set it.
std::atomic<int> interrupted{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnSignal(int signal)
{
    interrupted = signal;
    TerminalKeys::RestoreNow();
    ConsoleView::Wake();
}

// The handlers of the signals that stop playback, given back when playback has ended.
class StopSignals {
  public:
    StopSignals()
    {
        interrupted = 0;
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            struct sigaction action {};
            action.sa_handler = OnSignal;
            sigemptyset(&action.sa_mask);
            sigaction(kSignals[i], &action, &previous_[i]);
        }
    }
    ~StopSignals()
    {
        for (size_t i = 0; i < std::size(kSignals); ++i) {
            sigaction(kSignals[i], &previous_[i], nullptr);
        }
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction previous_[std::size(kSignals)]{};
};

struct PlayCounts {
    uint64_t tracks = 0;
    uint64_t underruns = 0;
    uint64_t samples = 0;
};

void ApplyOptions(const PlayOptions& options, CAppConfigData& config)
{
    if (options.device) {
        config.device.value = Utf8ToUtf16(*options.device);
    }
    if (options.ramMode) {
        config.ramMode.value = 1;
    }
    if (options.decodeMode) {
        config.decodeMode.value = *options.decodeMode;
    }
}

// The device chosen for this run, checked before anything is added or plays: 0 when it can be
// loaded, else the exit status after naming the problem.
int CheckDevice(const std::u16string& device, std::ostream& err)
{
    if (device.empty()) {
        err << "sonavel-cli: " << Utf16ToUtf8(LoadString(strings::kNoOutputDevice))
            << " Choose one with --device NAME; `sonavel-cli devices --all` lists them." << std::endl;
        return 2;
    }
    const std::string name = Utf16ToUtf8(device);
    const auto names = LoadableDeviceNames(*Core().outputDriver);
    if (std::find(names.begin(), names.end(), name) == names.end()) {
        err << "sonavel-cli: no output device named '" << name << "'; `sonavel-cli devices --all` lists them"
            << std::endl;
        return 2;
    }
    return 0;
}

bool IsDsdEntry(const MusicTrackInfo& entry)
{
    const auto source = CreateSourceOfType(entry.sourceType, entry.path, Core().plugins);
    MusicOpenParams params;
    params.path = entry.path;
    int dsd = 0;
    return source && source->Open(&params) == kResultOk && source->IsDsd(&dsd) == kResultOk && dsd != 0;
}

// A render into a DSD sample type takes DSD tracks only: PCM samples in DSD words are noise.
bool CarriesEveryEntry(const PlayOptions& options, std::ostream& err)
{
    const auto types = RenderSampleTypes();
    if (!options.type || std::none_of(types.begin(), types.end(), [&](const auto& t) {
            return t.type == *options.type && t.exactBits == 1;
        })) {
        return true;
    }
    CPlaylistCtrlImpl& store = *Core().playlistStore;
    const auto lock = store.Lock();
    bool carried = true;
    for (int32_t i = 0; i < store.GetEntryCount(); ++i) {
        MusicTrackInfo entry;
        if (store.GetEntry(i, &entry) == 0 && !IsDsdEntry(entry)) {
            err << "sonavel-cli: " << TerminalText(entry.displayName)
                << ": PCM cannot be written as DSD (--type " << *options.type << ")" << std::endl;
            carried = false;
        }
    }
    return carried;
}

void ActOnKey(KeyAction action, ConsoleView& view)
{
    CThrAudioPlay& player = *Core().player;
    switch (action) {
    case KeyAction::Pause:
        if (Core().playState != 0) {
            player.Post(WM_PLAYER_PAUSE, 1);
        }
        break;
    case KeyAction::Next:
        player.Post(WM_PLAYER_NEXT, 1);
        break;
    case KeyAction::Previous:
        player.Post(WM_PLAYER_PREVIOUS, 1);
        break;
    case KeyAction::SeekBack:
    case KeyAction::SeekForward:
        if (Core().playState != 0) {
            const int32_t delta = action == KeyAction::SeekBack ? -kSeekStepSeconds : kSeekStepSeconds;
            player.Post(WM_PLAYER_SEEK, static_cast<uintptr_t>(view.SeekTarget(delta)));
        }
        break;
    case KeyAction::Quit:
        interrupted = kQuitKey;
        ConsoleView::Wake();
        break;
    }
}

// Plays until the play order ends, a stop key or a stop signal; the exit status.
int PlayToEnd(ConsoleView& view, int skipped)
{
    bool ended = false;
    {
        const StopSignals signals;
        const TerminalKeys keys([&view](KeyAction action) { ActOnKey(action, view); });
        ended = view.WaitForEnd(&interrupted);
        if (!ended) {
            CoreStopPlayback();
            view.WaitForEnd(nullptr);
        }
    }
    if (!ended && interrupted != kQuitKey) {
        return 128 + interrupted.load();
    }
    return view.Errors() == 0 && skipped == 0 ? 0 : 1;
}

int Play(const PlayOptions& options, std::ostream& out, std::ostream& err, PlayCounts* counts)
{
    RouteAlsaMessages(options.debug, err);
    ConsoleView view(out, err, ::isatty(STDERR_FILENO) != 0);
    // The file writer's shape is known from the options; a card's only once it is open.
    if (counts != nullptr) {
        const auto types = RenderSampleTypes();
        const int32_t wanted = options.type.value_or(ASIOSTInt32LSB);
        const auto type =
            std::find_if(types.begin(), types.end(), [&](const auto& t) { return t.type == wanted; });
        view.SetDeviceShape(options.channels.value_or(2), type->exactBits);
    }
    HeadlessSession session(view, options.debug, [&options](CAppConfigData& config) { ApplyOptions(options, config); });
    if (!session.Ready()) {
        err << "sonavel-cli: the playback thread could not be started" << std::endl;
        return 1;
    }
    if (const int status = CheckDevice(session.Config().device.value, err); status != 0) {
        return status;
    }
    if (options.cdDevice) {
        CoreOpenCd(Utf8ToUtf16(*options.cdDevice));
    }
    const int skipped = session.AddFiles(options.files, err);
    if (counts != nullptr && !CarriesEveryEntry(options, err)) {
        return 2;
    }

    CThrAudioPlay& player = *Core().player;
    player.Post(WM_PLAYER_REPEAT, static_cast<uintptr_t>(options.repeatMode));
    if (options.shuffle) {
        // The shuffled order must exist before Play takes its first entry, so it is made here
        // rather than posted to the playback thread as the menu does.
        CPlaylistCtrlImpl& store = *Core().playlistStore;
        const auto lock = store.Lock();
        store.SetShuffle(true, -1);
    }
    if (options.seekSeconds) {
        view.OnFirstStart([&player, seconds = *options.seekSeconds] { player.Post(WM_PLAYER_SEEK, seconds); });
    }
    if (CorePlay(false) != kCoreOk) {
        err << "sonavel-cli: nothing to play" << std::endl;
        return 1;
    }
    const int status = PlayToEnd(view, skipped);
    if (counts != nullptr) {
        *counts = {player.TracksStarted(), player.Underruns(), player.DeliveredSamples()};
    }
    return status;
}

std::optional<PlayOptions> Parse(std::span<const std::string> args, bool render, std::ostream& out,
                                 std::ostream& err)
{
    std::string error;
    auto options = ParsePlayOptions(args, render, &error);
    const std::string_view usage = CommandUsage(render ? "render" : "play");
    if (!options) {
        err << "sonavel-cli: " << error << '\n' << usage << std::flush;
    } else if (options->help) {
        out << usage;
    }
    return options;
}

void SetVariable(const char* name, const std::optional<int32_t>& value)
{
    if (value) {
        setenv(name, std::to_string(*value).c_str(), 1);
    }
}

} // namespace

int RunPlayCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    const auto options = Parse(args, false, out, err);
    if (!options) {
        return 2;
    }
    return options->help ? 0 : Play(*options, out, err, nullptr);
}

int RunRenderCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    auto options = Parse(args, true, out, err);
    if (!options || options->help) {
        return options ? 0 : 2;
    }
    std::string problem;
    if (!ClaimRenderOutput(options->out, &problem)) {
        err << "sonavel-cli: " << options->out << ": " << problem << std::endl;
        return 1;
    }
    // The file writer reads its settings when it is opened.
    setenv("SONAVEL_FILEWRITER_OUT", options->out.c_str(), 1);
    setenv("SONAVEL_FILEWRITER_SPEED", options->speed.c_str(), 1);
    SetVariable("SONAVEL_FILEWRITER_TYPE", options->type);
    SetVariable("SONAVEL_FILEWRITER_CHANNELS", options->channels);
    SetVariable("SONAVEL_FILEWRITER_BUFFER", options->buffer);
    options->device = "File Writer";
    PlayCounts counts;
    int status = Play(*options, out, err, &counts);
    // A file whose write failed is removed by the file writer: its header would claim what it lacks.
    if (counts.tracks > 0 && RenderedFiles(options->out).empty()) {
        err << "sonavel-cli: " << options->out << ": no complete file was written" << std::endl;
        status = status == 0 ? 1 : status;
    }
    if (counts.tracks > 0) {
        for (const auto& file : RenderedFiles(options->out)) {
            out << "wrote: " << file.string() << '\n';
        }
    }
    out << "tracks: " << counts.tracks << ", underruns: " << counts.underruns << ", samples: " << counts.samples
        << std::endl;
    return status;
}

} // namespace sonavel
