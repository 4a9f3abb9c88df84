/*
 * Checks the player core's start-up and shutdown, its command-line debug switch, the extension
 * lists it builds from the built-in formats and plug-ins, how rows show artist, title and
 * duration, and how the engine's status events drive the core's play state and row images. Each
 * test runs a CoreTestSession and writes WAVE files whose samples are never zero. Where the
 * engine's thread is involved, tests wait on recorded statuses.
 */
#include "core/ExtensionTokens.h"
#include "core/PlayerCore.h"
#include "playlist/PlaylistCtrl.h"
#include "engine/TkCallback.h"
#include "engine/PlayerMessages.h"
#include "engine/ThrAudioPlay.h"
#include "driver-api/AsioTypes.h"
#include "tests/core/CoreTestSession.h"
#include "tests/support/WaveBuilder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace sonavel {
namespace {

using test::CoreTestSession;
using test::WaveBuilder;

// A stereo 16-bit file of `seconds` whole seconds whose samples are never silent.
std::u16string AddWave(CoreTestSession& session, const std::string& name, uint32_t rate, double seconds,
    const std::vector<std::pair<std::string, std::string>>& tags = {})
{
    // frames = rate × seconds, truncated, with 4 bytes per stereo 16-bit frame; for example 8000
    // Hz × 1.5 s gives 12000 frames and 48000 bytes.
    const auto frames = static_cast<size_t>(rate * seconds);
    std::vector<uint8_t> samples(frames * 4);
    for (size_t i = 0; i < samples.size(); ++i) {
        // The values cycle from 1 to 251, so no byte, and hence no sample, is zero.
        samples[i] = static_cast<uint8_t>(i % 251 + 1);
    }
    const auto path = session.Dir().Write(name, WaveBuilder().Format(1, 2, rate, 16).InfoList(tags).Data(samples).Build());
    return path.u16string();
}

TEST(PlayerCoreTest, TheDebugSwitchNeedsTheAccessWordRightAfterIt)
{
    const struct {
        std::vector<std::u16string> arguments;
        // The switch, as -d or /D, turns on debug mode only when the very next argument is the
        // access word with the exact case. A later matching pair still counts after a failed one,
        // and the word before the switch does not.
        bool debug;
    } cases[] = {
        {{u"prog", u"-d", u"pX2w"}, true},
        {{u"prog", u"a.wav", u"/D", u"pX2w"}, true},
        {{u"prog", u"-d", u"x", u"-d", u"pX2w"}, true},
        {{u"prog", u"-d"}, false},
        {{u"prog", u"-d", u"other"}, false},
        {{u"prog", u"-d", u"px2w"}, false},
        {{u"prog", u"pX2w", u"-d"}, false},
    };
    for (const auto& c : cases) {
        CoreTestSession session(c.arguments);
        EXPECT_EQ(Core().debugMode, c.debug) << c.arguments.size();
    }
}

TEST(PlayerCoreTest, ExtensionTextsAreCutIntoTokens)
{
    using Tokens = std::vector<std::u16string>;
    EXPECT_EQ(ExtensionTokens(u"DFF"), (Tokens{u"DFF"}));
    EXPECT_EQ(ExtensionTokens(u"AIFF|AIF, AIFC"), (Tokens{u"AIFF", u"AIF", u"AIFC"}));
    // A bar separates only in the text before the first comma; after a comma, bars stay inside the
    // token. Blanks and empty tokens are dropped.
    EXPECT_EQ(ExtensionTokens(u"AIFF, AIF|AIFC"), (Tokens{u"AIFF", u"AIF|AIFC"}));
    EXPECT_EQ(ExtensionTokens(u" ,|"), Tokens{});

    CoreTestSession session;
    const auto& extensions = Core().playableExtensions;
    ASSERT_GE(extensions.size(), 4u);
    // The built-in wav, mp3 and cue come first, followed by plug-in extensions such as DFF.
    EXPECT_EQ(Tokens(extensions.begin(), extensions.begin() + 3), (Tokens{u"wav", u"mp3", u"cue"}));
    EXPECT_NE(std::find(extensions.begin(), extensions.end(), u"DFF"), extensions.end());
    EXPECT_EQ(Core().playlistExtensions, Tokens{u"ppl"});
}

TEST(PlayerCoreTest, InitialisationSetsUpTheListAndShutdownReleasesEverything)
{
    {
        CoreTestSession session;
        EXPECT_TRUE(Core().ready);
        std::shared_ptr<CPlaylistCtrl> playlist;
        CoreGetPlaylist(&playlist);
        EXPECT_NE(playlist, nullptr);
        const auto& list = session.List();
        EXPECT_EQ(list.GetBounds().left, 18);
        // These are the values the session passes to CoreSetupPlaylistView: the bottom is top 191
        // plus height 330.
        EXPECT_EQ(list.GetBounds().bottom, 191 + 330);
        EXPECT_EQ(list.GetColumnTitles(), (std::vector<std::u16string>{u"Playing", u"Artist", u"Title", u"Duration"}));
        EXPECT_EQ(list.GetColumnWidths(), (std::vector<int32_t>{60, 165, 340, 110}));
        EXPECT_EQ(list.GetExtendedStyle(), 0x21u);
        EXPECT_EQ(list.GetMinColumnWidth(), 50);
        EXPECT_TRUE(list.IsDragReorderEnabled());
        EXPECT_TRUE(list.IsFileDropEnabled());
    }
    // Once the session's destructor ends the core, its state is reset and commands report
    // kCoreNotReady.
    EXPECT_FALSE(Core().ready);
    EXPECT_EQ(Core().player, nullptr);
    EXPECT_EQ(Core().playlist, nullptr);
    EXPECT_EQ(CoreStopPlayback(), kCoreNotReady);
    std::shared_ptr<CPlaylistCtrl> playlist;
    CoreGetPlaylist(&playlist);
    EXPECT_EQ(playlist, nullptr);
}

TEST(PlayerCoreTest, RowsShowArtistTitleAndDuration)
{
    CoreTestSession session;
    MusicTrackInfo entry;
    entry.displayName = u"file.wav";
    entry.artist = u"Someone";
    // At 75 frames per second this is 3725 s, shown as 1:02:05. The next row's 65 s and 38 frames
    // shows as 1:06, so the part second moves the display up.
    entry.lengthFrames = 75 * 3725;
    CoreInsertRow(entry, 0);
    entry.title = std::u16string(300, u'x');
    entry.lengthFrames = 75 * 65 + 38;
    CoreInsertRow(entry, 1);
    entry.lengthFrames = 0;
    CoreInsertRow(entry, 2);

    const auto& list = session.List();
    EXPECT_EQ(list.GetItemText(0, 1), u"Someone");
    EXPECT_EQ(list.GetItemText(0, 2), u"file.wav");
    EXPECT_EQ(list.GetItemText(0, 3), u"1:02:05");
    // With no title the row shows the file name; a 300-character title is cut to 260 in the row.
    EXPECT_EQ(list.GetItemText(1, 2), std::u16string(260, u'x'));
    EXPECT_EQ(list.GetItemText(1, 3), u"1:06");
    // A zero length shows as ?.
    EXPECT_EQ(list.GetItemText(2, 3), u"?");
}

TEST(PlayerCoreTest, PlayIsRefusedWithoutDeviceOrEntries)
{
    CoreTestSession session;
    // Play is refused with no entries; afterwards, an empty device name refuses both play calls.
    EXPECT_EQ(CorePlay(false), kCoreRefused);
    CoreAddPaths({AddWave(session, "a.wav", 8000, 1)}, -1);
    EXPECT_EQ(CorePlay(true), kCoreOk);
    session.Config().device.value.clear();
    EXPECT_EQ(CorePlay(false), kCoreRefused);
    EXPECT_EQ(CorePlay(true), kCoreRefused);
}

TEST(PlayerCoreTest, TrackDetailsAndTotalDuration)
{
    CoreTestSession session;
    CoreAddPaths({AddWave(session, "a.wav", 8000, 1.5, {{"INAM", "First"}, {"IART", "Band"}}),
                     AddWave(session, "b.wav", 11025, 1)},
        -1);
    TrackDetails details;
    EXPECT_EQ(CoreGetTrackDetails(false, nullptr), kCoreNullArgument);
    ASSERT_EQ(CoreGetTrackDetails(false, &details), kCoreOk);
    EXPECT_EQ(details.title, u"First");
    EXPECT_EQ(details.artist, u"Band");
    EXPECT_EQ(details.displayName, u"a.wav");
    EXPECT_EQ(details.formatName, u"WAVE");
    EXPECT_EQ(details.sampleRate, 8000u);
    EXPECT_EQ(details.bitsPerSample, 16);
    // a.wav's 1.5 s is reported as 2 s, and the total over both files, below, as 3.
    EXPECT_EQ(details.durationSeconds, 2.0);

    // Details of the selection need exactly one selected row; none or two are refused.
    EXPECT_EQ(CoreGetTrackDetails(true, &details), kCoreRefused);
    session.List().SetItemSelected(1, true);
    ASSERT_EQ(CoreGetTrackDetails(true, &details), kCoreOk);
    EXPECT_EQ(details.displayName, u"b.wav");
    session.List().SetItemSelected(0, true);
    EXPECT_EQ(CoreGetTrackDetails(true, &details), kCoreRefused);

    int32_t seconds = 0;
    EXPECT_EQ(CoreGetTotalDuration(nullptr), kCoreNullArgument);
    ASSERT_EQ(CoreGetTotalDuration(&seconds), kCoreOk);
    EXPECT_EQ(seconds, 3);
}

TEST(PlayerCoreTest, TheBridgeKeepsStateAndRowImagesInStepWithTheEngine)
{
    CoreTestSession session;
    CoreAddPaths({AddWave(session, "a.wav", 44100, 4), AddWave(session, "b.wav", 44100, 1)}, -1);
    ASSERT_EQ(CorePlay(false), kCoreOk);
    ASSERT_TRUE(session.WaitFor([](const CoreTestSession& s) { return s.StatusCount(kStatusStarted) == 1; }));
    // The states seen here are 1 while playing, 2 when paused and 0 after stop.
    EXPECT_EQ(Core().playState, 1);
    EXPECT_EQ(Core().currentEntry, 0);
    EXPECT_EQ(Core().currentLength, 4);

    // A pause before the output runs would be lost: wait for the first second to be played.
    ASSERT_TRUE(session.WaitFor([](const CoreTestSession& s) { return s.TrackSeconds() >= 1; }));
    // The same pause message toggles: the second one resumes, and each one yields a Paused status.
    Core().player->Post(WM_PLAYER_PAUSE);
    ASSERT_TRUE(session.WaitFor([](const CoreTestSession& s) { return s.StatusCount(kStatusPaused) == 1; }));
    EXPECT_EQ(Core().playState, 2);
    EXPECT_EQ(session.List().GetItemImage(0), kRowImagePaused);
    Core().player->Post(WM_PLAYER_PAUSE);
    ASSERT_TRUE(session.WaitFor([](const CoreTestSession& s) { return s.StatusCount(kStatusPaused) == 2; }));
    EXPECT_EQ(Core().playState, 1);
    EXPECT_EQ(session.List().GetItemImage(0), kRowImagePlaying);

    EXPECT_EQ(CoreStopPlayback(), kCoreOk);
    ASSERT_TRUE(session.WaitFor([](const CoreTestSession& s) { return s.StatusCount(kStatusStopped) >= 1; }));
    EXPECT_EQ(Core().playState, 0);
    EXPECT_EQ(Core().currentLength, 0);
    EXPECT_EQ(session.List().GetItemImage(0), kRowImageNone);
    EXPECT_TRUE(session.Errors().empty());
}

TEST(PlayerCoreTest, ClearingTheCallbackSilencesTheEngine)
{
    CoreTestSession session;
    CoreAddPaths({AddWave(session, "a.wav", 44100, 1)}, -1);
    CorePlayRow(0);
    // The row is marked at once; the engine's started event, which may already have come, clears
    // the marks for the view to draw its own.
    const int32_t image = session.List().GetItemImage(0);
    const bool started =
        session.WaitFor([](const CoreTestSession& s) { return s.StatusCount(kStatusStarted) == 1; });
    EXPECT_TRUE(image == kRowImagePlaying || started) << image;
    ASSERT_TRUE(started);
    // With the callback cleared, neither the stop from CoreStopPlayback nor the messages posted
    // straight to the engine reach the session; only the earlier start was recorded.
    Core().callback = nullptr;
    CoreStopPlayback();
    Core().player->Post(WM_PLAYER_PLAY, 0, kPlayDeselectAll);
    Core().player->Post(WM_PLAYER_STOP, 1, 0);
    CoreShutdown();
    EXPECT_EQ(session.StatusCount(kStatusStopped), 0);
    EXPECT_EQ(session.StatusCount(kStatusStarted), 1);
}

TEST(PlayerCoreTest, ATrackTooLargeForMemoryIsRefusedInRamMode)
{
    // A sparse file whose data chunk claims nearly 4 GiB: more than a track may take in memory.
    const std::vector<uint8_t> header = WaveBuilder().Format(1, 2, 44100, 16).DataClaiming(0xFFFFFF00u, {}).Build();
    // The process id in the name keeps concurrently running test processes apart.
    const auto path = std::filesystem::temp_directory_path() / ("sonavel-huge-" + std::to_string(getpid()) + ".wav");
    {
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    }
    // The file is grown to the size its header claims.
    std::filesystem::resize_file(path, header.size() + 0xFFFFFF00ull);

    std::vector<std::u16string> errors;
    {
        CoreTestSession session;
        // RAM mode is set and applied before adding, so playback tries to hold the whole track in
        // memory.
        session.Config().ramMode.value = 1;
        CoreApplyOutputSettings();
        ASSERT_EQ(CoreAddPaths({path.u16string()}, -1), 1);
        ASSERT_EQ(CorePlay(false), kCoreOk);
        EXPECT_TRUE(session.WaitFor([](const CoreTestSession& s) {
            return s.StatusCount(kStatusStopped) >= 1 && !s.Errors().empty();
        }));
        // The errors are copied out so they survive the session ending; the file is removed only
        // after the core has shut down.
        errors = session.Errors();
    }
    std::filesystem::remove(path);
    EXPECT_NE(std::find(errors.begin(), errors.end(), u"Not enough memory"), errors.end());
}

TEST(PlayerCoreTest, DevicesArePassedOverOnAWrapperOfTheirOwn)
{
    CoreTestSession session;
    // The file writer is the device that exists here; an empty name and an unknown name both fail
    // the test and cannot open the control panel.
    EXPECT_TRUE(CoreTestDevice(u"File Writer"));
    EXPECT_FALSE(CoreTestDevice(u""));
    EXPECT_FALSE(CoreTestDevice(u"No Such Device"));
    EXPECT_EQ(CoreOpenControlPanel(u"File Writer"), ASE_OK);
    EXPECT_EQ(CoreOpenControlPanel(u"No Such Device"), kControlPanelUnavailable);
    std::vector<PluginListItem> plugins;
    EXPECT_EQ(CoreCreatePluginList(nullptr), kCoreNullArgument);
    ASSERT_EQ(CoreCreatePluginList(&plugins), kCoreOk);
    // The plug-in list includes the one that handles DFF.
    EXPECT_TRUE(std::any_of(plugins.begin(), plugins.end(), [](const PluginListItem& p) { return p.extension == u"DFF"; }));
}

} // namespace
} // namespace sonavel
