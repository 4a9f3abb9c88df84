#include "tests/plugins/PcmDelivery.h"

#include "text/MusicResult.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sonavel::test {

void ExpectDeliversExactly(HostedPlugins& hosted, const std::filesystem::path& file,
                           const std::u16string& formatName, const PcmLayout& layout, uint16_t formatTag,
                           const std::vector<uint8_t>& samples)
{
    const uint32_t frameBytes = layout.channels * SampleBytes(layout);
    const uint64_t frames = samples.size() / frameBytes;
    const auto whole = hosted.ReadThroughSource(file);
    ASSERT_EQ(whole.result, kResultOk);
    const WAVEFORMATEX& f = whole.info.format;
    EXPECT_EQ(whole.info.formatName, formatName);
    EXPECT_EQ(f.wFormatTag, formatTag);
    EXPECT_EQ(f.nChannels, layout.channels);
    EXPECT_EQ(f.nSamplesPerSec, layout.rate);
    EXPECT_EQ(f.wBitsPerSample, 8 * SampleBytes(layout));
    EXPECT_EQ(f.nBlockAlign, frameBytes);
    EXPECT_EQ(whole.info.dataBytes, samples.size());
    EXPECT_EQ(whole.info.lengthFrames, (frames * 75 + layout.rate - 1) / layout.rate);
    EXPECT_TRUE(whole.bytes == samples);

    int32_t opened = PPI_FAIL;
    auto plugin = hosted.Open(file, &opened);
    ASSERT_EQ(opened, PPI_OK);
    for (const uint64_t first :
         {uint64_t{4097}, uint64_t{0}, uint64_t{4095}, frames / 2, frames / 3, uint64_t{1}, frames - 7}) {
        const uint64_t last = std::min<uint64_t>(first + 5000, frames - 1);
        const auto got = ReadRange(*plugin, first, last);
        const std::vector<uint8_t> want(samples.begin() + static_cast<std::ptrdiff_t>(first * frameBytes),
                                        samples.begin() +
                                            static_cast<std::ptrdiff_t>((last + 1) * frameBytes));
        EXPECT_TRUE(got == want) << "from frame " << first;
    }
}

} // namespace sonavel::test
