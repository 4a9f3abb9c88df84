#pragma once

#include "tests/plugins/HostedPlugins.h"
#include "tests/plugins/ToneSamples.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sonavel::test {

// The file, read whole through the plug-in music source, is described as PCM of the layout under
// the format text and tag (1 integer, 3 float) and delivers exactly `samples`; reads forward,
// backward, across block boundaries and at the very end start at the exact frame.
void ExpectDeliversExactly(HostedPlugins& hosted, const std::filesystem::path& file,
                           const std::u16string& formatName, const PcmLayout& layout, uint16_t formatTag,
                           const std::vector<uint8_t>& samples);

} // namespace sonavel::test
