#include "platform/Utf.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaveBuilder.h"
#include "tools/TerminalText.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace sonavel {
namespace {

using test::RunProgram;
using test::TempDir;
using test::WaveBuilder;

TEST(InfoCommandTest, PrintsOneBlockPerTrack)
{
    TempDir dir;
    const auto first = dir.Write("first.wav", WaveBuilder().Format(1, 2, 44100, 16).InfoList({{"IART", "Someone"}, {"INAM", "Caf\xe9"}}).Data(test::CountingBytes(176400)).Build());
    const auto second = dir.Write("second.wav", WaveBuilder().ExtensibleFormat(2, 96000, 24, 1).Data(test::CountingBytes(6 * 960)).Build());

    const auto result = RunProgram("sonavel-cli", {"info", first.string(), second.string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "path: " + first.string() + "\n"
              "displayName: first.wav\n"
              "sourceType: 2\n"
              "formatName: WAVE\n"
              "dataBytes: 176400\n"
              "title: Caf\xc3\xa9\n"
              "artist: Someone\n"
              "formatTag: 1\n"
              "channels: 2\n"
              "samplesPerSec: 44100\n"
              "avgBytesPerSec: 176400\n"
              "blockAlign: 4\n"
              "bitsPerSample: 16\n"
              "lengthFrames: 75\n"
              "startFrame: 0\n"
              "endFrame: 74\n"
              "\n"
              "path: " + second.string() + "\n"
              "displayName: second.wav\n"
              "sourceType: 2\n"
              "formatName: WAVE\n"
              "dataBytes: 5760\n"
              "title: \n"
              "artist: \n"
              "formatTag: 1\n"
              "channels: 2\n"
              "samplesPerSec: 96000\n"
              "avgBytesPerSec: 576000\n"
              "blockAlign: 6\n"
              "bitsPerSample: 24\n"
              "lengthFrames: 1\n"
              "startFrame: 0\n"
              "endFrame: 0\n"
              "\n");
}

TEST(InfoCommandTest, FailuresGoToStderrWithThePathAndSetTheStatus)
{
    TempDir dir;
    const auto good = dir.Write("good.wav", WaveBuilder().Format(1, 1, 8000, 8).Data(test::CountingBytes(80)).Build());
    const auto broken = dir.WriteText("broken.wav", "RIFF....WAVEjunk");
    const auto missing = dir.Path() / "missing.wav";

    const auto result = RunProgram("sonavel-cli", {"info", broken.string(), good.string(), missing.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("displayName: good.wav\n"), std::string::npos);
    EXPECT_EQ(result.err, "sonavel-cli: " + broken.string() + ": Audio file is broken\nsonavel-cli: " +
                              missing.string() + ": No such file or directory\n");
}

TEST(InfoCommandTest, CueSheetsAndPluginFormatsGoThroughTheSameFactory)
{
    TempDir dir;
    dir.Write("album.wav", WaveBuilder().Format(1, 1, 7500, 8).Data(test::CountingBytes(600 * 100)).Build());
    const auto cue = dir.WriteText("album.cue", "FILE album.wav WAVE\nTRACK 01 AUDIO\nTITLE One\nINDEX 01 00:00:00\n"
                                                "TRACK 02 AUDIO\nTITLE Two\nINDEX 01 00:02:00\n");
    const auto result = RunProgram("sonavel-cli", {"info", cue.string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("title: One\nartist: \n"), std::string::npos);
    EXPECT_NE(result.out.find("title: Two\n"), std::string::npos);
    EXPECT_NE(result.out.find("startFrame: 150\nendFrame: 599\n"), std::string::npos);
    EXPECT_NE(result.out.find("displayName: album.wav\n"), std::string::npos);

    const auto unknown = dir.WriteText("notes.xyz", "text");
    const auto failed = RunProgram("sonavel-cli", {"info", unknown.string()});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.err, "sonavel-cli: " + unknown.string() + ": Audio file is broken\n");

    // A sheet whose audio file is missing names that file after the sheet.
    const auto orphan = dir.WriteText("orphan.cue", "FILE gone.wav WAVE\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n");
    const auto gone = RunProgram("sonavel-cli", {"info", orphan.string()});
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.err, "sonavel-cli: " + orphan.string() +
                            ": Audio file is broken: " + (dir.Path() / "gone.wav").string() + "\n");
}

TEST(InfoCommandTest, NamesThatAreNotUtf8AreReadAndShownThroughTheLegacyCodePage)
{
    TempDir dir;
    const auto latin1 = dir.Write("caf\xe9.wav", WaveBuilder().Format(1, 1, 8000, 8).Data(test::CountingBytes(80)).Build());
    const auto result = RunProgram("sonavel-cli", {"info", latin1.string()});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("path: " + latin1.string() + "\n"), std::string::npos);
    EXPECT_NE(result.out.find("displayName: caf\xc3\xa9.wav\n"), std::string::npos);

    const auto missing = RunProgram("sonavel-cli", {"info", (dir.Path() / "d\xe9j\xe0.wav").string()});
    EXPECT_EQ(missing.err,
              "sonavel-cli: " + dir.Path().string() + "/d\xc3\xa9j\xc3\xa0.wav: No such file or directory\n");
}

TEST(InfoCommandTest, SheetsAndPlaylistsThatGiveNothingOrLoseEntriesAreReported)
{
    TempDir dir;
    const auto good =
        dir.Write("good.wav", WaveBuilder().Format(1, 1, 8000, 8).Data(test::CountingBytes(80)).Build());
    std::string garbage;
    for (int i = 0; i < 64; ++i) {
        garbage += std::string(1, static_cast<char>(i * 37 % 256)) + (i % 5 == 0 ? "\n" : "");
    }
    const auto entry = [](const std::string& path) { return "\"" + path + "\",2,\"\",\"\",75,0,74\r\n"; };
    const struct {
        const char* name;
        std::string text;
        int status;
        std::string err;
    } cases[] = {
        {"garbage.cue", garbage, 1, ": Audio file is broken\n"},
        {"empty.cue", "REM nothing here\n", 1, ": Audio file is broken\n"},
        {"garbage.ppl", garbage, 1, ": line 1 is no playlist entry (nor are 13 more)\n"},
        {"gone.ppl", "\xef\xbb\xbf" + entry(good.string()) + entry((dir.Path() / "gone.wav").string()), 1,
         ": line 2: " + (dir.Path() / "gone.wav").string() + ": No such file or directory\n"},
        {"whole.ppl", "\xef\xbb\xbf" + entry(good.string()), 0, ""},
        {"empty.ppl", "", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir.WriteText(c.name, c.text);
        const auto result = RunProgram("sonavel-cli", {"info", file.string()});
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.err, c.err.empty() ? "" : "sonavel-cli: " + file.string() + c.err);
    }
}

TEST(TerminalTextTest, MessagesEndTheirLinesWithoutCarriageReturns)
{
    unsetenv("SONAVEL_LEGACY_CODEPAGE");
    EXPECT_EQ(TerminalText(u"Error has been occurred when reading audio data\r\n" + PathFromNative("/m/caf\xe9.mp3")),
              "Error has been occurred when reading audio data\n/m/caf\xc3\xa9.mp3");
}

TEST(InfoCommandTest, UsageErrors)
{
    EXPECT_EQ(RunProgram("sonavel-cli", {}).status, 2);
    EXPECT_EQ(RunProgram("sonavel-cli", {"info"}).status, 2);
    const auto unknown = RunProgram("sonavel-cli", {"frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown command"), std::string::npos);
}

} // namespace
} // namespace sonavel
