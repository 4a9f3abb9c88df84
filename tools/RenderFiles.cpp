#include "tools/RenderFiles.h"

#include "drivers/filewriter/FileSequence.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavel {

namespace {

// 0 when path is a regular file, ENOENT when nothing has that name, else the reason it is no file.
int FileState(const std::filesystem::path& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        return errno;
    }
    return S_ISREG(info.st_mode) ? 0 : EISDIR;
}

} // namespace

bool ClaimRenderOutput(const std::filesystem::path& out, std::string* problem)
{
    const std::filesystem::path folder = out.parent_path().empty() ? "." : out.parent_path();
    struct stat info {};
    const int folderError = ::stat(folder.c_str(), &info) != 0    ? errno
                            : !S_ISDIR(info.st_mode)              ? ENOTDIR
                            : ::access(folder.c_str(), W_OK) != 0 ? errno
                                                                  : 0;
    if (folderError != 0) {
        *problem = std::strerror(folderError);
        return false;
    }
    if (const int state = FileState(out); state != 0 && state != ENOENT) {
        *problem = "not a regular file";
        return false;
    }
    for (int n = 2;; ++n) {
        const std::filesystem::path numbered = NumberedPath(out, n);
        const int state = FileState(numbered);
        if (state == ENOENT) {
            return true;
        }
        if (state != 0 || ::unlink(numbered.c_str()) != 0) {
            *problem = "cannot remove " + numbered.string() + " from an earlier render";
            return false;
        }
    }
}

std::vector<std::filesystem::path> RenderedFiles(const std::filesystem::path& out)
{
    std::vector<std::filesystem::path> files;
    for (int n = 1; FileState(NumberedPath(out, n)) == 0; ++n) {
        files.push_back(NumberedPath(out, n));
    }
    return files;
}

} // namespace sonavel
