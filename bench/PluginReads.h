#pragma once

#include "plugin-host/PluginCtrl.h"

#include <cstdint>
#include <filesystem>

namespace sonavel::bench {

// Reads a whole file straight from a plug-in instance, about a second of audio per read as the
// music source asks; the bytes delivered.
uint64_t ReadThroughPlugin(CPluginCtrl& registry, const std::filesystem::path& file);

} // namespace sonavel::bench
