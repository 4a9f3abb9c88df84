#include "tools/PlaylistCommand.h"

#include "core/PlayerCore.h"
#include "playlist/PlaylistCtrlImpl.h"
#include "platform/Utf.h"
#include "tools/CommandArguments.h"
#include "tools/CommandUsage.h"
#include "tools/ConsoleView.h"
#include "tools/HeadlessSession.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace sonavel {

namespace {

constexpr OptionSpec kSpecs[] = {{"--out", true}};

} // namespace

int RunPlaylistCommand(std::span<const std::string> args, std::ostream& out, std::ostream& err)
{
    std::string error;
    const auto parsed = ParseCommandArguments(args, kSpecs, &error);
    if (parsed && parsed->help) {
        out << CommandUsage("playlist");
        return 0;
    }
    const std::string target = parsed ? parsed->Last("--out").value_or("") : "";
    if (!parsed || target.empty() || parsed->operands.empty()) {
        err << "sonavel-cli: " << (parsed ? "playlist needs --out FILE.ppl and at least one file" : error)
            << '\n'
            << CommandUsage("playlist");
        return 2;
    }
    if (struct stat info{}; ::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        err << "sonavel-cli: " << target << ": not a regular file" << std::endl;
        return 1;
    }
    // Nothing plays: the view's time reports are not wanted, its error reports are.
    std::ostream quiet(nullptr);
    ConsoleView view(quiet, err);
    HeadlessSession session(view, false);
    const int skipped = session.AddFiles(parsed->operands, err);
    const int32_t entries = Core().playlistStore->GetEntryCount();
    // A playlist that nothing went into would only replace what the file holds.
    if (entries == 0) {
        err << "sonavel-cli: nothing to write; " << target << " is left as it was" << std::endl;
        return 1;
    }
    if (!CoreWritePlaylistFile(PathFromNative(target))) {
        const int error = errno;
        err << "sonavel-cli: " << target << ": cannot write: " << std::strerror(error) << std::endl;
        return 1;
    }
    out << "entries: " << entries << '\n';
    return skipped == 0 ? 0 : 1;
}

} // namespace sonavel
