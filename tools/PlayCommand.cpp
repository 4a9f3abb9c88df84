#include "tools/PlayCommand.h"

#include "config/AppConfigData.h"
#include "text/StringTable.h"
#include "core/PlayerCore.h"
#include "playlist/PlaylistCtrlImpl.h"
#include "driver-api/SampleTypes.h"
#include "engine/PlayerMessages.h"
#include "engine/ThrAudioPlay.h"
#include "output/AsioWrapperImpl.h"
#include "platform/Utf.h"
#include "tools/AlsaMessages.h"
#include "tools/CommandUsage.h"
#include "tools/ConsoleView.h"
#include "tools/DeviceNames.h"
#include "tools/HeadlessSession.h"
#include "tools/PlayOptions.h"
#include "tools/PlaybackControl.h"
#include "tools/RenderChecks.h"
#include "tools/RenderOutput.h"

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace sonavel {

namespace {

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

int Play(const PlayOptions& options, const CdTransportFactory& cdTransport, std::ostream& out,
         std::ostream& err, PlayCounts* counts)
{
    RouteAlsaMessages(options.debug, err);
    ConsoleView view(out, err, ::isatty(STDERR_FILENO) != 0);
    // The file writer's sample type is known from the options; a card's only once it is open.
    if (counts != nullptr) {
        const auto types = RenderSampleTypes();
        const int32_t wanted = options.type.value_or(ASIOSTInt32LSB);
        const auto type =
            std::find_if(types.begin(), types.end(), [&](const auto& t) { return t.type == wanted; });
        view.SetDeviceBits(type->exactBits);
    }
    const auto adjust = [&options](CAppConfigData& config) { ApplyOptions(options, config); };
    HeadlessSession session(view, options.debug, adjust, cdTransport);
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
    if (counts != nullptr && (!RenderOutputIsNoInput(options.out, options.files, err) ||
                              !RenderTypeCarriesEveryEntry(options.type, err))) {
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
    const int status = PlayUntilStopped(view, skipped);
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

int RunPlayCommand(std::span<const std::string> args, const CdTransportFactory& cdTransport,
                   std::ostream& out, std::ostream& err)
{
    const auto options = Parse(args, false, out, err);
    if (!options) {
        return 2;
    }
    return options->help ? 0 : Play(*options, cdTransport, out, err, nullptr);
}

int RunRenderCommand(std::span<const std::string> args, const CdTransportFactory& cdTransport,
                     std::ostream& out, std::ostream& err)
{
    auto options = Parse(args, true, out, err);
    if (!options || options->help) {
        return options ? 0 : 2;
    }
    std::string problem;
    const auto output = RenderOutput::Claim(options->out, &problem);
    if (!output) {
        err << "sonavel-cli: " << options->out << ": " << problem << std::endl;
        return 1;
    }
    // The file writer reads its settings when it is opened.
    setenv("SONAVEL_FILEWRITER_OUT", output->WorkingPath().c_str(), 1);
    setenv("SONAVEL_FILEWRITER_SPEED", options->speed.c_str(), 1);
    SetVariable("SONAVEL_FILEWRITER_TYPE", options->type);
    SetVariable("SONAVEL_FILEWRITER_CHANNELS", options->channels);
    SetVariable("SONAVEL_FILEWRITER_BUFFER", options->buffer);
    options->device = "File Writer";
    PlayCounts counts;
    int status = Play(*options, cdTransport, out, err, &counts);
    bool failed = false;
    const auto files = output->Place(err, &failed);
    // A file whose write failed is removed by the file writer: its header would claim what it lacks.
    if (counts.tracks > 0 && files.empty() && !failed) {
        err << "sonavel-cli: " << options->out << ": no complete file was written" << std::endl;
    }
    if (failed || (counts.tracks > 0 && files.empty())) {
        status = status == 0 ? 1 : status;
    }
    for (const auto& file : files) {
        out << "wrote: " << file.string() << '\n';
    }
    out << "tracks: " << counts.tracks << ", underruns: " << counts.underruns << ", samples: " << counts.samples
        << std::endl;
    return status;
}

} // namespace sonavel
