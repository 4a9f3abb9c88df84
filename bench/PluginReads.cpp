#include "PluginReads.h"

#include "platform/Utf.h"

#include <algorithm>
#include <string>

namespace sonavel::bench {

uint64_t ReadThroughPlugin(CPluginCtrl& registry, const std::filesystem::path& file)
{
    const std::u16string path = Utf8ToUtf16(file.string());
    CPlayerPluginIF* plugin = registry.InstanceForFile(path);
    uint64_t frames = 0;
    uint64_t total = 0;
    if (plugin != nullptr && plugin->OpenFile(path.c_str()) == PPI_OK &&
        plugin->GetTotalFrames(&frames) == PPI_OK) {
        constexpr uint64_t kChunk = 32768;
        for (uint64_t first = 0; first < frames; first += kChunk) {
            void* data = nullptr;
            uint32_t bytes = 0;
            if (plugin->SetRange(first, std::min(first + kChunk, frames) - 1) != PPI_OK ||
                plugin->Read(&data, &bytes) != PPI_OK) {
                break;
            }
            total += bytes;
            plugin->ReleaseReadBuffer();
        }
    }
    registry.ReleaseForSource(plugin);
    return total;
}

} // namespace sonavel::bench
