#include "tests/support/BusyCores.h"

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace sonavel::test {

BusyCores::BusyCores()
{
    for (pid_t& pid : pids_) {
        char sh[] = "sh";
        char c[] = "-c";
        char loop[] = "while :; do :; done";
        char* argv[] = {sh, c, loop, nullptr};
        if (posix_spawnp(&pid, "sh", nullptr, nullptr, argv, environ) != 0) {
            pid = 0;
        }
    }
}

BusyCores::~BusyCores()
{
    for (const pid_t pid : pids_) {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}

} // namespace sonavel::test
