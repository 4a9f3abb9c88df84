/*
 * Gives POSIX file access for configuration files: size-bounded whole-file reads, symbolic-link
 * resolution and atomic replacement. WriteFileAtomically resolves the target with ResolveLinks and
 * writes the text through WriteAll into the AtomicTempPath file. It then fsyncs that file, renames
 * it over the target and calls SyncFolder on the target's folder. FileDescriptor closes each
 * descriptor on every exit path, and its Close lets the write path see a failing close before the
 * rename.
 */
#include "config/ConfigFileIo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavel {

namespace {

// Closes the descriptor when the scope ends.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd)
        : fd_(fd)
    {
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int Get() const { return fd_; }
    // Closes now, so that a failing close (a late write error) can be seen.
    bool Close()
    {
        const int fd = fd_;
        // fd_ is cleared before the close, so the destructor never closes the same descriptor a
        // second time.
        fd_ = -1;
        return ::close(fd) == 0;
    }

  private:
    int fd_;
};

bool WriteAll(int fd, std::string_view text)
{
    // A short write returns fewer bytes, so the loop goes on with the rest; a call interrupted by
    // a signal is retried.
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace

std::optional<std::string> ReadConfigText(const std::filesystem::path& path, size_t maxBytes)
{
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    // The size from fstat refuses an oversized file before any read; for example, a 5 MiB file
    // against the default 4 MiB limit gives nothing.
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) > maxBytes) {
        return std::nullopt;
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            return text;
        }
        // The file may grow while it is read.
        if (text.size() + static_cast<size_t>(got) > maxBytes) {
            return std::nullopt;
        }
        text.append(buffer, static_cast<size_t>(got));
    }
}

std::optional<std::filesystem::path> ResolveLinks(std::filesystem::path path)
{
    constexpr int kMaxLinks = 40;
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info {};
        // A path that cannot be stat'ed, such as one that does not exist yet, ends the chain and
        // is returned as is, as does a path that is no link.
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return path;
        }
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error) {
            errno = error.value();
            return std::nullopt;
        }
        // A relative target is taken from the link's own folder: /a/b/link pointing to ../c
        // continues at /a/b/../c.
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    errno = ELOOP;
    return std::nullopt;
}

void SyncFolder(const std::filesystem::path& folder)
{
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0) {
        ::fsync(dir.Get());
    }
}

std::filesystem::path AtomicTempPath(const std::filesystem::path& path)
{
    std::filesystem::path temp = path;
    temp += ".tmp";
    return temp;
}

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view text)
{
    const std::optional<std::filesystem::path> resolved = ResolveLinks(target);
    if (!resolved) {
        return false;
    }
    const std::filesystem::path& path = *resolved;
    struct stat existing {};
    const bool exists = ::stat(path.c_str(), &existing) == 0;
    // A missing file is the only stat failure accepted; the new file then gets the permissions
    // that open gives it.
    if (!exists && errno != ENOENT) {
        return false;
    }
    // A device, a FIFO or a folder is never replaced by a regular file.
    if (exists && !S_ISREG(existing.st_mode)) {
        errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    const std::filesystem::path temp = AtomicTempPath(path);
    // O_NOFOLLOW refuses a link at the temporary path, and O_NONBLOCK keeps a FIFO there from
    // blocking the open. The fstat check below then refuses anything that is not a regular file.
    FileDescriptor file(
        ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666));
    struct stat made {};
    if (file.Get() < 0) {
        return false;
    }
    if (::fstat(file.Get(), &made) != 0 || !S_ISREG(made.st_mode)) {
        errno = EINVAL;
        return false;
    }
    // The replacement keeps the permissions of the file it replaces.
    bool written = !exists || ::fchmod(file.Get(), existing.st_mode & 07777) == 0;
    written = written && WriteAll(file.Get(), text) && ::fsync(file.Get()) == 0;
    const bool closed = file.Close();
    if (!written || !closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        // errno is kept across unlink, so the caller sees the failure that stopped the write and
        // not the result of the cleanup.
        const int error = errno;
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    // A bare file name without a folder syncs the current folder.
    SyncFolder(path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path());
    return true;
}

} // namespace sonavel
