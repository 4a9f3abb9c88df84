/*
 * Drives the player core's playlist commands end to end through a headless CoreTestSession: adding
 * and dropping files, cue sheets and playlists, building the open filter, answering file dialogs,
 * saving and loading playlists, moving and removing rows, and audio CDs. Each test writes small
 * WAVE files into the session's temporary folder and calls the Core* functions. It then checks the
 * list control's rows and the playlist store's entries against the same expected names, so both
 * must stay in the same order. Playback tests wait on the statuses the session records, because
 * the engine reports from its own thread.
 */
#include "core/PlayerCore.h"
#include "playlist/PlaylistCtrlImpl.h"
#include "engine/TkCallback.h"
#include "engine/ThrAudioPlay.h"
#include "platform/FileExtension.h"
#include "platform/Utf.h"
#include "tests/core/CoreTestSession.h"
#include "tests/support/DiscInDrive.h"
#include "tests/support/WaveBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace sonavel {
namespace {

using test::CoreTestSession;
using test::DiscInDrive;
using test::WaveBuilder;
using Names = std::vector<std::u16string>;

// A mono 8-bit file of `seconds` at 8000 Hz: cheap to open and to play.
std::u16string WriteWave(const CoreTestSession& session, const std::string& name, uint32_t seconds = 1)
{
    // One channel, 8 bits, 8000 Hz makes 8000 bytes per second. One second is exactly 8000 frames,
    // which shows as 0:01.
    return session.Dir()
        .Write(name, WaveBuilder().Format(1, 1, 8000, 8).Data(test::CountingBytes(8000 * seconds)).Build())
        .u16string();
}

// A stereo 16-bit file at 44.1 kHz, long enough to be caught while it plays.
std::u16string WriteCdQualityWave(const CoreTestSession& session, const std::string& name, uint32_t seconds)
{
    // At 44100 Hz with 2 channels of 2 bytes, one second is 176400 bytes.
    return session.Dir()
        .Write(name,
               WaveBuilder().Format(1, 2, 44100, 16).Data(test::CountingBytes(176400 * seconds)).Build())
        .u16string();
}

// Adds a.wav, b.wav, ... (one per letter of `letters`) in that order.
void AddLettered(const CoreTestSession& session, const std::string& letters)
{
    for (const char letter : letters) {
        // A position of -1 adds after the last row. Each call must add exactly one entry, so the
        // order of the letters becomes the order of the rows.
        ASSERT_EQ(CoreAddPaths({WriteWave(session, std::string(1, letter) + ".wav")}, -1), 1);
    }
}

// The title column of every row.
Names RowNames(const CMemoryListCtrl& list)
{
    Names names;
    for (int32_t row = 0; row < list.GetItemCount(); ++row) {
        // Column 2 is the title column; the columns are Playing, Artist, Title, Duration.
        names.push_back(list.GetItemText(row, 2));
    }
    return names;
}

// The playlist's entries as their rows show them: the title, else the file name.
Names EntryNames()
{
    const auto& store = *Core().playlistStore;
    Names names;
    MusicTrackInfo entry;
    for (int32_t i = 0; i < store.GetEntryCount(); ++i) {
        store.GetEntry(i, &entry);
        // An entry without a title is named by its file name, the same text its row's title column
        // holds.
        names.push_back(entry.title.empty() ? entry.displayName : entry.title);
    }
    return names;
}

// Playback has started and the last status the view heard is the stop.
bool StoppedAfterStart(const CoreTestSession& session)
{
    const auto statuses = session.Statuses();
    // The stop must come after a start somewhere in the record, so a stop recorded before playback
    // began is not enough on its own.
    return std::find(statuses.begin(), statuses.end(), kStatusStarted) != statuses.end() &&
           statuses.back() == kStatusStopped;
}

// The view and the store are checked against the same names, so a command that changes only one of
// them fails here.
void ExpectRowsAndEntries(CoreTestSession& session, const Names& expected)
{
    EXPECT_EQ(RowNames(session.List()), expected);
    EXPECT_EQ(EntryNames(), expected);
}

TEST(CoreCommandsTest, ExtensionsChooseTheSourceAndTheLists)
{
    // The source type is chosen by extension regardless of case. dff and cue are neither WAVE nor
    // MP3, so both map to the plug-in source.
    EXPECT_EQ(CoreSourceTypeOf(u"/m/a.wav"), kSourceWave);
    EXPECT_EQ(CoreSourceTypeOf(u"/m/a.WAV"), kSourceWave);
    EXPECT_EQ(CoreSourceTypeOf(u"/m/a.MP3"), kSourceMp3);
    EXPECT_EQ(CoreSourceTypeOf(u"/m/a.dff"), kSourcePlugin);
    EXPECT_EQ(CoreSourceTypeOf(u"/m/a.cue"), kSourcePlugin);

    // Matching ignores case in both directions (wav matches .WAV, DFF matches .dff). It uses only
    // the text after the final dot of the file name, so a dot in a folder name, a name that is
    // only the extension, or a trailing dot do not match.
    const Names list{u"wav", u"DFF"};
    const struct {
        std::u16string path;
        bool listed;
    } cases[] = {
        {u"/m/a.WAV", true}, {u"/m/a.dff", true},  {u"/m/a.wav.txt", false},
        {u"/m/wav", false},  {u"/m.wav/a", false}, {u"/m/a.", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CoreHasListedExtension(c.path, list), c.listed)
            << std::string(c.path.begin(), c.path.end());
    }
}

TEST(CoreCommandsTest, AddedPathsComeInNaturalOrderWithoutFoldersAndUnknownFiles)
{
    CoreTestSession session;
    // The names are given out of order and in mixed case. The expected order track1, Track2,
    // Track10 shows that adding sorts numerically (2 before 10) and without regard to case.
    const auto ten = WriteWave(session, "Track10.wav");
    const auto two = WriteWave(session, "Track2.wav");
    const auto one = WriteWave(session, "track1.WAV");
    // A folder whose name ends in .wav and a .txt file must both be skipped, so only three of the
    // five paths become entries.
    const auto folder = session.Dir().Path() / "Track0.wav";
    std::filesystem::create_directory(folder);
    const auto text = session.Dir().WriteText("Track3.txt", "not music").u16string();

    EXPECT_EQ(CoreAddPaths({ten, folder.u16string(), two, text, one}, -1), 3);
    ExpectRowsAndEntries(session, {u"track1.WAV", u"Track2.wav", u"Track10.wav"});
    EXPECT_EQ(session.List().GetItemText(0, 3), u"0:01");
    EXPECT_TRUE(Core().playlistStore->IsModified());
    // When every path is unusable, adding returns 0 and leaves the rows as they are.
    EXPECT_EQ(CoreAddPaths({folder.u16string(), text}, -1), 0);
    EXPECT_EQ(session.List().GetItemCount(), 3);
}

// A list whose hit test reports a fixed row, for a drop onto a row scrolled out above the top.
class FixedHitList final : public CMemoryListCtrl {
  public:
    // The point is ignored, so this list needs no drop point to be set.
    int32_t HitTest(ViewPoint) const override { return 0; }
};

// a.wav to e.wav with new.wav inserted before row `at`.
Names RowsWithNewAt(size_t at)
{
    Names rows{u"a.wav", u"b.wav", u"c.wav", u"d.wav", u"e.wav"};
    // For example, at = 3 gives a, b, c, new, d, e.
    rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(at), u"new.wav");
    return rows;
}

TEST(CoreCommandsTest, DroppedFilesGoWhereTheyWereDropped)
{
    // Rows are 16 pixels high without a header: row r covers y = 16r .. 16r + 15, middle 16r + 8.
    const struct {
        const char* where;
        // y is measured from the first visible row, which is topIndex. In the last case the top is
        // 2 and y = 9 lies in the lower half of visible row 0, which is row 2, so the file goes
        // before row 3.
        int32_t topIndex;
        int32_t y;
        // at is the index of new.wav in the result. The upper half of a row inserts before it and
        // the lower half after it. y = 55 is the upper half of row 3 (48 to 55), giving 3; y = 56
        // is its middle and counts as lower, giving 4; y = 82 falls past the five rows, giving 5.
        size_t at;
    } cases[] = {
        {"upper half of row 3", 0, 3 * 16 + 7, 3},
        {"lower half of row 3", 0, 3 * 16 + 8, 4},
        {"below the last row", 0, 5 * 16 + 2, 5},
        {"scrolled, lower half of the first visible row", 2, 9, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // Each case gets a fresh session, so the five rows start anew.
        CoreTestSession session;
        AddLettered(session, "abcde");
        session.List().SetTopIndex(c.topIndex);
        session.List().SetLastDropPoint({5, c.y});
        // The drop uses the last drop point recorded on the list, so that point must be set before
        // the call.
        EXPECT_EQ(CoreDropFiles({WriteWave(session, "new.wav")}), 1);
        ExpectRowsAndEntries(session, RowsWithNewAt(c.at));
    }

    SCOPED_TRACE("a row above the first visible row");
    CoreTestSession session;
    FixedHitList list;
    // Both list pointers of the core are moved to the local list. They are put back before the
    // scope ends because the local list is declared after the session and is destroyed before it.
    Core().listCtrl = &list;
    Core().listViewCtrl = &list;
    AddLettered(session, "abcde");
    // The hit test says row 0 while the top index is 3. The drop still goes before row 3, the
    // first visible row.
    list.SetTopIndex(3);
    EXPECT_EQ(CoreDropFiles({WriteWave(session, "new.wav")}), 1);
    EXPECT_EQ(RowNames(list), RowsWithNewAt(3));
    EXPECT_EQ(EntryNames(), RowsWithNewAt(3));
    Core().listCtrl = &session.List();
    Core().listViewCtrl = &session.List();
}

TEST(CoreCommandsTest, ACueSheetAddedAtARowOccupiesOneRowPerTrack)
{
    CoreTestSession session;
    AddLettered(session, "abcdefg");
    // The file holds 12 seconds of audio. The sheet below starts track n at 00:(n-1):00 (minutes,
    // seconds, frames), so each track is one second long.
    session.Dir().Write("album.wav",
                        WaveBuilder().Format(1, 1, 8000, 8).Data(test::CountingBytes(8000 * 12)).Build());
    std::string sheet = "PERFORMER \"The Band\"\nFILE \"album.wav\" WAVE\n";
    Names expected{u"a.wav", u"b.wav", u"c.wav", u"d.wav", u"e.wav"};
    for (int track = 1; track <= 12; ++track) {
        char lines[96];
        std::snprintf(lines, sizeof lines,
                      "  TRACK %02d AUDIO\n    TITLE \"Song %d\"\n    INDEX 01 00:%02d:00\n", track, track,
                      track - 1);
        sheet += lines;
        const std::string title = "Song " + std::to_string(track);
        expected.emplace_back(title.begin(), title.end());
    }
    expected.insert(expected.end(), {u"f.wav", u"g.wav"});
    const auto cue = session.Dir().WriteText("album.cue", sheet).u16string();

    // Inserting at row 5 places the tracks after a to e and before f and g. The return is the
    // number of tracks added, not the number of files.
    EXPECT_EQ(CoreAddPaths({cue}, 5), 12);
    ExpectRowsAndEntries(session, expected);
    MusicTrackInfo track;
    // Track 12 lands at row 5 + 11 = 16. It starts at 11 s, which is 11 × 75 = 825 frames, and
    // ends one frame before 12 s, at 899, where the file ends.
    Core().playlistStore->GetEntry(16, &track);
    EXPECT_EQ(track.artist, u"The Band");
    EXPECT_EQ(track.startFrame, 11u * 75);
    EXPECT_EQ(track.endFrame, 12u * 75 - 1);
    // The sheet's PERFORMER becomes the track's artist and shows in the artist column.
    EXPECT_EQ(session.List().GetItemText(16, 1), u"The Band");
}

TEST(CoreCommandsTest, APlaylistDroppedOnTheListIsInsertedAtTheDropRow)
{
    CoreTestSession session;
    AddLettered(session, "xy");
    const auto playlist = (session.Dir().Path() / "two.ppl").u16string();
    // two.ppl holds x.wav and y.wav. The playlist is then replaced with a, b, c and marked
    // unmodified, so that only the drop can set the flag again.
    ASSERT_TRUE(CoreWritePlaylistFile(playlist));
    EXPECT_FALSE(Core().playlistStore->IsModified());
    CoreNewPlaylist();
    AddLettered(session, "abc");
    Core().playlistStore->SetModified(false);

    // y = 18 is in the upper half of row 1 (16 to 23), so the entries go before b.wav.
    session.List().SetLastDropPoint({5, 16 + 2});
    // A dropped playlist file is expanded into its entries, and the count is the 2 entries it
    // holds rather than the 1 file.
    EXPECT_EQ(CoreDropFiles({playlist}), 2);
    ExpectRowsAndEntries(session, {u"a.wav", u"x.wav", u"y.wav", u"b.wav", u"c.wav"});
    EXPECT_TRUE(Core().playlistStore->IsModified());
}

TEST(CoreCommandsTest, TheOpenFilterListsTheBuiltInKindsThenThePlugIns)
{
    CoreTestSession session;
    const std::u16string filter = CoreBuildOpenFilter();
    const std::u16string allStart = u"All Music File|*.wav;*.mp3;*.cue;";
    ASSERT_EQ(filter.substr(0, allStart.size()), allStart);
    // allEnd is the bar that closes the All Music File pattern list. The plug-in extension DFF
    // must appear inside that combined list.
    const size_t allEnd = filter.find(u'|', allStart.size());
    ASSERT_NE(allEnd, std::u16string::npos);
    EXPECT_NE(filter.substr(0, allEnd).find(u"*.DFF;"), std::u16string::npos);
    // After the combined entry come one entry per built-in kind, then one per plug-in. The whole
    // filter ends with a pattern's ';' followed by two bars.
    const std::u16string builtIns = u"|WAVE File|*.wav;|MP3 File|*.mp3;|Cue Sheet|*.cue;|";
    EXPECT_EQ(filter.substr(allEnd, builtIns.size()), builtIns);
    EXPECT_NE(filter.find(u"|DFF|*.DFF;|", allEnd), std::u16string::npos);
    EXPECT_EQ(filter.substr(filter.size() - 3), u";||");
}

TEST(CoreCommandsTest, OpenAndAddFilesTakeTheDialogsAnswers)
{
    CoreTestSession session;
    AddLettered(session, "x");
    const auto a = WriteWave(session, "a.wav");
    const auto b = WriteWave(session, "b.wav");

    // Cancelled dialogs change nothing.
    CoreOpenFiles();
    // A cancelled Add dialog still returns kCoreOk, not a refusal.
    EXPECT_EQ(CoreAddFiles(), kCoreOk);
    ExpectRowsAndEntries(session, {u"x.wav"});

    // Open replaces the playlist, in the order the dialog returned the files.
    session.AnswerDialog({b, a});
    CoreOpenFiles();
    ExpectRowsAndEntries(session, {u"b.wav", u"a.wav"});
    // Opening switches the source mode to files; adding, below, leaves the mode unchanged.
    EXPECT_EQ(session.SourceModes().back(), kSourceModeToFiles);

    session.AnswerDialog({a});
    EXPECT_EQ(CoreAddFiles(), kCoreOk);
    // The same path may be added twice, and the duplicate gets a row of its own.
    ExpectRowsAndEntries(session, {u"b.wav", u"a.wav", u"a.wav"});
    EXPECT_EQ(session.SourceModes().back(), kSourceModeUnchanged);

    const auto requests = session.DialogRequests();
    // There are four requests: the two cancelled at the start and the two answered. Index 2 is the
    // answered Open and index 3 the answered Add.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[2].title, u"Open");
    EXPECT_EQ(requests[3].title, u"Add files");
    EXPECT_EQ(requests[3].kind, FileDialogKind::Open);
    EXPECT_TRUE(requests[3].multipleSelection);
    EXPECT_EQ(requests[3].filter, CoreBuildOpenFilter());
}

TEST(CoreCommandsTest, APlaylistSavedAndLoadedBackGivesTheSameEntries)
{
    CoreTestSession session;
    AddLettered(session, "ab");
    // A path with a comma, quotes and a non-ASCII letter, and a title with quotes.
    WriteWave(session, "caf\xc3\xa9, \"one\".wav");
    // Single quotes in the sheet let the double quotes in the file name and title stand as literal
    // text. The second track has no TITLE, so it is shown as Track 02.
    const auto cue = session.Dir().WriteText(
        "sheet.cue", "\xef\xbb\xbf"
                     "FILE 'caf\xc3\xa9, \"one\".wav' WAVE\nTRACK 01 AUDIO\n"
                     "TITLE 'He said \"hi\"'\nINDEX 01 00:00:00\nTRACK 02 AUDIO\nINDEX 01 00:00:40\n");
    // Inserted at row 1, between a and b, this gives four entries: a, the two cue tracks, and b.
    ASSERT_EQ(CoreAddPaths({cue.u16string()}, 1), 2);
    const auto path = (session.Dir().Path() / "list.ppl").u16string();
    // An earlier playlist name is stored so the Save dialog's initial name can be checked.
    session.Config().playlistFile.value = u"/earlier.ppl";

    // With no answer queued, the Save dialog is cancelled, the command is refused and the stored
    // file name is kept.
    EXPECT_EQ(CoreSavePlaylist(), kCoreRefused);
    EXPECT_EQ(session.DialogRequests().back().initialName, u"/earlier.ppl");
    EXPECT_EQ(session.DialogRequests().back().kind, FileDialogKind::Save);
    EXPECT_EQ(session.Config().playlistFile.value, u"/earlier.ppl");

    session.AnswerDialog({path});
    EXPECT_EQ(CoreSavePlaylist(), kCoreOk);
    EXPECT_EQ(session.Config().playlistFile.value, path);
    EXPECT_FALSE(Core().playlistStore->IsModified());
    // The entries are copied before the playlist is cleared, so they can be compared after
    // loading.
    std::vector<MusicTrackInfo> saved(4);
    for (int32_t i = 0; i < 4; ++i) {
        Core().playlistStore->GetEntry(i, &saved[static_cast<size_t>(i)]);
    }

    EXPECT_EQ(CoreNewPlaylist(), kCoreOk);
    EXPECT_EQ(session.List().GetItemCount(), 0);
    EXPECT_EQ(session.Config().playlistFile.value, u"");
    // With no answer queued, the Load dialog is cancelled and the playlist stays empty, yet the
    // call still returns kCoreOk.
    EXPECT_EQ(CoreLoadPlaylist(), kCoreOk);
    EXPECT_EQ(session.List().GetItemCount(), 0);

    session.AnswerDialog({path});
    EXPECT_EQ(CoreLoadPlaylist(), kCoreOk);
    EXPECT_EQ(session.Config().playlistFile.value, path);
    EXPECT_FALSE(Core().playlistStore->IsModified());
    EXPECT_EQ(session.SourceModes().back(), kSourceModeToFiles);
    ExpectRowsAndEntries(session, {u"a.wav", u"He said \"hi\"", u"Track 02", u"b.wav"});
    for (int32_t i = 0; i < 4; ++i) {
        MusicTrackInfo loaded;
        Core().playlistStore->GetEntry(i, &loaded);
        const MusicTrackInfo& before = saved[static_cast<size_t>(i)];
        EXPECT_EQ(loaded.path, before.path) << i;
        // The loaded display name is the file name of the saved path.
        EXPECT_EQ(loaded.displayName, FileNameOf(before.path)) << i;
        EXPECT_EQ(loaded.sourceType, before.sourceType) << i;
        EXPECT_EQ(loaded.title, before.title) << i;
        EXPECT_EQ(loaded.artist, before.artist) << i;
        EXPECT_EQ(loaded.lengthFrames, before.lengthFrames) << i;
        EXPECT_EQ(loaded.startFrame, before.startFrame) << i;
        EXPECT_EQ(loaded.endFrame, before.endFrame) << i;
        // The format is read back for every entry, cue tracks included; every file here is 8000
        // Hz.
        EXPECT_EQ(loaded.format.nSamplesPerSec, 8000u) << i;
    }
}

TEST(CoreCommandsTest, NamesThatAreNotUtf8AreAddedShownSavedAndLoadedBack)
{
    CoreTestSession session;
    // The variable is cleared so the result does not depend on the environment the test runs in.
    unsetenv("SONAVEL_LEGACY_CODEPAGE");
    // Latin-1 names from an old archive: a folder and a file in it.
    const std::string folder = (session.Dir().Path() / "Ann\xe9\x65s").string();
    std::filesystem::create_directory(folder);
    const std::string file = folder + "/caf\xe9.wav";
    // This is the name relative to the temporary folder: the folder path and its separator are cut
    // off.
    session.Dir().Write(file.substr(session.Dir().Path().string().size() + 1),
                        WaveBuilder().Format(1, 1, 8000, 8).Data(test::CountingBytes(8000)).Build());
    const std::u16string path = PathFromNative(file);
    // Converting a path from and back to native form must give the same bytes, or the file could
    // not be reopened.
    EXPECT_EQ(PathToNative(path), file);

    ASSERT_EQ(CoreAddPaths({path}, -1), 1);
    // The row shows the name converted for display, while the entry keeps the path exactly as
    // PathFromNative produced it.
    ExpectRowsAndEntries(session, {u"caf\u00e9.wav"});
    MusicTrackInfo added;
    Core().playlistStore->GetEntry(0, &added);
    EXPECT_EQ(added.path, path);

    const auto playlist = PathFromNative(folder + "/list\xe9.ppl");
    ASSERT_TRUE(CoreWritePlaylistFile(playlist));
    const auto bytes = test::ReadFileBytes(PathToNative(playlist));
    // The playlist file holds the path in its original native bytes, in double quotes, followed by
    // the next comma-separated field.
    EXPECT_NE(std::string(bytes.begin(), bytes.end()).find("\"" + file + "\",2,"), std::string::npos);
    CoreNewPlaylist();
    ASSERT_TRUE(CoreLoadPlaylistFile(playlist));
    ExpectRowsAndEntries(session, {u"caf\u00e9.wav"});
    MusicTrackInfo loaded;
    Core().playlistStore->GetEntry(0, &loaded);
    EXPECT_EQ(loaded.path, path);
    // A known sample rate shows that loading reopened the file under its non-UTF-8 name.
    EXPECT_EQ(loaded.format.nSamplesPerSec, 8000u);
}

TEST(CoreCommandsTest, MovingRowsKeepsThemSelectedInTheirOrder)
{
    const struct {
        std::vector<int32_t> selected;
        // target is a row index before the move, and the selected rows land together, in their old
        // order, just before that row. For example, moving {0, 1} to 4 puts a and b before e,
        // giving c, d, a, b, e with selection 2, 3. With row 2 selected, targets 2 and 3 leave the
        // order unchanged.
        int32_t target;
        Names rows;
        std::vector<int32_t> selectedAfter;
    } cases[] = {
        {{1, 3}, 0, {u"b.wav", u"d.wav", u"a.wav", u"c.wav", u"e.wav"}, {0, 1}},
        {{0, 1}, 4, {u"c.wav", u"d.wav", u"a.wav", u"b.wav", u"e.wav"}, {2, 3}},
        {{2}, 2, {u"a.wav", u"b.wav", u"c.wav", u"d.wav", u"e.wav"}, {2}},
        {{2}, 3, {u"a.wav", u"b.wav", u"c.wav", u"d.wav", u"e.wav"}, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        CoreTestSession session;
        AddLettered(session, "abcde");
        // The flag is cleared first, so only the move can set it; it is expected even when the
        // order does not change.
        Core().playlistStore->SetModified(false);
        for (const int32_t row : c.selected) {
            session.List().SetItemSelected(row, true);
        }
        // The selection mark starts on the last selected row and must follow that row to its new
        // index.
        session.List().SetSelectionMark(c.selected.back());
        CoreMoveSelectedRows(c.target);
        ExpectRowsAndEntries(session, c.rows);
        EXPECT_EQ(session.List().GetSelectedRows(), c.selectedAfter);
        EXPECT_EQ(session.List().GetSelectionMark(), c.selectedAfter.back());
        // A moved row keeps its duration text.
        EXPECT_EQ(session.List().GetItemText(c.selectedAfter.back(), 3), u"0:01");
        EXPECT_TRUE(Core().playlistStore->IsModified());
    }
}

TEST(CoreCommandsTest, RemovingThePlayingEntryStopsPlayback)
{
    CoreTestSession session;
    // a.wav lasts 10 s at CD quality, so it is still playing when it is removed.
    CoreAddPaths({WriteCdQualityWave(session, "a.wav", 10), WriteWave(session, "b.wav")}, -1);
    ASSERT_EQ(CorePlay(false), kCoreOk);
    // The start is reported from the engine's thread, so the test waits for it.
    ASSERT_TRUE(session.WaitFor([](const CoreTestSession& s) { return s.StatusCount(kStatusStarted) == 1; }));
    session.List().SetItemSelected(0, true);
    CoreRemoveSelected();
    // The core's play state is already 0 on return, before the engine's stop is recorded.
    EXPECT_EQ(Core().playState, 0);
    ASSERT_TRUE(session.WaitFor(StoppedAfterStart));
    ExpectRowsAndEntries(session, {u"b.wav"});
    // There is a single start, so b.wav did not play after a was removed.
    EXPECT_EQ(session.StatusCount(kStatusStarted), 1);
    EXPECT_LT(Core().player->DeliveredSamples(), uint64_t{44100} * 10);
}

TEST(CoreCommandsTest, RemovingTheNextEntryMakesThePlayerPrepareTheNewNext)
{
    CoreTestSession session;
    // The lengths are a 4 s, b 1 s, c 2 s.
    CoreAddPaths({WriteCdQualityWave(session, "a.wav", 4), WriteCdQualityWave(session, "b.wav", 1),
                  WriteCdQualityWave(session, "c.wav", 2)},
                 -1);
    ASSERT_EQ(CorePlay(false), kCoreOk);
    // Waiting until a has played a second ensures b is removed while a is playing.
    ASSERT_TRUE(session.WaitFor([](const CoreTestSession& s) { return s.TrackSeconds() >= 1; }));
    session.List().SetItemSelected(1, true);
    CoreRemoveSelectedByKey();
    ASSERT_TRUE(session.WaitFor(StoppedAfterStart));
    ExpectRowsAndEntries(session, {u"a.wav", u"c.wav"});
    // a then c: had b stayed prepared, one second of it would have played instead of c's two.
    EXPECT_EQ(session.StatusCount(kStatusStarted), 2);
    // a's 4 s and c's 2 s add up to about 6 s of samples at 44100 Hz; playing b instead of c would
    // give about 5 s.
    EXPECT_NEAR(static_cast<double>(Core().player->DeliveredSamples()) / 44100, 6.0, 0.5);
    EXPECT_TRUE(session.Errors().empty());
}

TEST(CoreCommandsTest, AnAudioCdFillsThePlaylistInCdModeUntilItsLastRowGoes)
{
    // Each track is a start frame at 75 frames per second and a flag that marks a non-audio track;
    // the lead-out is at 1800. Only the three audio tracks become rows. Track 2 runs from 750 to
    // 1125, which is 375 frames or 5 s, hence 0:05.
    DiscInDrive disc({{0, false}, {750, false}, {1125, false}, {1500, true}}, 1800);
    CoreTestSession session({u"sonavel-test"}, disc.Transport());
    // x.wav is added first to show that opening the CD replaces the playlist.
    AddLettered(session, "x");
    CoreOpenCd(u"/dev/sr0");
    ExpectRowsAndEntries(session, {u"CD Track 01", u"CD Track 02", u"CD Track 03"});
    EXPECT_EQ(session.List().GetItemText(1, 3), u"0:05");
    EXPECT_TRUE(Core().cdMode);
    EXPECT_TRUE(Core().playlistStore->IsModified());
    // CD mode turns off both file drops and dragging rows to reorder them.
    EXPECT_FALSE(session.List().IsFileDropEnabled());
    EXPECT_FALSE(session.List().IsDragReorderEnabled());
    EXPECT_EQ(session.SourceModes().back(), kSourceModeToCd);

    // In CD mode, Add and Save are refused before any dialog is shown, so the request count does
    // not change.
    const size_t asked = session.DialogRequests().size();
    EXPECT_EQ(CoreAddFiles(), kCoreRefused);
    EXPECT_EQ(CoreSavePlaylist(), kCoreRefused);
    EXPECT_EQ(session.DialogRequests().size(), asked);

    session.List().SetItemSelected(1, true);
    // Removing some CD rows keeps CD mode; removing the last one, below, leaves it and turns file
    // drops back on.
    CoreRemoveSelected();
    ExpectRowsAndEntries(session, {u"CD Track 01", u"CD Track 03"});
    EXPECT_TRUE(Core().cdMode);
    session.List().SetItemSelected(0, true);
    session.List().SetItemSelected(1, true);
    CoreRemoveSelected();
    EXPECT_EQ(session.List().GetItemCount(), 0);
    EXPECT_FALSE(Core().cdMode);
    EXPECT_TRUE(session.List().IsFileDropEnabled());
    EXPECT_EQ(CoreAddFiles(), kCoreOk);
}

TEST(CoreCommandsTest, ADiscWithoutAudioTracksLeavesAnEmptyPlaylistInFileMode)
{
    // The disc has a single data track and its lead-out at 300, so there is nothing to list.
    DiscInDrive disc({{0, true}}, 300);
    CoreTestSession session({u"sonavel-test"}, disc.Transport());
    CoreOpenCd(u"/dev/sr0");
    EXPECT_EQ(session.List().GetItemCount(), 0);
    EXPECT_FALSE(Core().cdMode);
    EXPECT_TRUE(session.List().IsFileDropEnabled());

    // Without a medium, the command likewise leaves an empty playlist in file mode.
    disc.SetMediumPresent(false);
    CoreOpenCd(u"/dev/sr0");
    EXPECT_EQ(session.List().GetItemCount(), 0);
    EXPECT_FALSE(Core().cdMode);
}

TEST(CoreCommandsTest, TakingTheDiscOutWhileATrackPlaysStopsPlayback)
{
    // Two tracks of 30 s; the disc goes after 10 s of the first.
    DiscInDrive disc({{0, false}, {2250, false}}, 4500);
    CoreTestSession session({u"sonavel-test"}, disc.Transport());
    CoreOpenCd(u"/dev/sr0");
    // Opening the CD yields one stop before any play, which is why the recorded statuses begin
    // with it.
    ASSERT_TRUE(session.WaitFor([](const CoreTestSession& s) { return s.StatusCount(kStatusStopped) == 1; }));
    disc.TakeOutAfter(750);
    ASSERT_EQ(CorePlay(false), kCoreOk);
    ASSERT_TRUE(session.WaitFor(StoppedAfterStart));
    // There is exactly one start and one further stop, and nothing from the second track.
    EXPECT_EQ(session.Statuses(), (std::vector<int32_t>{kStatusStopped, kStatusStarted, kStatusStopped}));
    EXPECT_EQ(Core().playState, 0);
    // 10 s at 44100 frames per second bounds what was delivered before the disc went.
    EXPECT_LE(Core().player->DeliveredSamples(), uint64_t{44100} * 10);
    EXPECT_TRUE(session.Errors().empty());
}

} // namespace
} // namespace sonavel
