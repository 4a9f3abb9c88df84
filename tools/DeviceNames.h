#pragma once

#include <string>
#include <vector>

namespace sonavel {

class CAsioWrapperImpl;

// Every registered driver whose module is present and every sound-server device, by the name that
// loads it (the names `devices --all` prints).
std::vector<std::string> LoadableDeviceNames(const CAsioWrapperImpl& wrapper);

} // namespace sonavel
