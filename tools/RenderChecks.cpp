#include "tools/RenderChecks.h"

#include "core/PlayerCore.h"
#include "platform/Utf.h"
#include "playlist/PlaylistCtrlImpl.h"
#include "tools/InputFiles.h"
#include "tools/PlayOptions.h"
#include "tools/TerminalText.h"

#include <algorithm>
#include <sys/stat.h>
#include <vector>

namespace sonavel {

namespace {

// Calls visit with every entry of the core's playlist.
template <typename Visit> void ForEachEntry(const Visit& visit)
{
    CPlaylistCtrlImpl& store = *Core().playlistStore;
    const auto lock = store.Lock();
    for (int32_t i = 0; i < store.GetEntryCount(); ++i) {
        MusicTrackInfo entry;
        if (store.GetEntry(i, &entry) == 0) {
            visit(entry);
        }
    }
}

} // namespace

bool RenderOutputIsNoInput(const std::string& out, std::span<const std::string> files, std::ostream& err)
{
    struct stat output {};
    if (::stat(out.c_str(), &output) != 0) {
        return true;
    }
    std::vector<std::string> inputs(files.begin(), files.end());
    ForEachEntry([&inputs](const MusicTrackInfo& entry) { inputs.push_back(PathToNative(entry.path)); });
    for (const auto& input : inputs) {
        struct stat info {};
        if (::stat(input.c_str(), &info) == 0 && info.st_dev == output.st_dev &&
            info.st_ino == output.st_ino) {
            err << "sonavel-cli: " << out << ": the output is the input " << ShownName(input)
                << "; choose another --out" << std::endl;
            return false;
        }
    }
    return true;
}

bool RenderTypeCarriesEveryEntry(std::optional<int32_t> type, std::ostream& err)
{
    const auto types = RenderSampleTypes();
    if (!type || std::none_of(types.begin(), types.end(),
                              [&](const auto& t) { return t.type == *type && t.exactBits == 1; })) {
        return true;
    }
    bool carried = true;
    ForEachEntry([&](const MusicTrackInfo& entry) {
        if (!entry.isDsd) {
            err << "sonavel-cli: " << TerminalText(entry.displayName)
                << ": PCM cannot be written as DSD (--type " << *type << ")" << std::endl;
            carried = false;
        }
    });
    return carried;
}

} // namespace sonavel
