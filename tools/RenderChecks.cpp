#include "tools/RenderChecks.h"

#include "core/PlayerCore.h"
#include "playlist/PlaylistCtrlImpl.h"
#include "text/MusicResult.h"
#include "sources/SourceFactory.h"
#include "tools/PlayOptions.h"
#include "tools/TerminalText.h"

#include <algorithm>

namespace sonavel {

namespace {

bool IsDsdEntry(const MusicTrackInfo& entry)
{
    const auto source = CreateSourceOfType(entry.sourceType, entry.path, Core().sources);
    MusicOpenParams params;
    params.path = entry.path;
    int dsd = 0;
    return source && source->Open(&params) == kResultOk && source->IsDsd(&dsd) == kResultOk && dsd != 0;
}

} // namespace

bool RenderTypeCarriesEveryEntry(std::optional<int32_t> type, std::ostream& err)
{
    const auto types = RenderSampleTypes();
    if (!type || std::none_of(types.begin(), types.end(),
                              [&](const auto& t) { return t.type == *type && t.exactBits == 1; })) {
        return true;
    }
    CPlaylistCtrlImpl& store = *Core().playlistStore;
    const auto lock = store.Lock();
    bool carried = true;
    for (int32_t i = 0; i < store.GetEntryCount(); ++i) {
        MusicTrackInfo entry;
        if (store.GetEntry(i, &entry) == 0 && !IsDsdEntry(entry)) {
            err << "sonavel-cli: " << TerminalText(entry.displayName)
                << ": PCM cannot be written as DSD (--type " << *type << ")" << std::endl;
            carried = false;
        }
    }
    return carried;
}

} // namespace sonavel
