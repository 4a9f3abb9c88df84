#include "tools/InfoCommand.h"

#include "app/ErrorText.h"
#include "core/PlaylistFile.h"
#include "platform/FileExtension.h"
#include "platform/Utf.h"
#include "plugin-host/PluginCtrl.h"
#include "sources/MusicResult.h"
#include "sources/SourceFactory.h"
#include "tools/TerminalText.h"

#include <vector>

namespace sonavel {

namespace {

void PrintTrack(const MusicTrackInfo& info, std::ostream& out)
{
    const WAVEFORMATEX& f = info.format;
    // The path as it is on disk, so that scripts can use it; the texts as the player shows them.
    out << "path: " << PathToNative(info.path) << '\n'
        << "displayName: " << TerminalText(info.displayName) << '\n'
        << "sourceType: " << info.sourceType << '\n'
        << "formatName: " << TerminalText(info.formatName) << '\n'
        << "dataBytes: " << info.dataBytes << '\n'
        << "title: " << TerminalText(info.title) << '\n'
        << "artist: " << TerminalText(info.artist) << '\n'
        << "formatTag: " << f.wFormatTag << '\n'
        << "channels: " << f.nChannels << '\n'
        << "samplesPerSec: " << f.nSamplesPerSec << '\n'
        << "avgBytesPerSec: " << f.nAvgBytesPerSec << '\n'
        << "blockAlign: " << f.nBlockAlign << '\n'
        << "bitsPerSample: " << f.wBitsPerSample << '\n'
        << "lengthFrames: " << info.lengthFrames << '\n'
        << "startFrame: " << info.startFrame << '\n'
        << "endFrame: " << info.endFrame << '\n'
        << '\n';
}

// Prints every track of an opened source (a file or a disc); returns the source's result code
// and, on a failure, the file at fault in `culprit`.
int32_t PrintSource(CMusicData& source, const std::u16string& path, std::ostream& out, std::u16string& culprit)
{
    MusicOpenParams params;
    params.path = path;
    if (const int32_t result = source.Open(&params); result != kResultOk) {
        const std::u16string atFault = source.PathAtFault();
        culprit = atFault.empty() ? path : atFault;
        return result;
    }
    int count = 0;
    source.GetTrackCount(&count);
    for (int i = 0; i < count; ++i) {
        // Sources that do not know their path (plug-ins) leave the caller's in place.
        MusicTrackInfo info;
        info.path = path;
        if (const int32_t result = source.GetTrackInfo(i, &info); result != kResultOk) {
            return result;
        }
        // As the playlist does: a track without a name of its own shows its file name.
        if (info.displayName.empty()) {
            info.displayName = FileNameOf(path);
        }
        PrintTrack(info, out);
    }
    return kResultOk;
}

// A playlist file prints the entries that loading it gives, as the player reads them.
int32_t PrintPlaylistFile(const std::u16string& path, const std::shared_ptr<CPluginCtrl>& plugins,
                          std::ostream& out)
{
    std::vector<MusicTrackInfo> entries;
    if (!ReadPlaylistFile(path, plugins, entries)) {
        return kResultCannotOpen;
    }
    for (const MusicTrackInfo& entry : entries) {
        PrintTrack(entry, out);
    }
    return kResultOk;
}

int32_t PrintFile(const std::u16string& path, const std::shared_ptr<CPluginCtrl>& plugins, std::ostream& out,
                  std::u16string& culprit)
{
    if (ExtensionOf(path) == u"ppl") {
        culprit = path;
        return PrintPlaylistFile(path, plugins, out);
    }
    return PrintSource(*CreateSourceForPath(path, plugins), path, out, culprit);
}

} // namespace

int RunInfoCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    auto plugins = std::make_shared<CPluginCtrl>();
    plugins->Load();
    int status = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const bool disc = args[i] == "--cd";
        if (disc && i + 1 == args.size()) {
            err << "sonavel-cli: --cd needs a device\n";
            return 2;
        }
        const std::u16string path = PathFromNative(disc ? args[++i] : args[i]);
        std::u16string culprit;
        const int32_t result = disc ? PrintSource(*CreateSourceOfType(kSourceCdda, path, plugins), path, out, culprit)
                                    : PrintFile(path, plugins, out, culprit);
        if (result != kResultOk) {
            err << TerminalText(ResultMessage(result, culprit)) << '\n';
            status = 1;
        }
    }
    return status;
}

} // namespace sonavel
