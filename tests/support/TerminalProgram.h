#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sonavel::test {

// A program run on a pseudo-terminal, as a shell user runs it: the test types keys and reads what
// the terminal shows.
class TerminalProgram {
public:
    // `args` starts with the program's path; `environment` adds NAME=VALUE entries.
    TerminalProgram(std::vector<std::string> args, std::vector<std::string> environment);
    ~TerminalProgram();
    TerminalProgram(const TerminalProgram&) = delete;
    TerminalProgram& operator=(const TerminalProgram&) = delete;

    bool Started() const { return child_ > 0; }
    // Writes the keys to the terminal; false when they could not all be written.
    bool Type(const std::string& keys) const;
    // Reads the terminal until `text` has appeared after what earlier waits consumed (at most
    // 30 s); false when it did not.
    bool WaitFor(const std::string& text);
    // Reads the terminal until `condition` holds (at most 30 s); false when it did not.
    bool WaitUntil(const std::function<bool()>& condition);
    // The exit status as a shell shows it (128 + the signal's number), waiting at most 30 s; -1
    // when the program did not end.
    int Wait();
    // Whether the terminal reads lines and echoes again, as before the program ran.
    bool Restored() const;
    const std::string& Screen() const { return screen_; }
    pid_t Pid() const { return child_; }

private:
    // What the terminal shows within `ms`; false when nothing came.
    bool Read(int ms);

    int master_ = -1;
    int terminal_ = -1;
    pid_t child_ = -1;
    int status_ = -1;
    std::string screen_;
    size_t seen_ = 0;
};

} // namespace sonavel::test
