#include "output/AsioWrapperImpl.h"
#include "output/RendererLibrary.h"
#include "tests/drivers/TestHost.h"
#include "tests/output/OutputTestTree.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace sonavel {
namespace {

// An ALSA device that shows the channel map (comma-separated positions) of a sound server playing
// that layout: a route onto a null device, which keeps every channel. (The null device's own
// chmap option is not freed when the device closes.)
std::string ServerPcm(const std::string& chmap)
{
    const auto channels = static_cast<int>(std::count(chmap.begin(), chmap.end(), ',')) + 1;
    std::string table;
    for (int channel = 0; channel < channels; ++channel) {
        table += std::to_string(channel) + "." + std::to_string(channel) + " 1 ";
    }
    return "{ type route slave { pcm { type null } channels " + std::to_string(channels) + " } ttable { " +
        table + "} chmap [ \"" + chmap + "\" ] }";
}

// The file plugin in front of the server keeps what the stream carried.
TEST(SharedModeDriverTest, TheStreamCarriesTheChannelsTheHostGaveBuffers)
{
    struct Case {
        const char* chmap;
        AsioLong buffers;
    };
    const Case cases[] = {
        {"FL,FR", 2},
        // A 5.1 track on a stereo server is not cut to two channels, nor stereo made 5.1.
        {"FL,FR", 6},
        {"FL,FR,FC,LFE,RL,RR", 2},
        {"FL,FR", 1},
        {"FL,FR,FC,LFE,RL,RR,SL,SR,RLC,RRC", 8},
    };
    test::TempDir dir;
    test::OutputTestTree tree;
    std::filesystem::copy_file(SONAVEL_OSMERUN_MODULE, tree.Locations().programFolder / kRendererLibraryName);
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chmap);
        // A configuration file of its own per case: ALSA reloads its configuration only when the
        // list of files changes or one of them does, which a rewrite within a second may not show.
        const std::string name = std::to_string(++number);
        const auto out = dir.Path() / (name + ".raw");
        const auto config = dir.WriteText(name + ".conf",
            "pcm.sonavel_server " + ServerPcm(c.chmap) + "\n"
            "pcm.default { type file slave.pcm \"sonavel_server\" file \"" + out.string() +
                "\" format \"raw\" hint.description \"Test Server\" }\n");
        const test::ScopedEnv alsa("ALSA_CONFIG_PATH", config.string());
        auto wrapper = std::make_shared<CAsioWrapperImpl>(tree.Locations());
        ASSERT_TRUE(wrapper->LoadDriver(u"WASAPI: Test Server"));
        ASIODriverInfo info{};
        ASSERT_EQ(wrapper->Init(&info), ASE_OK) << info.errorMessage;
        AsioLong in = 0;
        AsioLong channels = 0;
        ASSERT_EQ(wrapper->GetChannels(&in, &channels), ASE_OK);
        EXPECT_EQ(channels, 8) << "the most channels a stream may carry";
        ASSERT_EQ(wrapper->SetSampleRate(48000), ASE_OK);
        constexpr int kSwitches = 4;
        constexpr AsioLong kFrames = 256;
        {
            test::TestHost host(wrapper, true, kSwitches);
            ASSERT_EQ(host.CreateBuffers(static_cast<int32_t>(c.buffers), kFrames), ASE_OK);
            ASSERT_EQ(wrapper->Start(), ASE_OK);
            ASSERT_TRUE(host.WaitForSwitches(kSwitches));
        }
        EXPECT_EQ(wrapper->Exit(), ASE_OK);
        // The half filled in the switch that stopped the stream is not played.
        EXPECT_EQ(std::filesystem::file_size(out),
            size_t{kSwitches - 1} * kFrames * static_cast<size_t>(c.buffers) * 4);
    }
}

} // namespace
} // namespace sonavel
