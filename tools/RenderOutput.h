#pragma once

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace sonavel {

// Where a render writes: a folder of its own beside the output, so that nothing of the user's is
// touched while the music plays. When the render ends, each whole file the file writer left there
// takes its place: the first replaces the output in one rename (a link to it stays a link), the
// later ones take the first free numbered names beside it (NAME.2.wav, NAME.3.wav ...), since a
// numbered name already in use may be anyone's file. A file whose write failed was removed by the
// writer, so the old output then stays as it was.
class RenderOutput {
  public:
    // Null with the reason when `out` cannot take a render: its folder is missing or not writable,
    // or `out` exists and is not a regular file.
    static std::unique_ptr<RenderOutput> Claim(const std::filesystem::path& out, std::string* problem);
    // Removes the working folder with the files of this render that are still in it.
    ~RenderOutput();
    RenderOutput(const RenderOutput&) = delete;
    RenderOutput& operator=(const RenderOutput&) = delete;

    // The path the file writer is given.
    std::filesystem::path WorkingPath() const { return folder_ / target_.filename(); }
    // Moves the finished files into place in the order they were written and returns where they
    // went. A file that cannot be moved is named on err with the reason and removed; failed is
    // then set.
    std::vector<std::filesystem::path> Place(std::ostream& err, bool* failed);

  private:
    RenderOutput(std::filesystem::path target, std::filesystem::path folder);

    // The output with its links resolved: the file that is replaced.
    std::filesystem::path target_;
    std::filesystem::path folder_;
};

} // namespace sonavel
