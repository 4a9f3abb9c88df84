#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sonavel {

// A configuration file is small; anything larger is not one and is read as absent.
inline constexpr size_t kMaxConfigFileBytes = 4 * 1024 * 1024;

// The whole file, or nothing when it is missing, unreadable, not a regular file or too large.
std::optional<std::string> ReadConfigText(const std::filesystem::path& path,
                                          size_t maxBytes = kMaxConfigFileBytes);

// The file a chain of symbolic links ends at (which need not exist yet), so that a link that a
// dot-files folder keeps stays a link and the file it names is the one replaced; the path itself
// when it is no link. Nothing, with errno set, for a link that cannot be read or a loop.
std::optional<std::filesystem::path> ResolveLinks(std::filesystem::path path);

// Makes the renames in folder durable.
void SyncFolder(const std::filesystem::path& folder);

// The temporary file a replacement is written to before it takes the file's place.
std::filesystem::path AtomicTempPath(const std::filesystem::path& path);

// Writes text to the temporary file, flushes it to the disk and renames it over path, so that
// path holds either its old or its new content whatever happens meanwhile. A temporary file left
// behind by an earlier crash is replaced. A symbolic link stays in place: the file it leads to is
// replaced, in that file's folder, with its permissions. Anything that is not a regular file (a
// device, a FIFO, a folder) is refused. False with errno set when anything failed; the file is
// then unchanged.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view text);

} // namespace sonavel
