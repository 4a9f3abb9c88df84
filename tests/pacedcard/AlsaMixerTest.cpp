#include "drivers/alsa/AlsaMixer.h"
#include "tests/pacedcard/PacedCardSetup.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace sonavel {
namespace {

TEST(AlsaMixerTest, TheControlOfAPcmIsItsCardsOrTheControlOfTheSameName)
{
    const std::pair<const char*, const char*> cases[] = {
        {"hw:1", "hw:1"},
        {"hw:1,0", "hw:1"},
        {"hw:CARD=DAC,DEV=0", "hw:DAC"},
        {"hw:DAC,1", "hw:DAC"},
        {"plughw:0,0", "hw:0"},
        {"plughw:CARD=Audio", "hw:Audio"},
        {"hw:DEV=1", "hw:DEV=1"},
        {"sonavel_paced", "sonavel_paced"},
        {"mydac:CARD=0", "mydac:CARD=0"},
    };
    for (const auto& [pcm, control] : cases) {
        EXPECT_EQ(AlsaMixer::ControlNameOf(pcm), control) << pcm;
    }
}

TEST(AlsaMixerTest, TheCardsVolumeIsReadAndSetThroughItsControl)
{
    test::TempDir dir;
    test::PacedCardOptions withMixer;
    withMixer.mixerVolume = 40;
    const test::PacedCardSetup card(dir.Path() / "mixer", withMixer);
    const test::PacedCardSetup plain(dir.Path() / "plain", test::PacedCardOptions{}, "sonavel_plain");
    // Both cards in one configuration, as ALSA reads it once per process for every open.
    const std::string configs = card.AlsaConfigPath() + ":" + (dir.Path() / "plain" / "asound.conf").string();
    setenv("ALSA_CONFIG_PATH", configs.c_str(), 1);

    const auto mixer = AlsaMixer::Open(card.PcmName());
    ASSERT_NE(mixer, nullptr);
    EXPECT_EQ(mixer->ElementName(), "Master");
    EXPECT_DOUBLE_EQ(mixer->Volume(), 0.4);
    struct Step {
        double set;
        bool taken;
        long stored;
    };
    const Step steps[] = {
        {0.75, true, 75}, {0.333, true, 33}, {2.0, true, 100}, {-1.0, true, 0}, {NAN, false, 0}};
    for (const Step& step : steps) {
        EXPECT_EQ(mixer->SetVolume(step.set), step.taken) << step.set;
        EXPECT_EQ(card.MixerVolume(), step.stored) << step.set;
    }
    // Another program's change is seen at the next look.
    ASSERT_TRUE(mixer->SetVolume(0.5));
    EXPECT_DOUBLE_EQ(AlsaMixer::Open(card.PcmName())->Volume(), 0.5);

    EXPECT_EQ(AlsaMixer::Open(plain.PcmName()), nullptr);
    EXPECT_EQ(AlsaMixer::Open("hw:CARD=NoSuchCard,DEV=0"), nullptr);
    EXPECT_EQ(AlsaMixer::Open(""), nullptr);
}

} // namespace
} // namespace sonavel
