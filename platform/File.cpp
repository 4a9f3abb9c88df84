/*
 * Wraps a read-only POSIX file descriptor. Open turns the UTF-16 path back into its native bytes,
 * accepts only regular files and records their size. ReadAt reads at absolute offsets without
 * moving a shared file position. fd_ of -1 marks the closed state that Close restores.
 */
#include "platform/File.h"

#include "platform/Utf.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavel {

ReadOnlyFile::~ReadOnlyFile()
{
    Close();
}

ReadOnlyFile::OpenError ReadOnlyFile::Open(const std::u16string& path)
{
    // Any earlier descriptor is closed first, so a failed Open leaves the object closed.
    Close();
    const std::string native = PathToNative(path);
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return OpenError::CannotOpen;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        ::close(fd);
        return OpenError::CannotOpen;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return OpenError::NotRegular;
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(info.st_size);
    return OpenError::None;
}

void ReadOnlyFile::Close()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        size_ = 0;
    }
}

int64_t ReadOnlyFile::ReadAt(uint64_t offset, std::span<uint8_t> target) const
{
    // The offset must fit the signed off_t that pread takes.
    if (fd_ < 0 || offset > static_cast<uint64_t>(INT64_MAX)) {
        return -1;
    }
    size_t done = 0;
    while (done < target.size()) {
        const ssize_t got = ::pread(fd_, target.data() + done, target.size() - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return -1;
        }
        // Zero from pread means end of file, so a read straddling the end returns only the bytes
        // before it.
        if (got == 0) {
            break;
        }
        done += static_cast<size_t>(got);
    }
    return static_cast<int64_t>(done);
}

} // namespace sonavel
