#include "drivers/filewriter/FileSequence.h"

#include <charconv>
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

std::optional<int> FileNumber(const std::filesystem::path& path, const std::filesystem::path& file)
{
    if (file == path) {
        return 1;
    }
    const std::string name = file.filename().string();
    const std::string prefix = path.stem().string() + ".";
    const std::string suffix = path.extension().string();
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return std::nullopt;
    }
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size() - suffix.size();
    int n = 0;
    const auto [end, error] = std::from_chars(first, last, n);
    // Only the name NumberedPath makes: no sign, no leading zero, no number below 2.
    if (error != std::errc{} || end != last || n < 2 || NumberedPath(path, n) != file) {
        return std::nullopt;
    }
    return n;
}

} // namespace sonavel
