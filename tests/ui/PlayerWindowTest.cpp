// The real program window over the running player core, playing through the file writer.
#include "config/AppConfigData.h"
#include "config/ConfigStartup.h"
#include "core/CoreDialogs.h"
#include "core/PlayerCore.h"
#include "playlist/PlaylistCtrl.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaveBuilder.h"
#include "tests/ui/QtTestEnvironment.h"
#include "text/StringTable.h"
#include "ui/CommandIds.h"
#include "ui/CustomButton.h"
#include "ui/CustomLED.h"
#include "ui/DlgConfig.h"
#include "ui/DlgErrorNotify.h"
#include "ui/DlgProperty.h"
#include "ui/ExListCtrl.h"
#include "ui/LcdDisplayAreaCtrl.h"
#include "ui/MainFrame.h"
#include "ui/MainMenu.h"
#include "ui/QELDSDPlayerView.h"
#include "ui/QtText.h"
#include "ui/StatusTextArea.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <thread>

namespace sonavel::test {
namespace {

// Answers file-name requests from a queue instead of a real dialog. Each AskFileNames call counts
// itself, then hands out the oldest queued answer. When the queue is empty it reports a cancel and
// leaves the output untouched.
class AnsweredDialogs : public ICoreDialogs {
  public:
    bool AskFileNames(const FileDialogRequest&, std::vector<std::u16string>* chosen) override
    {
        // Counted before the empty check, so a request that ends in a cancel still counts.
        // SaveConfirmationPaths uses this to tell that a save dialog was asked for even though
        // nothing was chosen.
        ++asked;
        // An empty queue is the user pressing Cancel: false, with *chosen left as the caller gave
        // it.
        if (answers.empty()) {
            return false;
        }
        *chosen = answers.front();
        answers.pop_front();
        return true;
    }
    // FIFO of answers; each element is the whole list of files chosen in one dialog.
    std::deque<std::vector<std::u16string>> answers;
    int asked = 0;
};

// The program's window as main() builds it, with its configuration in a folder of the test's
// own and the file writer as the output device, playing in real time so that a busy machine
// never ends a track before the test has looked at it.
class PlayerWindowTest : public ::testing::Test {
  protected:
    // All environment variables are set before the configuration, core or frame exist, so anything
    // that reads them during start-up sees the test's values.
    PlayerWindowTest()
    {
        // The writer's output lands in the test's own folder;
        // PlaysShowsPausesSeeksStopsAndClosesCleanly checks that this file exists after closing.
        setenv("SONAVEL_FILEWRITER_OUT", (dir.Path() / "out.wav").c_str(), 1);
        // The final argument 1 overwrites any value already there. The process environment
        // outlives each test, and ScreenshotForTheReadme raises this value, so each fixture resets
        // it.
        setenv("SONAVEL_FILEWRITER_SPEED", "1", 1);
        setenv("SONAVEL_FILEWRITER_TYPE", "18", 1);
        setenv("SONAVEL_FILEWRITER_CHANNELS", "2", 1);
        setenv("SONAVEL_FILEWRITER_BUFFER", "512", 1);
        // Removed so that no rate list from the outer environment or an earlier test applies.
        unsetenv("SONAVEL_FILEWRITER_RATES");
        // The user's registrations: none unless a test writes one.
        setenv("XDG_CONFIG_HOME", (dir.Path() / "xdg").c_str(), 1);
        // The configuration comes from the test folder; closing saves back to the same path, which
        // a test reloads to check what was written.
        config = LoadStartupConfig(dir.Path() / "config");
        config->device.value = u"File Writer";
        // Core() is shared by every test in the process, so its pointers are wired to this fixture
        // here and cleared again in the destructor.
        PlayerCore& core = Core();
        core.config = config.get();
        core.errors = &errors;
        frame = std::make_unique<CMainFrame>(*config, std::vector<std::u16string>{u"ui-window-test"});
        // File-name requests that go through the core's dialogs pointer are answered from
        // dialogs.answers rather than by a real dialog.
        core.dialogs = &dialogs;
        // The view's message boxes are answered as the user would, by their button.
        QObject::connect(&answerer, &QTimer::timeout, [this] { AnswerMessageBox(); });
        // Polls every 5 ms. A message box runs its own modal event loop, and timers still fire
        // inside it, so the box is answered and its exec() returns to the code that opened it.
        answerer.start(5);
        View().OnInitialUpdate();
        frame->show();
    }
    // Closes the frame only while the core is ready, because a test may already have closed it.
    // The core's config and errors pointers are then cleared, since both objects die with the
    // fixture while Core() lives on.
    ~PlayerWindowTest() override
    {
        if (Core().ready) {
            frame->close();
        }
        frame.reset();
        Core().config = nullptr;
        Core().errors = nullptr;
    }

    CQELDSDPlayerView& View() { return frame->View(); }
    // The window's parts, found by the names the window gives them.
    CLcdDisplayAreaCtrl& Lcd() { return Named<CLcdDisplayAreaCtrl>(View(), "lcd"); }
    CStatusTextArea& TimeText() { return Named<CStatusTextArea>(View(), "timeText"); }
    QProgressBar& LoadProgress() { return Named<QProgressBar>(View(), "loadProgress"); }
    CDlgProperty& Properties() { return Named<CDlgProperty>(View(), "properties"); }
    CCustomButton& Button(const char* name) { return Named<CCustomButton>(View(), name); }
    CCustomLED& Led(const char* name) { return Named<CCustomLED>(View(), name); }
    // Writes a PCM wave of 2 channels, 44100 Hz and 16 bits, so one frame is 4 bytes. For example,
    // 40 s gives 1,764,000 frames and 7,056,000 data bytes. Returns the file's full path.
    std::u16string AddWave(const std::string& name, double seconds, const std::string& title,
                           const std::string& artist = {})
    {
        // RIFF INFO tags, INAM for the title and IART for the artist. An empty title writes no
        // INAM at all, which is how a test gets an entry without a title.
        std::vector<std::pair<std::string, std::string>> tags;
        if (!title.empty()) {
            tags.emplace_back("INAM", title);
        }
        if (!artist.empty()) {
            tags.emplace_back("IART", artist);
        }
        // The cast truncates toward zero, so a fractional second loses its partial frame.
        const auto frames = static_cast<size_t>(seconds * 44100);
        const auto path = dir.Write(name, WaveBuilder()
                                              .Format(1, 2, 44100, 16)
                                              .InfoList(tags)
                                              .Data(std::vector<uint8_t>(frames * 4, 0x11))
                                              .Build());
        return path.u16string();
    }
    // Adds files the way a forwarded command line does: the paths are joined with '|' into one
    // string. For example, {"/t/a.wav", "/t/b.wav"} becomes "/t/a.wav|/t/b.wav". An ASSERT failing
    // inside this void helper leaves only the helper; the calling test carries on after it.
    void AddToPlaylist(const std::vector<std::u16string>& paths)
    {
        std::u16string text;
        for (const auto& path : paths) {
            // Puts a separator before every path except the first.
            text += (text.empty() ? u"" : u"|") + path;
        }
        frame->OnCommandLine(QString::fromStdU16String(text));
        // The rows appear first; the total length in the time text is checked separately below.
        ASSERT_TRUE(
            WaitUntil([&] { return View().List().GetItemCount() == static_cast<int32_t>(paths.size()); }));
        // The core's report of the edit reaches the view through the event queue.
        ASSERT_TRUE(WaitUntil([&] { return !TimeText().text().endsWith(QStringLiteral("0:00:00")); }));
    }
    QString Title() const { return frame->windowTitle(); }

    // Declared first, so the folder is built before the other members and removed after them. The
    // frame is declared after the config it is built from, so it is destroyed before that config.
    TempDir dir;
    std::shared_ptr<CAppConfigData> config;
    // Collects what the program reports as errors; tests read errors.Text().
    CDlgErrorNotify errors;
    AnsweredDialogs dialogs;
    std::unique_ptr<CMainFrame> frame;
    // The string of the message box on screen, which the test records, and the answer it gives.
    void AnswerMessageBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        // Stays 0 when the box's text matches neither known string, so unknown boxes are still
        // recorded, as 0.
        uint32_t shown = 0;
        for (const uint32_t id : {strings::kNoOutputDevice, strings::kPlaylistChanged}) {
            if (box->text() == ToQString(LoadString(id))) {
                shown = id;
            }
        }
        asked.push_back(shown);
        // done(answer) ends the box's exec() with that button. answer is read on every tick, so a
        // test can change it between boxes.
        box->done(answer);
    }

    std::vector<uint32_t> asked;
    // No by default, so a save question closes without saving and without a file dialog.
    QMessageBox::StandardButton answer = QMessageBox::No;
    QTimer answerer;
};

TEST_F(PlayerWindowTest, ControlsSitAtTheirPanelPositions)
{
    CQELDSDPlayerView& view = View();
    EXPECT_EQ(view.size(), QSize(709, 567));
    EXPECT_EQ(Lcd().geometry(), QRect(211, 52, 278, 71));
    EXPECT_EQ(view.SeekBar().geometry(), QRect(179, 125, 342, 32));
    EXPECT_EQ(LoadProgress().geometry(), QRect(206, 525, 300, 10));
    EXPECT_EQ(TimeText().geometry(), QRect(507, 520, 180, 20));
    EXPECT_EQ(view.List().geometry(), QRect(18, 191, 676, 330));
    // Parallel arrays: index i of buttons, ids and names describe the same button.
    const QRect buttons[] = {
        {527, 115, 27, 27}, {576, 115, 27, 27}, {625, 115, 27, 27}, {576, 58, 27, 27}, {625, 58, 27, 27}};
    const int ids[] = {command::kStop, command::kPlay, command::kPause, command::kPrevious, command::kNext};
    const char* const names[] = {"stopButton", "playButton", "pauseButton", "previousButton", "nextButton"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Button(names[i]).geometry(), buttons[i]);
        EXPECT_EQ(Button(names[i]).CommandId(), ids[i]);
        EXPECT_TRUE(Button(names[i]).HasParentBackground());
    }
    EXPECT_EQ(Led("playLed").geometry(), QRect(573, 107, 9, 9));
    EXPECT_EQ(Led("pauseLed").geometry(), QRect(622, 107, 9, 9));
    // The stopped state before any report.
    EXPECT_FALSE(view.SeekBar().isEnabled());
    EXPECT_FALSE(LoadProgress().isVisible());
    EXPECT_EQ(TimeText().text(), QStringLiteral("0:00:00 / 0:00:00"));
    EXPECT_TRUE(frame->Menu().IsChecked(command::kStop));
    EXPECT_TRUE(frame->Menu().IsChecked(command::kOrderDefault));
    EXPECT_EQ(Title(), QStringLiteral("KESTRANE Sonavel"));
    // The first three columns are fixed at 60+165+340 = 565 pixels, and the last one takes the
    // rest of the viewport's width.
    EXPECT_EQ(View().List().ColumnWidths(),
              (std::vector<int32_t>{60, 165, 340, View().List().viewport()->width() - 565}));
}

TEST_F(PlayerWindowTest, TheOrderSubmenuShowsOneBulletAndItFollowsTheMenuAndTheView)
{
    const int orders[] = {command::kOrderDefault, command::kOrderRepeatPlaylist, command::kOrderRepeatTitle};
    // Returns every checked order command rather than the first, so a second bullet would show up
    // as a longer vector.
    const auto checked = [&] {
        std::vector<int> ids;
        for (const int id : orders) {
            if (frame->Menu().IsChecked(id)) {
                ids.push_back(id);
            }
        }
        return ids;
    };
    // Chosen in the menu (a click) and by the view (as MPRIS does), in turn.
    for (const int id : {command::kOrderRepeatPlaylist, command::kOrderRepeatTitle, command::kOrderDefault}) {
        frame->Menu().Action(id)->trigger();
        EXPECT_EQ(checked(), std::vector<int>{id});
    }
    // The view's command path must also move the menu's bullet and store the mode: 1 after this
    // command and 2 after the next, as asserted.
    View().OnCommand(command::kOrderRepeatTitle);
    EXPECT_EQ(checked(), std::vector<int>{command::kOrderRepeatTitle});
    EXPECT_EQ(config->repeatMode.value, 1);
    View().OnCommand(command::kOrderRepeatPlaylist);
    EXPECT_EQ(checked(), std::vector<int>{command::kOrderRepeatPlaylist});
    EXPECT_EQ(config->repeatMode.value, 2);
}

// What Configure > Device shows, read while the dialog is open; the dialog is then closed with OK.
struct ShownDevices {
    // Stays false when no CDlgConfig was the modal widget when the timer fired.
    bool opened = false;
    QStringList names;
    bool noteShown = false;
};

// The zero-delay timer is queued before OnCommand opens the modal dialog. It then fires inside the
// dialog's own event loop, where the dialog is the active modal widget. ClickOk ends that loop, so
// OnCommand returns with shown already filled in.
ShownDevices RunDeviceDialog(CQELDSDPlayerView& view)
{
    ShownDevices shown;
    QTimer::singleShot(0, [&shown] {
        auto* dialog = qobject_cast<CDlgConfig*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        shown.opened = true;
        for (int i = 0; i < dialog->DeviceCombo().count(); ++i) {
            shown.names.append(dialog->DeviceCombo().itemText(i));
        }
        shown.noteShown = dialog->EmptyListNote().isVisible();
        // Chooses the first registration when there is one; otherwise the selection is cleared.
        dialog->DeviceCombo().setCurrentIndex(dialog->DeviceCombo().count() > 0 ? 0 : -1);
        dialog->Radio(1027).click();
        dialog->ClickOk();
    });
    view.OnCommand(command::kDevice);
    return shown;
}

TEST_F(PlayerWindowTest, TheDeviceDialogReadsTheRegistrationsAtEachOpeningAndSaysHowToAddOne)
{
    // Cleared so that the first opening also shows what OK stores when no device is chosen.
    config->device.value.clear();
    const ShownDevices empty = RunDeviceDialog(View());
    ASSERT_TRUE(empty.opened);
    EXPECT_TRUE(empty.names.isEmpty());
    EXPECT_TRUE(empty.noteShown);
    // OK stored the other settings without a device.
    EXPECT_EQ(config->ramMode.value, 1);
    EXPECT_TRUE(config->device.value.empty());

    // Registered while the program runs: offered at the next opening, no restart needed.
    const auto drivers = dir.Path() / "xdg" / "KESTRANE Company" / "KESTRANE Sonavel" / "Drivers";
    std::filesystem::create_directories(drivers);
    // The description field is the name the combo box lists and that OK stores as the device. The
    // module is the file writer built next to the tests.
    std::ofstream(drivers / "my-dac.ini") << "[Driver]\nclsid={my-dac}\ndescription=My DAC\nmodule="
                                          << (ProgramDir() / "Drivers" / "filewriter.so").string() << "\n";
    const ShownDevices registered = RunDeviceDialog(View());
    ASSERT_TRUE(registered.opened);
    EXPECT_EQ(registered.names, QStringList{QStringLiteral("My DAC")});
    EXPECT_FALSE(registered.noteShown);
    EXPECT_EQ(config->device.value, u"My DAC");

    // The file writer has a settings window of its own; an ALSA card has none, and says so.
    View().OnCommand(command::kControlPanel);
    EXPECT_TRUE(errors.Text().isEmpty());
    std::ofstream(drivers / "card.ini")
        << "[Driver]\nclsid={card}\ndescription=Null Card\ndevice=null\nmodule="
        << (ProgramDir() / "Drivers" / "alsa.so").string() << "\n";
    config->device.value = u"Null Card";
    View().OnCommand(command::kControlPanel);
    // Waited for rather than read at once, since the report may arrive after OnCommand returns.
    ASSERT_TRUE(WaitUntil([&] { return !errors.Text().isEmpty(); }));
    EXPECT_EQ(errors.Text(), QStringLiteral("\"Null Card\" has no control panel of its own.\n\n"));
}

TEST_F(PlayerWindowTest, PlaysShowsPausesSeeksStopsAndClosesCleanly)
{
    // Totals 40 + 2 = 42 s, shown as 0:00:42. The second file has no title.
    AddToPlaylist({AddWave("a.wav", 40, "Alpha"), AddWave("b.wav", 2, "")});
    EXPECT_EQ(TimeText().text(), QStringLiteral("0:00:00 / 0:00:42"));
    View().OnCommand(command::kPlay);
    ASSERT_TRUE(WaitUntil([&] { return Title() == QStringLiteral("Alpha - KESTRANE Sonavel"); }));
    CMainMenu& menu = frame->Menu();
    EXPECT_TRUE(menu.IsChecked(command::kPlay));
    EXPECT_FALSE(menu.IsChecked(command::kStop));
    EXPECT_TRUE(Led("playLed").IsLit());
    EXPECT_FALSE(menu.IsEnabled(command::kOpen));
    EXPECT_TRUE(menu.IsEnabled(command::kAddFiles));
    EXPECT_FALSE(menu.TopLevel(2)->isEnabled());
    EXPECT_EQ(View().List().GetItemImage(0), kRowImagePlaying);
    EXPECT_EQ(Lcd().Indexes().format, 0);
    EXPECT_EQ(Lcd().Indexes().rate, 1);
    EXPECT_EQ(Lcd().Indexes().bitDepth, 0);
    // The range is the first track's length in seconds.
    EXPECT_EQ(View().SeekBar().RangeMax(), 40);
    EXPECT_TRUE(View().SeekBar().isEnabled());
    EXPECT_EQ(View().accessibleDescription(), QStringLiteral("WAVE"));

    // Position reports move the thumb, the time text and the LCD clock.
    ASSERT_TRUE(WaitUntil([&] { return View().SeekBar().Pos() >= 2; }));
    ASSERT_TRUE(WaitUntil([&] {
        return TimeText().text().startsWith(QStringLiteral("0:00:0")) &&
               !TimeText().text().startsWith(QStringLiteral("0:00:00"));
    }));
    EXPECT_NE(Lcd().ClockCells()[7], 0);

    View().OnCommand(command::kPause);
    ASSERT_TRUE(WaitUntil([&] { return Led("pauseLed").IsLit(); }));
    EXPECT_FALSE(Led("playLed").IsLit());
    EXPECT_TRUE(menu.IsChecked(command::kPause));
    EXPECT_EQ(View().accessibleDescription(), QStringLiteral("Pause"));
    EXPECT_EQ(View().List().GetItemImage(0), kRowImagePaused);
    View().OnCommand(command::kPause);
    ASSERT_TRUE(WaitUntil([&] { return Led("playLed").IsLit(); }));

    // A click on the groove at 30 s seeks there. Once the engine plays from there and reports
    // the seek's end, the thumb follows the time again (a seek left pending would hold it).
    CSeekbarSliderCtrl& bar = View().SeekBar();
    // Maps 30 s of the 40 s range onto the groove. Multiplying before dividing keeps the integer
    // result exact enough; for example, left 10 and right 330 give 10 + 320*30/40 = 250.
    const int x = bar.Channel().left + (bar.Channel().right - bar.Channel().left) * 30 / 40;
    // y 17 lies within the bar's 32-pixel height.
    SendMouse(bar, QEvent::MouseButtonPress, QPoint(x, 17), Qt::LeftButton, Qt::LeftButton);
    SendMouse(bar, QEvent::MouseButtonRelease, QPoint(x, 17), Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(WaitUntil([&] { return Lcd().ClockCells()[6] >= 3; }));
    // Thumb past 30 s shows that position reports drive it again after the seek.
    ASSERT_TRUE(WaitUntil([&] { return bar.Pos() > 30; }));

    View().OnCommand(command::kStop);
    ASSERT_TRUE(WaitUntil([&] { return Title() == QStringLiteral("KESTRANE Sonavel"); }));
    EXPECT_TRUE(menu.IsChecked(command::kStop));
    EXPECT_FALSE(Led("playLed").IsLit());
    EXPECT_FALSE(Led("pauseLed").IsLit());
    EXPECT_FALSE(View().SeekBar().isEnabled());
    EXPECT_EQ(Lcd().Indexes().format, -1);
    EXPECT_TRUE(menu.IsEnabled(command::kOpen));
    EXPECT_TRUE(menu.TopLevel(2)->isEnabled());
    // After a stop the position resets while the playlist total stays.
    EXPECT_EQ(TimeText().text(), QStringLiteral("0:00:00 / 0:00:42"));
    EXPECT_EQ(View().accessibleDescription(), QStringLiteral("Stop"));

    // Closing joins the playback thread and saves the configuration.
    frame->move(40, 30);
    // Any playlist-changed question is answered No by the fixture, so closing goes on without a
    // save dialog.
    EXPECT_TRUE(frame->close());
    EXPECT_FALSE(Core().ready);
    EXPECT_EQ(Core().player, nullptr);
    EXPECT_EQ(Core().callback.load(), nullptr);
    // Reloaded from disk, so this checks what closing wrote rather than the in-memory config.
    const std::shared_ptr<CAppConfigData> saved = LoadStartupConfig(dir.Path() / "config");
    EXPECT_EQ(saved->device.value, u"File Writer");
    EXPECT_EQ(saved->x.value, frame->x());
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "out.wav"));
    EXPECT_TRUE(errors.Text().isEmpty());
}

TEST_F(PlayerWindowTest, AnEntryWithoutTitleIsNamedByItsFileAndLoadingShowsInTheTitle)
{
    AddToPlaylist({AddWave("untitled.wav", 30, "")});
    View().OnCommand(command::kPlay);
    ASSERT_TRUE(WaitUntil([&] { return Title() == QStringLiteral("untitled.wav - KESTRANE Sonavel"); }));
    // Loading progress, reported as the engine reports it while it reads a track into memory.
    const auto loading = [this](int32_t percent) {
        std::thread([this, percent] { static_cast<ITkCallback&>(View()).OnStatus(kStatusLoading, percent, nullptr); })
            .join();
    };
    loading(37);
    // The loading prefix goes in front of the usual title; for example, 37 gives "[Loading 37%...]
    // ".
    ASSERT_TRUE(WaitUntil([&] { return Title() == QStringLiteral("[Loading 37%...] untitled.wav - KESTRANE Sonavel"); }));
    EXPECT_TRUE(LoadProgress().isVisible());
    EXPECT_FALSE(View().SeekBar().isEnabled());
    // At 100 the prefix and progress bar go away and seeking is enabled again.
    loading(100);
    ASSERT_TRUE(WaitUntil([&] { return Title() == QStringLiteral("untitled.wav - KESTRANE Sonavel"); }));
    EXPECT_FALSE(LoadProgress().isVisible());
    EXPECT_TRUE(View().SeekBar().isEnabled());
}

TEST_F(PlayerWindowTest, SaveConfirmationPaths)
{
    AddToPlaylist({AddWave("a.wav", 1, "A")});
    // Precondition: adding files marks the playlist modified, so each confirmation below has
    // something to ask about.
    ASSERT_TRUE(Core().playlist->Store().IsModified());
    // No: the command goes on without saving.
    answer = QMessageBox::No;
    // No answers the question and lets the command go on; no file dialog is opened.
    EXPECT_TRUE(View().ConfirmSaving());
    // A nonzero id means the box's text matched one of the two strings AnswerMessageBox knows.
    EXPECT_EQ(asked, std::vector<uint32_t>{161});
    EXPECT_EQ(dialogs.asked, 0);
    // Yes, and the save dialog is cancelled: the window stays open.
    answer = QMessageBox::Yes;
    // Yes with an empty answer queue means the save dialog is cancelled, so close is refused and
    // the core stays up.
    EXPECT_FALSE(frame->close());
    EXPECT_EQ(dialogs.asked, 1);
    EXPECT_TRUE(Core().ready);
    // Yes, and saved: the command goes on.
    const std::u16string list = (dir.Path() / "list.ppl").u16string();
    // One queued file name lets the next save dialog succeed.
    dialogs.answers.push_back({list});
    EXPECT_TRUE(View().ConfirmSaving());
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "list.ppl"));
    EXPECT_FALSE(Core().playlist->Store().IsModified());
    // The playlist is no longer modified, so this call asks nothing. The count stays at 3: No,
    // Yes-cancel and Yes-save.
    EXPECT_TRUE(View().ConfirmSaving());
    EXPECT_EQ(asked.size(), 3U);
}

TEST_F(PlayerWindowTest, PlayWithoutDeviceShowsTheMessageAndPauseWhenStoppedSendsNothing)
{
    AddToPlaylist({AddWave("a.wav", 1, "A")});
    config->device.value.clear();
    // The panel's Play button and the list's Play alike.
    Button("playButton").click();
    // The same message id is recorded twice, once for each play path.
    View().OnCommand(command::kContextPlay);
    EXPECT_EQ(asked, (std::vector<uint32_t>{160, 160}));
    View().OnCommand(command::kPause);
    // Lets any queued report arrive before the stopped state is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(Core().playState, 0);
    EXPECT_TRUE(frame->Menu().IsChecked(command::kStop));
}

TEST_F(PlayerWindowTest, EngineReportsReachTheWidgetsOnlyOnTheGuiThread)
{
    AddToPlaylist({AddWave("a.wav", 10, "Alpha")});
    std::thread engine([this] {
        // The start info is moved into the call, so the view owns it after OnStatus.
        auto info = std::make_unique<PlayStartInfo>();
        info->lengthSeconds = 10;
        info->entryIndex = 0;
        View().OnStatus(kStatusStarted, 0, std::move(info));
        View().OnTime(3, 3);
        View().OnSourceMode(kSourceModeUnchanged);
    });
    engine.join();
    // Nothing was touched by the other thread.
    EXPECT_EQ(Title(), QStringLiteral("KESTRANE Sonavel"));
    EXPECT_EQ(TimeText().text(), QStringLiteral("0:00:00 / 0:00:10"));
    EXPECT_FALSE(Led("playLed").IsLit());
    // A single pass of the event loop delivers all three queued reports.
    QCoreApplication::processEvents();
    EXPECT_EQ(Title(), QStringLiteral("Alpha - KESTRANE Sonavel"));
    EXPECT_EQ(TimeText().text(), QStringLiteral("0:00:03 / 0:00:10"));
    EXPECT_EQ(View().SeekBar().Pos(), 3);
    EXPECT_TRUE(Led("playLed").IsLit());
    EXPECT_EQ(View().thread(), QThread::currentThread());
}

TEST_F(PlayerWindowTest, CdModeGraysAddAndSaveAndSwitchesOffDragAndDrop)
{
    View().OnSourceMode(kSourceModeToCd);
    // Even when called on the GUI thread, the mode change takes effect only once events are
    // processed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->Menu().IsEnabled(command::kAddFiles));
    EXPECT_FALSE(frame->Menu().IsEnabled(command::kSavePlaylist));
    EXPECT_TRUE(frame->Menu().IsEnabled(command::kOpen));
    EXPECT_FALSE(View().List().acceptDrops());
    View().OnSourceMode(kSourceModeToFiles);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->Menu().IsEnabled(command::kSavePlaylist));
    EXPECT_TRUE(View().List().acceptDrops());
}

TEST_F(PlayerWindowTest, ListGesturesReachThePlaylist)
{
    AddToPlaylist({AddWave("a.wav", 1, "A"), AddWave("b.wav", 1, "B"), AddWave("c.wav", 1, "C")});
    CExListCtrl& list = View().List();
    // Row rectangles count from the top of the header above the rows.
    const int header = Named<QHeaderView>(list, "header").height();
    // Remove is gray without a selection.
    emit frame->Menu().TopLevel(0)->aboutToShow();
    EXPECT_FALSE(frame->Menu().IsEnabled(command::kRemove));

    // Dragging the first row below the last moves it to the end.
    ViewRect first;
    ASSERT_TRUE(list.GetItemRect(0, &first));
    const QPoint start(100, (first.top + first.bottom) / 2 - header);
    QWidget& port = *list.viewport();
    SendMouse(port, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    // A small first move, still with the button held, starts the drag before the pointer goes near
    // the bottom.
    SendMouse(port, QEvent::MouseMove, start + QPoint(0, 12), Qt::NoButton, Qt::LeftButton);
    // Three pixels above the viewport's bottom, below the third and last row.
    SendMouse(port, QEvent::MouseMove, QPoint(100, port.height() - 3), Qt::NoButton, Qt::LeftButton);
    SendMouse(port, QEvent::MouseButtonRelease, QPoint(100, port.height() - 3), Qt::LeftButton, Qt::NoButton);
    // Column 2 holds the title, so "A" at row 2 means the dragged entry is now last.
    ASSERT_TRUE(WaitUntil([&] { return list.GetItemText(2, 2) == u"A"; }));
    EXPECT_EQ(list.GetItemText(0, 2), u"B");
    emit frame->Menu().TopLevel(0)->aboutToShow();
    EXPECT_TRUE(frame->Menu().IsEnabled(command::kRemove));

    // Up and Down move in the playlist even when another control has the key.
    list.SelectOnly(0);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // Sent to a button, not the list, to show the key still moves the list's selection from row 0
    // to row 1.
    QApplication::sendEvent(&Button("playButton"), &down);
    EXPECT_EQ(list.GetSelectedRows(), std::vector<int32_t>{1});

    // Files dropped on the list are added where they were dropped.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdU16String(AddWave("d.wav", 1, "D")))});
    ViewRect second;
    ASSERT_TRUE(list.GetItemRect(1, &second));
    // Two pixels into row 1's top, so the dropped file is inserted before the entry that was at
    // row 1.
    const QPoint at(100, second.top + 2 - header);
    QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&port, &enter);
    // The drop is sent only after the list has accepted the enter event, as in a real drag.
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&port, &drop);
    ASSERT_TRUE(WaitUntil([&] { return list.GetItemCount() == 4; }));
    EXPECT_EQ(list.GetItemText(1, 2), u"D");

    // Properties shows the selected entry.
    list.SelectOnly(1);
    View().OnCommand(command::kContextProperties);
    EXPECT_TRUE(Properties().isVisible());
    // Field 1 shows the title and field 0 the file name.
    EXPECT_EQ(Properties().FieldText(1), QStringLiteral("D"));
    EXPECT_EQ(Properties().FieldText(0), QStringLiteral("d.wav"));
}

// Not a check: with SONAVEL_UI_SCREENSHOT=<file.png> it saves a picture of the playing window for
// the README (tests/ui/make-screenshot.sh).
TEST_F(PlayerWindowTest, ScreenshotForTheReadme)
{
    const char* target = std::getenv("SONAVEL_UI_SCREENSHOT");
    if (target == nullptr) {
        GTEST_SKIP() << "SONAVEL_UI_SCREENSHOT not set";
    }
    AddToPlaylist(
        {AddWave("01.wav", 31, "Morning Glass", "Aster Quartet"),
         AddWave("02.wav", 48, "Kestrel Over the Weir", "Aster Quartet"),
         AddWave("03.wav", 27, "Slow Current", "Lina Moreau"),
         AddWave("04.wav", 39, "Harbour Lights (Live at the Old Mill, Second Night, Encore)", "Lina Moreau"),
         AddWave("05.wav", 22, "Night Train", "The Halverson Trio")});
    // Raises the writer's speed before playback starts.
    setenv("SONAVEL_FILEWRITER_SPEED", "10", 1);
    CorePlayRow(1);
    ASSERT_TRUE(WaitUntil([&] { return View().SeekBar().Pos() >= 21; }));
    View().OnCommand(command::kPause);
    ASSERT_TRUE(WaitUntil([&] { return Led("pauseLed").IsLit(); }));
    View().OnCommand(command::kPause);
    ASSERT_TRUE(WaitUntil([&] { return Led("playLed").IsLit(); }));
    // Row 3 has the long title, selected so the picture shows a selection next to the playing row.
    View().List().SetItemSelected(3, true);
    // Lets pending updates paint before the window is grabbed.
    QCoreApplication::processEvents();
    ASSERT_TRUE(frame->grab().save(QString::fromLocal8Bit(target), "PNG"));
}

} // namespace
} // namespace sonavel::test
