#include "drivers/filewriter/FileSequence.h"

#include <map>
#include <mutex>

namespace sonavel {

int NextFileNumber(const std::filesystem::path& out)
{
    static std::mutex mutex;
    static std::map<std::filesystem::path, int> numbers;
    std::lock_guard guard(mutex);
    return ++numbers[out.lexically_normal()];
}

std::filesystem::path NumberedPath(const std::filesystem::path& path, int n)
{
    if (n <= 1) {
        return path;
    }
    std::filesystem::path numbered = path.parent_path() / path.stem();
    numbered += ".";
    numbered += std::to_string(n);
    numbered += path.extension();
    return numbered;
}

} // namespace sonavel
