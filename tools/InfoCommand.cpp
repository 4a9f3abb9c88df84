#include "tools/InfoCommand.h"

#include "config/ConfigFileIo.h"
#include "playlist/PlaylistFile.h"
#include "platform/FileExtension.h"
#include "platform/Utf.h"
#include "plugin-host/PluginCtrl.h"
#include "text/MusicResult.h"
#include "sources/SourceFactory.h"
#include "tools/CommandUsage.h"
#include "tools/InputFiles.h"
#include "tools/TerminalText.h"

#include <algorithm>
#include <string_view>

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
        culprit = source.PathAtFault();
        return result;
    }
    int count = 0;
    source.GetTrackCount(&count);
    if (count <= 0) {
        return kResultBroken;
    }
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

// A playlist file prints the entries that loading it gives, as the player reads them; a line that
// is no entry and an entry whose file cannot be opened are named on err. False when anything was.
bool PrintPlaylistFile(const std::string& file, const SourceContext& sources,
                       std::ostream& out, std::ostream& err)
{
    const std::u16string path = PathFromNative(file);
    const auto text = ReadConfigText(file, kMaxPlaylistFileBytes);
    std::vector<MusicTrackInfo> entries;
    if (!text || !ReadPlaylistFile(path, sources, entries)) {
        err << "sonavel-cli: " << ShownName(file) << ": cannot read the playlist\n";
        return false;
    }
    bool whole = true;
    size_t malformed = 0;
    size_t firstMalformed = 0;
    std::string_view rest(*text);
    if (rest.starts_with("\xEF\xBB\xBF")) {
        rest.remove_prefix(3);
    }
    for (size_t number = 1; !rest.empty(); ++number) {
        const size_t end = std::min(rest.find('\n'), rest.size());
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        while (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        const auto fields = SplitPlaylistFileLine(PathFromNative(line));
        if (fields.size() != kPlaylistFileFields) {
            firstMalformed = malformed++ == 0 ? number : firstMalformed;
            continue;
        }
        const std::string entryFile = PathToNative(fields[0]);
        if (fields[1] == Utf8ToUtf16(std::to_string(kSourceCdda))) {
            continue;
        }
        if (const auto problem = InputFileProblem(entryFile)) {
            err << "sonavel-cli: " << ShownName(file) << ": line " << number << ": " << ShownName(entryFile)
                << ": " << *problem << '\n';
            whole = false;
        }
    }
    // A file that is no playlist at all would give a line for each of its lines.
    if (malformed > 0) {
        err << "sonavel-cli: " << ShownName(file) << ": line " << firstMalformed << " is no playlist entry";
        if (malformed > 1) {
            err << " (nor are " << malformed - 1 << " more)";
        }
        err << '\n';
        whole = false;
    }
    for (const MusicTrackInfo& entry : entries) {
        PrintTrack(entry, out);
    }
    return whole;
}

// Prints a file's tracks, or names on err why it cannot; false then.
bool PrintFile(const std::string& file, const SourceContext& sources, std::ostream& out,
               std::ostream& err)
{
    if (const auto problem = InputFileProblem(file)) {
        err << "sonavel-cli: " << ShownName(file) << ": " << *problem << '\n';
        return false;
    }
    const std::u16string path = PathFromNative(file);
    if (ExtensionOf(path) == u"ppl") {
        return PrintPlaylistFile(file, sources, out, err);
    }
    std::u16string culprit;
    const int32_t result = PrintSource(*CreateSourceForPath(path, sources), path, out, culprit);
    if (result != kResultOk) {
        err << "sonavel-cli: " << ShownName(file) << ": " << OpenFailureReason(result, path, culprit) << '\n';
        return false;
    }
    return true;
}

bool PrintDisc(const std::string& device, const SourceContext& sources, std::ostream& out,
               std::ostream& err)
{
    const std::u16string path = PathFromNative(device);
    std::u16string culprit;
    const int32_t result = PrintSource(*CreateSourceOfType(kSourceCdda, path, sources), path, out, culprit);
    if (result != kResultOk) {
        err << "sonavel-cli: " << ShownName(device) << ": " << OpenFailureReason(result, path, culprit)
            << '\n';
        return false;
    }
    return true;
}

} // namespace

int RunInfoCommand(std::span<const std::string> args, const CdTransportFactory& cdTransport,
                   std::ostream& out, std::ostream& err)
{
    // Files and discs in the order given: --cd may come more than once, between files.
    std::vector<std::pair<bool, std::string>> items;
    bool options = true;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-h" || arg == "--help")) {
            out << CommandUsage("info");
            return 0;
        } else if (options && arg.starts_with("--cd=")) {
            items.emplace_back(true, arg.substr(5));
        } else if (options && arg == "--cd") {
            if (i + 1 == args.size()) {
                err << "sonavel-cli: option --cd needs a value\n" << CommandUsage("info");
                return 2;
            }
            items.emplace_back(true, args[++i]);
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            err << "sonavel-cli: unknown option " << arg.substr(0, arg.find('=')) << '\n'
                << CommandUsage("info");
            return 2;
        } else {
            items.emplace_back(false, arg);
        }
    }
    if (items.empty()) {
        err << "sonavel-cli: info needs a file\n" << CommandUsage("info");
        return 2;
    }
    const SourceContext sources{std::make_shared<CPluginCtrl>(), cdTransport};
    sources.plugins->Load();
    int status = 0;
    for (const auto& [disc, name] : items) {
        if (!(disc ? PrintDisc(name, sources, out, err) : PrintFile(name, sources, out, err))) {
            status = 1;
        }
    }
    return status;
}

} // namespace sonavel
