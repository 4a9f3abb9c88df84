// The program from start to end: its command line, single instance per session, and Exit.
#include "core/PlayerCore.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaveBuilder.h"
#include "ui/CommandIds.h"
#include "ui/DlgErrorNotify.h"
#include "ui/MainFrame.h"
#include "ui/QELDSDPlayerApp.h"
#include "ui/QELDSDPlayerView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace sonavel::test {
namespace {

// Waits (at most 60 s) until the running program has made the file; false when it ends first.
bool WaitForFile(QProcess& running, const QString& path)
{
    // Each waitForFinished(50) also serves as the pause between checks. The file is checked before
    // the exit, so a file made just before the program ended still counts.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        if (QFile::exists(path)) {
            return true;
        }
        if (running.waitForFinished(50)) {
            return false;
        }
    }
    return false;
}

// path.string() gives the narrow form, which fromStdString reads as UTF-8.
QString QPath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// The environment of a program started by a test: its socket and configuration in the test's folder.
QProcessEnvironment ProgramEnvironment(const TempDir& dir)
{
    // Starts from the whole system environment, then redirects the runtime folder, where the
    // program makes its socket, and the configuration into the test folder. It also runs without a
    // display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QPath(dir.Path()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QPath(dir.Path() / "config"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return environment;
}

TEST(ProgramStartTest, ASecondStartForwardsItsFilesAndEnds)
{
    TempDir dir;
    const auto wave =
        dir.Write("a.wav", WaveBuilder().Format(1, 2, 44100, 16).Data(CountingBytes(4 * 4410)).Build());
    const QString program = QPath(ProgramDir() / "KESTRANE-Sonavel");

    QProcess first;
    first.setProcessEnvironment(ProgramEnvironment(dir));
    first.start(program, {QPath(wave)});
    ASSERT_TRUE(first.waitForStarted(60000));
    // The first instance makes this entry in XDG_RUNTIME_DIR; waiting for it keeps the second
    // start from racing the first one's setup.
    ASSERT_TRUE(WaitForFile(first, QPath(dir.Path() / "KESTRANE Sonavel")));

    QProcess second;
    second.setProcessEnvironment(ProgramEnvironment(dir));
    second.start(program, {QPath(wave)});
    // The second start must end by itself with code 0 while the first keeps running.
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    EXPECT_TRUE(first.waitForFinished(60000));
}

TEST(ProgramStartTest, FileArgumentsAreMadeAbsoluteInTheStartingFolder)
{
    TempDir dir;
    // The current folder is process-wide, so it is restored right after the call.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QPath(dir.Path())));
    const std::vector<std::u16string> files = CQELDSDPlayerApp::FileArguments(
        {u"KESTRANE-Sonavel", u"song.wav", u"-d", u"sub/../b.wav", u"/m/c.wav"});
    QDir::setCurrent(before);
    const std::u16string folder = dir.Path().u16string();
    EXPECT_EQ(files,
              (std::vector<std::u16string>{folder + u"/song.wav", folder + u"/sub/../b.wav", u"/m/c.wav"}));
}

// The whole program in this process: an error opens the error window, then File > Exit.
TEST(ProgramStartTest, ExitEndsTheProgramWhileTheErrorWindowIsOpen)
{
    TempDir dir;
    // Set in this process, because the program runs in-process here.
    setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir.Path() / "config").c_str(), 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // No session bus: the program in this process stays off the user's own.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");

    CDlgErrorNotify* errors = nullptr;
    QTimer steps;
    steps.setInterval(20);
    // Runs inside program.Run's event loop. The first tick with a visible frame reports an error;
    // a later tick finds the error window open, checks its parent, then stops and sends Exit.
    QObject::connect(&steps, &QTimer::timeout, [&] {
        CMainFrame* frame = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<CMainFrame*>(window); found != nullptr && found->isVisible()) {
                frame = found;
            }
        }
        if (frame == nullptr) {
            return;
        }
        if (errors == nullptr) {
            errors = dynamic_cast<CDlgErrorNotify*>(Core().errors);
            // A failing ASSERT here leaves only this lambda, so the timer keeps ticking.
            ASSERT_NE(errors, nullptr);
            errors->ReportError(u"Can't open file\r\n/music/missing.wav");
        } else if (errors->isVisible()) {
            EXPECT_EQ(errors->parentWidget(), frame);
            steps.stop();
            frame->View().OnCommand(command::kExit);
        }
    });
    steps.start();
    // A distinct exit code, so a program that never ends shows up as a failed result rather than a
    // hang.
    constexpr int kStillRunning = 99;
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(kStillRunning); });
    watchdog.start(60000);

    int result = 0;
    {
        // Scoped so the program object is destroyed before the core and the windows are checked.
        CQELDSDPlayerApp program;
        result = program.Run({u"KESTRANE-Sonavel"});
    }
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(Core().ready);
    for (QWidget* window : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(window->isVisible()) << window->metaObject()->className();
    }
}

} // namespace
} // namespace sonavel::test
