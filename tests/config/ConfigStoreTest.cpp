/*
 * Tests the configuration store end to end under a temporary XDG_CONFIG_HOME. Start-up creates the
 * folder but no file, and loading tolerates letter case, a byte-order mark, CRLF and junk values.
 * Saving keeps foreign lines and sections, and an interrupted or failed save leaves the saved file
 * intact. Device choice and folder lookup are checked as well. ScopedEnv limits each environment
 * change to one test.
 */
#include "config/AppConfigData.h"
#include "config/ConfigFileIo.h"
#include "config/AppConfigDataIniFileBackend.h"
#include "config/ConfigLocation.h"
#include "config/ConfigStartup.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>

namespace sonavel {
namespace {

namespace fs = std::filesystem;

// The exact text Save writes for defaults: sections in this order, a blank line between them, LF
// line ends.
constexpr char kDefaultFile[] =
    "[Window]\nX=0\nY=0\n\n"
    "[Config]\nDevice=\nMp3Gapless=true\nThrGapless=-45\nDecodeMode=0\nRamMode=0\n"
    "RepeatMode=0\nShuffleMode=0\n\n"
    "[Playlist]\nFile=\n";

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value)
        : name_(name)
    {
        // The old value is copied because the pointer getenv returns may not survive the setenv
        // below.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value, 1);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    // A variable that was unset before is unset again rather than left empty.
    ~ScopedEnv()
    {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    // The caller's pointer is kept as it is, so the name must outlive the object; every use here
    // passes a literal.
    const char* name_;
    std::optional<std::string> old_;
};

class ConfigStoreTest : public ::testing::Test {
  protected:
    std::string ReadConfig() const
    {
        const auto bytes = test::ReadFileBytes(IniPath());
        return {bytes.begin(), bytes.end()};
    }
    void WriteConfig(const std::string& text) const
    {
        fs::create_directories(Folder());
        temp.WriteText((Folder() / kConfigFileName).lexically_relative(temp.Path()).string(), text);
    }
    fs::path Folder() const { return temp.Path() / "xdg" / kConfigCompanyName / kConfigProductName; }
    fs::path IniPath() const { return Folder() / kConfigFileName; }

    test::TempDir temp;
    // Declared after temp, so temp is constructed first (members initialise in declaration order)
    // and its path is valid here.
    ScopedEnv xdg{"XDG_CONFIG_HOME", (temp.Path() / "xdg").c_str()};
};

TEST_F(ConfigStoreTest, FirstStartCreatesTheFolderAndKeepsDefaults)
{
    const auto config = LoadStartupConfig();
    EXPECT_TRUE(fs::is_directory(Folder()));
    // Defaults alone write nothing; only Save creates the file, and its text must equal
    // kDefaultFile.
    EXPECT_FALSE(fs::exists(IniPath()));
    EXPECT_EQ(config->thrGapless.value, -45);
    EXPECT_TRUE(config->mp3Gapless.value);
    EXPECT_EQ(config->device.value, u"");

    config->Save();
    EXPECT_EQ(ReadConfig(), kDefaultFile);
}

TEST_F(ConfigStoreTest, LoadsWhateverLineEndsAndMarksTheFileHas)
{
    const std::string lines[] = {
        "[WINDOW]",
        "x=-20",
        "[Unknown]",
        "Device=not this one",
        "[config]",
        "Device=WASAPI: Speakers (USB)",
        "Mp3Gapless=True",
        "ThrGapless=-90",
        "DecodeMode=1 junk",
        "RamMode=garbage",
        "RepeatMode=2",
        "[Playlist]",
        "File=\"/music/list one.ppl\"",
    };
    for (const char* bom : {"", "\xEF\xBB\xBF"}) {
        for (const char* eol : {"\n", "\r\n"}) {
            // Four runs: with and without the byte-order mark, each with LF and with CRLF.
            SCOPED_TRACE(testing::Message() << "bom " << (*bom != 0) << " crlf " << (eol[1] != 0));
            std::string text = bom;
            for (const auto& line : lines) {
                text += line + eol;
            }
            WriteConfig(text);

            // What the file holds, before start-up forces the two gapless settings.
            CAppConfigData raw;
            // Exchange with false loads into raw, showing the file's own values before start-up
            // overrides any.
            CAppConfigDataIniBackend(IniPath()).Exchange(raw, false);
            EXPECT_FALSE(raw.mp3Gapless.value); // only "true" is true
            EXPECT_EQ(raw.thrGapless.value, -90);

            const auto config = LoadStartupConfig();
            EXPECT_EQ(config->x.value, -20);
            EXPECT_EQ(config->y.value, 0);
            // The Device line under [Unknown] is ignored; only the one under [config] counts.
            EXPECT_EQ(config->device.value, u"WASAPI: Speakers (USB)");
            EXPECT_TRUE(config->mp3Gapless.value);
            // Start-up resets the gapless pair to true and -45, whatever the file holds.
            EXPECT_EQ(config->thrGapless.value, -45);
            // "1 junk" reads as its leading number, while "garbage" leaves the default 0.
            EXPECT_EQ(config->decodeMode.value, 1);
            EXPECT_EQ(config->ramMode.value, 0);
            EXPECT_EQ(config->repeatMode.value, 2);
            EXPECT_EQ(config->shuffleMode.value, 0);
            EXPECT_EQ(config->playlistFile.value, u"/music/list one.ppl");
        }
    }
}

TEST_F(ConfigStoreTest, SaveWritesAllKeysAndKeepsTheRestOfTheFile)
{
    WriteConfig("; written by hand\r\n[Config]\r\nDEVICE=old\r\nExtra=1\r\n[Mine]\r\nKeep=yes\r\n");
    const auto config = LoadStartupConfig();
    config->device.value = u"AUX";
    config->mp3Gapless.value = false;
    config->repeatMode.value = 1;
    config->playlistFile.value = u"/home/u/list.ppl";
    config->Save();
    // Existing keys are rewritten in place under their own spelling (DEVICE), and missing keys are
    // added at the end of [Config]. Missing sections follow after a blank line, and CRLF becomes
    // LF.
    EXPECT_EQ(
        ReadConfig(),
        "; written by "
        "hand\n[Config]\nDEVICE=AUX\nExtra=1\nMp3Gapless=false\nThrGapless=-45\nDecodeMode=0\nRamMode=0\n"
        "RepeatMode=1\nShuffleMode=0\n[Mine]\nKeep=yes\n\n[Window]\nX=0\nY=0\n\n[Playlist]\n"
        "File=/home/u/list.ppl\n");

    // The next start reads the choice back but not the gapless switch.
    const auto next = LoadStartupConfig();
    EXPECT_EQ(next->repeatMode.value, 1);
    EXPECT_EQ(next->device.value, u"AUX");
    EXPECT_TRUE(next->mp3Gapless.value);
}

TEST_F(ConfigStoreTest, ALeftOverTemporaryFileNeverCorruptsTheConfiguration)
{
    const auto config = LoadStartupConfig();
    config->device.value = u"First";
    config->Save();
    const std::string saved = ReadConfig();

    // A crash in the middle of the next save leaves a partial temporary file behind.
    temp.WriteText(AtomicTempPath(IniPath()).lexically_relative(temp.Path()).string(), "[Config]\nDevi");
    EXPECT_EQ(LoadStartupConfig()->device.value, u"First");
    EXPECT_EQ(ReadConfig(), saved);

    config->device.value = u"Second";
    config->Save();
    EXPECT_EQ(LoadStartupConfig()->device.value, u"Second");
    EXPECT_FALSE(fs::exists(AtomicTempPath(IniPath())));
}

TEST_F(ConfigStoreTest, AFailedSaveLeavesTheOldFile)
{
    const auto config = LoadStartupConfig();
    config->device.value = u"Kept";
    config->Save();
    const std::string saved = ReadConfig();

    fs::create_directory(AtomicTempPath(IniPath())); // the temporary file cannot be created
    config->device.value = u"Lost";
    CAppConfigDataIniBackend backend(IniPath());
    // Exchange with true saves; it must report failure and leave the file holding the earlier
    // value.
    EXPECT_FALSE(backend.Exchange(*config, true));
    EXPECT_EQ(ReadConfig(), saved);
}

TEST_F(ConfigStoreTest, WithoutAFolderNothingIsSaved)
{
    temp.WriteText("file", "not a folder");
    // A regular file stands where the config folder's parent should be, so the folder cannot be
    // created.
    ScopedEnv blocked("XDG_CONFIG_HOME", (temp.Path() / "file").c_str());
    const auto config = LoadStartupConfig();
    config->device.value = u"Nowhere";
    config->Save();
    config->Load();
    // Loading with no file to read keeps the value in memory instead of resetting it.
    EXPECT_EQ(config->device.value, u"Nowhere");
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path()), fs::directory_iterator()), 1)
        << "only the blocking file";
}

TEST_F(ConfigStoreTest, ChoosesTheFirstDeviceInOrdinalOrderOnce)
{
    const auto config = LoadStartupConfig();
    // Ordinal order compares code units, so "ASIO4ALL" comes before "Speakers" and both come
    // before lowercase "aux".
    EXPECT_TRUE(ChooseDefaultDevice(*config, {u"Speakers", u"ASIO4ALL", u"aux"}));
    EXPECT_EQ(config->device.value, u"ASIO4ALL");
    EXPECT_EQ(LoadStartupConfig()->device.value, u"ASIO4ALL");
    // Once a device is set, no new choice is made and false is returned.
    EXPECT_FALSE(ChooseDefaultDevice(*config, {u"Alpha"}));
    EXPECT_EQ(config->device.value, u"ASIO4ALL");
}

TEST(ConfigLocationTest, FollowsXdgConfigHomeElseTheHomeFolder)
{
    const test::TempDir temp;
    const ScopedEnv home("HOME", temp.Path().c_str());
    {
        const ScopedEnv xdg("XDG_CONFIG_HOME", "/somewhere/config");
        EXPECT_EQ(ConfigFolderPath(), fs::path("/somewhere/config/KESTRANE Company/KESTRANE Sonavel"));
    }
    // A relative XDG_CONFIG_HOME is ignored and .config under HOME is used instead.
    const ScopedEnv relative("XDG_CONFIG_HOME", "relative/path");
    EXPECT_EQ(ConfigFolderPath(), temp.Path() / ".config/KESTRANE Company/KESTRANE Sonavel");
}

} // namespace
} // namespace sonavel
