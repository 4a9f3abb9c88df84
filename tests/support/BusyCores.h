#pragma once

#include <sys/types.h>

namespace sonavel::test {

// Two shell loops that keep both cores of the machine busy for as long as the object lives, so
// that a test meets the scheduling delays a loaded machine brings.
class BusyCores {
public:
    BusyCores();
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;
    ~BusyCores();

private:
    pid_t pids_[2] = {0, 0};
};

} // namespace sonavel::test
