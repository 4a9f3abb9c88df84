#include "tests/plugins/HostileFiles.h"

#include "text/MusicResult.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sonavel::test {

void ExpectRefused(HostedPlugins& hosted, const TempDir& dir, const std::string& extension,
                   const NamedImages& images)
{
    for (const auto& [name, bytes] : images) {
        int32_t result = PPI_OK;
        auto plugin = hosted.Open(dir.Write("bad." + extension, bytes), &result);
        ASSERT_TRUE(plugin) << name;
        EXPECT_EQ(result, PPI_FAIL) << name;
        uint64_t frames = 0;
        EXPECT_EQ(plugin->GetTotalFrames(&frames), PPI_FAIL) << name;
        EXPECT_TRUE(ReadRange(*plugin, 0, 10).empty()) << name;
    }
}

void ExpectCutAndDamagedFilesPlaySafely(HostedPlugins& hosted, const TempDir& dir,
                                        const std::string& extension, const std::vector<uint8_t>& good,
                                        const std::vector<uint8_t>& samples, size_t damageAt)
{
    const std::vector<uint8_t> half(good.begin(),
                                    good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    const auto cut = hosted.ReadThroughSource(dir.Write("cut." + extension, half));
    // What the file holds plays, and the source says that it stops early.
    ASSERT_EQ(cut.result, kResultEndsEarly);
    EXPECT_GT(cut.bytes.size(), 0u);
    EXPECT_LT(cut.bytes.size(), samples.size());
    EXPECT_TRUE(std::equal(cut.bytes.begin(), cut.bytes.end(), samples.begin()));

    auto damaged = good;
    for (size_t i = damageAt; i < std::min(good.size(), damageAt + 300); ++i) {
        damaged[i] ^= 0xA5;
    }
    hosted.ReadThroughSource(dir.Write("damaged." + extension, damaged));
}

} // namespace sonavel::test
