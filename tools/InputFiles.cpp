#include "tools/InputFiles.h"

#include "text/ErrorText.h"
#include "core/PlayerCore.h"
#include "platform/FileExtension.h"
#include "platform/Utf.h"
#include "sources/MusicData.h"
#include "text/MusicResult.h"
#include "sources/SourceFactory.h"
#include "tools/TerminalText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace sonavel {

std::string ShownName(const std::string& file)
{
    return TerminalText(PathFromNative(file));
}

std::optional<std::string> InputFileProblem(const std::string& file)
{
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        return std::string(std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        return std::string("is a folder");
    }
    if (!S_ISREG(info.st_mode)) {
        return std::string("not a regular file");
    }
    return std::nullopt;
}

std::string OpenFailureReason(int32_t result, const std::u16string& path, const std::u16string& culprit)
{
    const std::string message = TerminalText(ResultMessage(result, {}));
    std::string reason = message.substr(0, message.find('\n'));
    if (!culprit.empty() && culprit != path) {
        reason += ": " + TerminalText(culprit);
    }
    return reason;
}

std::string WhyNothingAdded(const std::string& file, const SourceContext& sources)
{
    if (const auto problem = InputFileProblem(file)) {
        return *problem;
    }
    const std::u16string path = PathFromNative(file);
    const std::u16string extension = ExtensionOf(path);
    const PlayerCore& core = Core();
    const auto known = [&extension](const std::vector<std::u16string>& list) {
        return std::find(list.begin(), list.end(), extension) != list.end();
    };
    if (known(core.playlistExtensions)) {
        return "no entry of the playlist can be opened";
    }
    if (!known(core.playableExtensions)) {
        return "not a file type the player plays";
    }
    const auto source = CreateSourceForPath(path, sources);
    MusicOpenParams params;
    params.path = path;
    const int32_t result = source ? source->Open(&params) : kResultCannotOpen;
    if (result == kResultOk) {
        return "it holds no track";
    }
    return OpenFailureReason(result, path, source ? source->PathAtFault() : std::u16string());
}

} // namespace sonavel
