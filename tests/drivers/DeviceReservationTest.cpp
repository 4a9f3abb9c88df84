#include "output/AsioDriverRegistry.h"
#include "output/AsioWrapperImpl.h"
#include "tests/drivers/TestHost.h"
#include "tests/output/OutputTestTree.h"
#include "tests/pacedcard/PacedCardSetup.h"
#include "tests/pacedcard/SessionBus.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

namespace sonavel {
namespace {

// A card held by a sound server: the ALSA driver asks for it through the device reservation
// protocol on a private session bus, where a test holder stands in for the sound server.
class DeviceReservationTest : public ::testing::Test {
protected:
    DeviceReservationTest()
    {
        tree_.AddAlsaCard(0, "Test Card", true);
        std::filesystem::copy_file(
            SONAVEL_ALSA_MODULE, tree_.Locations().programFolder / "Drivers" / kAlsaDriverModuleName);
        test::PacedCardOptions options;
        options.busyFile = busyFile_;
        card_ = std::make_unique<test::PacedCardSetup>(dir_.Path() / "card", options);
        alsaConfig_ = std::make_unique<test::ScopedEnv>("ALSA_CONFIG_PATH", card_->AlsaConfigPath());
        pcm_ = std::make_unique<test::ScopedEnv>("SONAVEL_ALSA_PCM", card_->PcmName() + ":CARD=0");
    }

    std::unique_ptr<test::BackgroundProgram> StartHolder(const char* mode)
    {
        return std::make_unique<test::BackgroundProgram>(
            std::vector<std::string>{SONAVEL_TEST_HOLDER, "0", mode, busyFile_.string()});
    }

    std::shared_ptr<CAsioWrapperImpl> Open(ASIOError expectedInit)
    {
        auto wrapper = std::make_shared<CAsioWrapperImpl>(tree_.Locations());
        EXPECT_TRUE(wrapper->LoadDriver(u"Test Card"));
        ASIODriverInfo info{};
        EXPECT_EQ(wrapper->Init(&info), expectedInit) << info.errorMessage;
        error_ = info.errorMessage;
        return wrapper;
    }

    test::TempDir dir_;
    std::filesystem::path busyFile_ = dir_.Path() / "held";
    test::OutputTestTree tree_;
    std::unique_ptr<test::PacedCardSetup> card_;
    std::unique_ptr<test::ScopedEnv> alsaConfig_;
    std::unique_ptr<test::ScopedEnv> pcm_;
    std::string error_;
};

TEST_F(DeviceReservationTest, AHolderThatReleasesHandsTheCardOverAndGetsItBackAfterwards)
{
    test::SessionBus bus;
    const auto holder = StartHolder("release");
    ASSERT_TRUE(holder->WaitForLine("holding"));
    {
        auto wrapper = Open(ASE_OK);
        EXPECT_TRUE(holder->WaitForLine("released"));
        ASSERT_EQ(wrapper->SetSampleRate(44100), ASE_OK);
        {
            test::TestHost host(wrapper, true);
            ASSERT_EQ(host.CreateBuffers(2, 512), ASE_OK);
            ASSERT_EQ(wrapper->Start(), ASE_OK);
            EXPECT_TRUE(host.WaitForSwitches(20));
            // The reservation is held while playing: the holder does not take the card back.
            EXPECT_FALSE(std::filesystem::exists(busyFile_));
            EXPECT_EQ(wrapper->Stop(), ASE_OK);
        }
        EXPECT_EQ(wrapper->Exit(), ASE_OK);
    }
    EXPECT_TRUE(holder->WaitForLine("holding", 2)) << "the card was not given back";
    EXPECT_NE(card_->Log().find("hw format="), std::string::npos);
}

TEST_F(DeviceReservationTest, ARefusalOrNoBusIsAnErrorThatNamesTheCause)
{
    {
        test::SessionBus bus;
        const auto holder = StartHolder("refuse");
        ASSERT_TRUE(holder->WaitForLine("holding"));
        Open(ASE_NotPresent);
        EXPECT_NE(error_.find("busy: Test Sound Server holds it and refused"), std::string::npos) << error_;
    }
    // Without a session bus nobody can be asked.
    std::filesystem::create_directories(busyFile_.parent_path());
    std::ofstream(busyFile_) << "held by a program that was never asked\n";
    const test::ScopedEnv noRuntime("XDG_RUNTIME_DIR", (dir_.Path() / "no-runtime").string());
    Open(ASE_NotPresent);
    EXPECT_NE(error_.find("busy"), std::string::npos) << error_;
    EXPECT_NE(error_.find("no session bus"), std::string::npos) << error_;
}

} // namespace
} // namespace sonavel
