#include "output/AsioWrapperImpl.h"
#include "tests/drivers/TestHost.h"
#include "tests/output/OutputTestTree.h"
#include "tests/pacedcard/PacedCardSetup.h"
#include "tests/pacedcard/SessionBus.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace sonavel {
namespace {

// The card held by a test holder on a private session bus, standing in for a sound server.
struct HeldCard {
    test::SessionBus bus;
    std::unique_ptr<test::BackgroundProgram> holder;
};

// The ALSA driver against the paced test card, which keeps real time like a USB DAC.
class PacedCardDriverTest : public ::testing::Test {
protected:
    // The card the driver opens next, registered by a file naming its PCM with `arguments`
    // (":CARD=0") as a hw device would be.
    void UseCard(const test::PacedCardOptions& options, const std::string& arguments = {})
    {
        // A folder per card: ALSA rereads a configuration only when its files change.
        card_ = std::make_unique<test::PacedCardSetup>(
            dir_.Path() / ("card" + std::to_string(++cards_)), options);
        // The old variable goes first: ending its scope unsets it.
        alsaConfig_.reset();
        alsaConfig_ = std::make_unique<test::ScopedEnv>("ALSA_CONFIG_PATH", card_->AlsaConfigPath());
        const std::string device = card_->PcmName() + arguments;
        tree_.AddRegistration("test-card", "Test Card", SONAVEL_ALSA_MODULE, false, device);
    }

    std::shared_ptr<CAsioWrapperImpl> Open(
        const test::PacedCardOptions& options, ASIOError expectedInit = ASE_OK)
    {
        UseCard(options);
        return OpenDriver(expectedInit);
    }

    std::shared_ptr<CAsioWrapperImpl> OpenDriver(ASIOError expectedInit)
    {
        auto wrapper = std::make_shared<CAsioWrapperImpl>(tree_.Locations());
        EXPECT_TRUE(wrapper->LoadDriver(u"Test Card"));
        ASIODriverInfo info{};
        EXPECT_EQ(wrapper->Init(&info), expectedInit) << info.errorMessage;
        error_ = info.errorMessage;
        return wrapper;
    }

    test::TempDir dir_;
    test::OutputTestTree tree_;
    std::unique_ptr<test::PacedCardSetup> card_;
    std::unique_ptr<test::ScopedEnv> alsaConfig_;
    // Makes the card busy while a holder, which releases it or refuses, holds its reservation.
    std::unique_ptr<HeldCard> HoldCard(const char* mode)
    {
        test::PacedCardOptions options;
        options.busyFile = BusyFile();
        UseCard(options, ":CARD=0");
        auto held = std::make_unique<HeldCard>();
        held->holder = std::make_unique<test::BackgroundProgram>(
            std::vector<std::string>{SONAVEL_TEST_HOLDER, "0", mode, BusyFile().string()});
        EXPECT_TRUE(held->holder->WaitForLine("holding"));
        return held;
    }

    std::filesystem::path BusyFile() const { return dir_.Path() / "held"; }

    std::string error_;
    int cards_ = 0;
};

TEST_F(PacedCardDriverTest, KeepsADeepRingReportsThePlayedPositionAndLosesWhatAStopCuts)
{
    auto wrapper = Open({});
    ASSERT_EQ(wrapper->SetSampleRate(96000), ASE_OK);
    std::vector<uint8_t> given;
    ASIOSamples position = 0;
    int switchesAtPosition = 0;
    {
        // One requested channel: the stereo card still opens with its two.
        test::TestHost host(wrapper, true);
        ASSERT_EQ(host.CreateBuffers(1, 256), ASE_OK);
        AsioLong in = 0, latency = 0;
        ASSERT_EQ(wrapper->GetLatencies(&in, &latency), ASE_OK);
        EXPECT_GE(latency, 9600);
        ASSERT_EQ(wrapper->Start(), ASE_OK);
        // Half a second of 96 kHz in halves of 256 frames, after the ring was filled.
        ASSERT_TRUE(host.WaitForSwitches(260));
        ASIOTimeStamp stamp = 0;
        ASSERT_EQ(wrapper->GetSamplePosition(&position, &stamp), ASE_OK);
        switchesAtPosition = host.Switches();
        ASSERT_EQ(wrapper->Stop(), ASE_OK);
        given = host.Interleaved(4);
    }
    wrapper->Exit();
    // The card plays what is 100 ms or more behind the writer.
    EXPECT_GT(position, 0);
    EXPECT_LE(position + 9600 - 256, static_cast<ASIOSamples>(switchesAtPosition) * 256);

    const auto configurations = card_->Configurations();
    ASSERT_EQ(configurations, std::vector<std::string>{"S32_LE 96000 2"});
    const std::string log = card_->Log();
    const auto period = std::stoul(log.substr(log.find("period=") + 7));
    const auto ring = std::stoul(log.substr(log.find("buffer=") + 7));
    EXPECT_GE(period, 960u) << log;
    EXPECT_LE(period, 2400u) << log;
    EXPECT_GE(ring, 9600u) << log;
    EXPECT_EQ(card_->Underruns(), 0u) << log;

    // The second channel the card needed is silent; the first carries the host's words. What the
    // ring still held at the stop was never played.
    const auto played = card_->Recording();
    ASSERT_EQ(played.size() % 8, 0u);
    ASSERT_GE(played.size() / 8, static_cast<size_t>(position));
    ASSERT_LT(played.size() / 2 + 9600 * 4, given.size());
    for (size_t frame = 0; frame < played.size() / 8; ++frame) {
        ASSERT_TRUE(std::equal(&played[frame * 8], &played[frame * 8 + 4], &given[frame * 4])) << frame;
        ASSERT_EQ(test::ReadLe32(played, frame * 8 + 4), 0u) << frame;
    }
}

TEST_F(PacedCardDriverTest, AVanishedCardIsReportedOnceAndEndsTheSwitches)
{
    test::PacedCardOptions options;
    options.vanishAfterSeconds = 0.4;
    auto wrapper = Open(options);
    ASSERT_EQ(wrapper->SetSampleRate(44100), ASE_OK);
    test::TestHost host(wrapper, false);
    ASSERT_EQ(host.CreateBuffers(2, 512), ASE_OK);
    ASSERT_EQ(wrapper->Start(), ASE_OK);
    ASSERT_TRUE(host.WaitForResetRequest());
    const auto requests = host.ResetRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_GT(requests[0], 30u);
    EXPECT_EQ(static_cast<size_t>(host.Switches()), requests[0]);
    EXPECT_NE(card_->Log().find("vanished"), std::string::npos);
    EXPECT_EQ(wrapper->Stop(), ASE_OK);
    EXPECT_EQ(static_cast<size_t>(host.Switches()), requests[0]);
}

TEST_F(PacedCardDriverTest, CardsThatCannotPlayTheStreamSayWhy)
{
    {
        test::PacedCardOptions options;
        options.formats = "U8,S8";
        auto wrapper = Open(options, ASE_NotPresent);
        EXPECT_NE(error_.find("plays none of the supported sample formats"), std::string::npos) << error_;
    }
    {
        test::PacedCardOptions options;
        options.rates = "44100,48000";
        auto wrapper = Open(options);
        EXPECT_EQ(wrapper->CanSampleRate(48000), ASE_OK);
        EXPECT_EQ(wrapper->CanSampleRate(96000), ASE_NoClock);
        EXPECT_EQ(wrapper->SetSampleRate(96000), ASE_NoClock);
    }
}

TEST_F(PacedCardDriverTest, AHolderThatReleasesHandsTheCardOverAndGetsItBackAfterwards)
{
    const auto held = HoldCard("release");
    const auto& holder = held->holder;
    {
        auto wrapper = OpenDriver(ASE_OK);
        EXPECT_TRUE(holder->WaitForLine("released"));
        ASSERT_EQ(wrapper->SetSampleRate(44100), ASE_OK);
        {
            test::TestHost host(wrapper, true);
            ASSERT_EQ(host.CreateBuffers(2, 512), ASE_OK);
            ASSERT_EQ(wrapper->Start(), ASE_OK);
            EXPECT_TRUE(host.WaitForSwitches(20));
            // The reservation is held while playing: the holder does not take the card back.
            EXPECT_FALSE(std::filesystem::exists(BusyFile()));
            EXPECT_EQ(wrapper->Stop(), ASE_OK);
        }
        EXPECT_EQ(wrapper->Exit(), ASE_OK);
    }
    EXPECT_TRUE(holder->WaitForLine("holding", 2)) << "the card was not given back";
    EXPECT_NE(card_->Log().find("hw format="), std::string::npos);
}

TEST_F(PacedCardDriverTest, ARefusalOrNoBusIsAnErrorThatNamesTheCause)
{
    {
        const auto held = HoldCard("refuse");
        OpenDriver(ASE_NotPresent);
        EXPECT_NE(error_.find("busy: Test Sound Server holds it and refused"), std::string::npos) << error_;
    }
    // Without a session bus nobody can be asked.
    std::ofstream(BusyFile()) << "held by a program that was never asked\n";
    const test::ScopedEnv noRuntime("XDG_RUNTIME_DIR", (dir_.Path() / "no-runtime").string());
    OpenDriver(ASE_NotPresent);
    EXPECT_NE(error_.find("busy"), std::string::npos) << error_;
    EXPECT_NE(error_.find("no session bus"), std::string::npos) << error_;
}

// Milliseconds from `commanded` to the card's first halt at or after it; -1 when it never halted.
double HaltLatencyMs(const std::vector<int64_t>& halts, std::chrono::steady_clock::time_point commanded)
{
    const int64_t at =
        std::chrono::duration_cast<std::chrono::nanoseconds>(commanded.time_since_epoch()).count();
    for (const int64_t halt : halts) {
        if (halt >= at) {
            return static_cast<double>(halt - at) / 1e6;
        }
    }
    return -1;
}

// Pauses and resumes at the start (before the card began to play), in the middle and twice in a
// row, on a card that pauses itself and on one that cannot, for PCM and native DSD. The card plays
// a whole prefix of what the host gave: nothing lost, nothing repeated, nothing played while paused.
TEST_F(PacedCardDriverTest, PauseAndResumeKeepEveryFrameInOrder)
{
    struct Case {
        const char* name;
        bool canPause;
        const char* format;
        ASIOIoFormatType io;
        ASIOSampleRate rate;
        AsioLong half;
        size_t sampleBytes;
    };
    const Case cases[] = {
        {"S16 44.1k, card pauses", true, "S16_LE", kASIOPCMFormat, 44100, 441, 2},
        {"S16 44.1k, card cannot pause", false, "S16_LE", kASIOPCMFormat, 44100, 441, 2},
        {"S32 96k, card pauses", true, "S32_LE", kASIOPCMFormat, 96000, 1000, 4},
        {"S32 96k, card cannot pause", false, "S32_LE", kASIOPCMFormat, 96000, 1000, 4},
        {"DSD64 native, card pauses", true, "DSD_U32_BE", kASIODSDFormat, 2822400, 28224, 4},
        {"DSD64 native, card cannot pause", false, "DSD_U32_BE", kASIODSDFormat, 2822400, 28224, 4},
    };
    double worstLatencyMs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::PacedCardOptions options;
        options.formats = c.format;
        options.canPause = c.canPause;
        auto wrapper = Open(options);
        ASIOIoFormat format{};
        format.FormatType = c.io;
        ASSERT_EQ(wrapper->Future(kAsioSetIoFormat, &format), ASE_SUCCESS);
        ASSERT_EQ(wrapper->SetSampleRate(c.rate), ASE_OK);
        std::vector<uint8_t> given;
        size_t givenAtLastPause = 0;
        std::vector<std::chrono::steady_clock::time_point> pauses;
        // The pauses that surely found the card playing.
        std::vector<size_t> measured;
        {
            test::TestHost host(wrapper, true);
            ASSERT_EQ(host.CreateBuffers(2, c.half), ASE_OK);
            // A listener's pause: the card is held for a while, and no switch comes meanwhile.
            const auto pauseFor = [&](std::chrono::milliseconds held) {
                pauses.push_back(std::chrono::steady_clock::now());
                ASSERT_EQ(wrapper->Future(kAsioPauseStream, nullptr), ASE_SUCCESS);
                const int switches = host.Switches();
                givenAtLastPause = host.Interleaved(c.sampleBytes).size();
                std::this_thread::sleep_for(held);
                EXPECT_EQ(host.Switches(), switches) << "a switch while paused";
                ASSERT_EQ(wrapper->Future(kAsioResumeStream, nullptr), ASE_SUCCESS);
            };
            EXPECT_EQ(wrapper->Future(kAsioResumeStream, nullptr), ASE_InvalidMode);
            ASSERT_EQ(wrapper->Start(), ASE_OK);
            pauseFor(std::chrono::milliseconds(150));
            // The ring (about 300 ms) is some 30 halves: 45 switches on, the card plays.
            for (int playing = 0; playing < 2; ++playing) {
                ASSERT_TRUE(host.WaitForSwitches(host.Switches() + 45));
                measured.push_back(pauses.size());
                pauseFor(std::chrono::milliseconds(300));
            }
            // Twice in a row: the second pause comes as soon as the switches go on.
            pauseFor(std::chrono::milliseconds(50));
            ASSERT_TRUE(host.WaitForSwitches(host.Switches() + 1));
            pauseFor(std::chrono::milliseconds(50));
            // Played until what the card held at the last pause has long been heard.
            ASSERT_TRUE(host.WaitForSwitches(host.Switches() + 45));
            ASSERT_EQ(wrapper->Stop(), ASE_OK);
            EXPECT_EQ(wrapper->Future(kAsioPauseStream, nullptr), ASE_InvalidMode);
            given = host.Interleaved(c.sampleBytes);
        }
        wrapper->Exit();
        const auto played = card_->Recording();
        ASSERT_GE(played.size(), givenAtLastPause) << "what the card held at the pause was not played";
        ASSERT_LE(played.size(), given.size());
        const auto mismatch = std::mismatch(played.begin(), played.end(), given.begin());
        EXPECT_EQ(mismatch.first, played.end())
            << "the card's play breaks off at byte " << (mismatch.first - played.begin()) << " of "
            << played.size();
        const std::string log = card_->Log();
        EXPECT_EQ(card_->Underruns(), 0u) << log;
        EXPECT_EQ(log.find("pause ") != std::string::npos, c.canPause) << log;
        // The card stops within 50 ms of each pause that found it playing.
        const auto halts = card_->ClockHalts();
        EXPECT_GE(halts.size(), measured.size() + 1) << log;
        for (const size_t i : measured) {
            const double latency = HaltLatencyMs(halts, pauses[i]);
            EXPECT_GE(latency, 0) << "pause " << i << " did not halt the card\n" << log;
            EXPECT_LE(latency, 50) << "pause " << i;
            worstLatencyMs = std::max(worstLatencyMs, latency);
        }
    }
    std::printf("slowest pause, command to the card's halt: %.2f ms\n", worstLatencyMs);
}

} // namespace
} // namespace sonavel
