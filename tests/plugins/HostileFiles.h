#pragma once

#include "tests/plugins/HostedPlugins.h"
#include "tests/support/TempDir.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sonavel::test {

using NamedImages = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Each image, written as a file with the extension, is refused: the open fails, and neither a
// length nor a frame comes from the instance.
void ExpectRefused(HostedPlugins& hosted, const TempDir& dir, const std::string& extension,
                   const NamedImages& images);

// The good file cut at half plays a part of `samples` from their start, sample for sample; damaged
// in 300 bytes from `damageAt` on, it plays or fails, but never crashes or hangs.
void ExpectCutAndDamagedFilesPlaySafely(HostedPlugins& hosted, const TempDir& dir,
                                        const std::string& extension, const std::vector<uint8_t>& good,
                                        const std::vector<uint8_t>& samples, size_t damageAt);

} // namespace sonavel::test
