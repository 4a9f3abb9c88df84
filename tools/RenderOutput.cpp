#include "tools/RenderOutput.h"

#include "config/ConfigFileIo.h"
#include "drivers/filewriter/FileSequence.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace sonavel {

namespace {

// 0 when the folder can take new files, else the reason it cannot.
int FolderState(const std::filesystem::path& folder)
{
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return errno;
    }
    if (!S_ISDIR(info.st_mode)) {
        return ENOTDIR;
    }
    return ::access(folder.c_str(), W_OK) != 0 ? errno : 0;
}

// Puts the file's data on the disk before a rename makes it the user's: after a crash the name
// then holds the new file whole or the old one, never an empty file.
bool Sync(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

// Replaces target with file, which takes over the permissions of the file it replaces; 0 or the
// reason it failed.
int Replace(const std::filesystem::path& file, const std::filesystem::path& target)
{
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && ::chmod(file.c_str(), existing.st_mode & 07777) != 0) {
        return errno;
    }
    return ::rename(file.c_str(), target.c_str()) == 0 ? 0 : errno;
}

// Gives file the name `name` unless something has that name already: 0, EEXIST, or the reason it
// failed. A file system without a rename that keeps what is there gets a link and an unlink,
// which also never replace anything.
int AddUnder(const std::filesystem::path& file, const std::filesystem::path& name)
{
    if (::renameat2(AT_FDCWD, file.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL) {
        return errno;
    }
    if (::link(file.c_str(), name.c_str()) != 0) {
        return errno;
    }
    ::unlink(file.c_str());
    return 0;
}

} // namespace

std::unique_ptr<RenderOutput> RenderOutput::Claim(const std::filesystem::path& out, std::string* problem)
{
    const std::optional<std::filesystem::path> target = ResolveLinks(out);
    if (!target) {
        *problem = std::strerror(errno);
        return nullptr;
    }
    const std::filesystem::path folder = target->parent_path().empty() ? "." : target->parent_path();
    if (const int error = FolderState(folder); error != 0) {
        *problem = std::strerror(error);
        return nullptr;
    }
    if (struct stat info {}; ::stat(target->c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        *problem = "not a regular file";
        return nullptr;
    }
    // A hidden name of the output's own, made unique by mkdtemp.
    std::string hidden = ".";
    hidden += target->filename().string();
    hidden += ".XXXXXX";
    std::string working = (folder / hidden).string();
    if (::mkdtemp(working.data()) == nullptr) {
        *problem = std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<RenderOutput>(new RenderOutput(*target, working));
}

RenderOutput::RenderOutput(std::filesystem::path target, std::filesystem::path folder)
    : target_(std::move(target)), folder_(std::move(folder))
{
}

RenderOutput::~RenderOutput()
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        if (FileNumber(WorkingPath(), entry.path())) {
            std::filesystem::remove(entry.path(), error);
        }
    }
    // Anything else in the folder is not this render's, and the folder then stays.
    ::rmdir(folder_.c_str());
}

std::vector<std::filesystem::path> RenderOutput::Place(std::ostream& err, bool* failed)
{
    std::vector<std::pair<int, std::filesystem::path>> written;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        if (const auto n = FileNumber(WorkingPath(), entry.path())) {
            written.emplace_back(*n, entry.path());
        }
    }
    std::sort(written.begin(), written.end());
    std::vector<std::filesystem::path> placed;
    int next = 2;
    for (const auto& [n, file] : written) {
        std::filesystem::path name = n == 1 ? target_ : NumberedPath(target_, next);
        int problem = Sync(file) ? 0 : errno;
        if (problem == 0) {
            problem = n == 1 ? Replace(file, name) : AddUnder(file, name);
        }
        while (n > 1 && problem == EEXIST) {
            name = NumberedPath(target_, ++next);
            problem = AddUnder(file, name);
        }
        if (problem != 0) {
            err << "sonavel-cli: " << name.string() << ": cannot write: " << std::strerror(problem)
                << std::endl;
            *failed = true;
            continue;
        }
        next += n > 1 ? 1 : 0;
        placed.push_back(name);
    }
    if (!placed.empty()) {
        SyncFolder(target_.parent_path().empty() ? "." : target_.parent_path());
    }
    return placed;
}

} // namespace sonavel
