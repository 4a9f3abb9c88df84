// The program in a desktop session of the test's own: a private session bus, the socket and the
// configuration in the test's folder, the file writer as the output device. playerctl drives it
// through its MPRIS face, as media keys and desktop widgets do.
#include "app/AppConfigData.h"
#include "app/ConfigStartup.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaveBuilder.h"
#include "tests/ui/QtTestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace sonavel::test {
namespace {

constexpr int kBound = 60000;

QString QPath(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

class DesktopSessionTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        bus.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                  QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus.waitForStarted(kBound));
        ASSERT_TRUE(
            WaitUntil([&] { return bus.canReadLine() || (bus.waitForReadyRead(50) && bus.canReadLine()); }));
        const QString address = QString::fromLocal8Bit(bus.readLine()).trimmed();

        const std::shared_ptr<CAppConfigData> config =
            LoadStartupConfig(dir.Path() / "config" / "KESTRANE Company" / "KESTRANE Sonavel");
        config->device.value = u"File Writer";
        config->Save();

        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QPath(dir.Path()));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QPath(dir.Path() / "config"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("SONAVEL_FILEWRITER_OUT"), QPath(dir.Path() / "out.wav"));
        environment.insert(QStringLiteral("SONAVEL_FILEWRITER_SPEED"), QStringLiteral("1"));
        environment.remove(QStringLiteral("SONAVEL_FILEWRITER_RATES"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));

        std::filesystem::create_directory(dir.Path() / "music");
        for (const auto& [name, title] : {std::pair{"alpha.wav", "Alpha"}, std::pair{"beta.wav", "Beta"}}) {
            dir.Write(std::string("music/") + name, WaveBuilder()
                                                        .Format(1, 2, 44100, 16)
                                                        .InfoList({{"INAM", title}})
                                                        .Data(std::vector<uint8_t>(60 * 44100 * 4, 0x11))
                                                        .Build());
        }
    }
    void TearDown() override
    {
        for (QProcess* process : {&program, &follower, &bus}) {
            if (process->state() != QProcess::NotRunning) {
                process->terminate();
                process->waitForFinished(kBound);
            }
        }
    }

    // Starts the program in a folder of the test's with file arguments relative to it.
    void StartProgram(QProcess& process, const QStringList& files, const std::string& folder = "music")
    {
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(QPath(dir.Path() / folder));
        process.start(QPath(ProgramDir() / "KESTRANE-Sonavel"), files);
        EXPECT_TRUE(process.waitForStarted(kBound));
    }
    // playerctl's output, without the line end; its exit code in `status`.
    QString Playerctl(const QStringList& arguments, int* status = nullptr)
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral("playerctl"),
                      QStringList{QStringLiteral("--player=KestraneSonavel")} + arguments);
        process.waitForFinished(kBound);
        if (status != nullptr) {
            *status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        }
        return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    }
    bool WaitForPlayerctl(const QStringList& arguments, const QString& expected)
    {
        return WaitUntil([&] { return Playerctl(arguments) == expected; });
    }

    TempDir dir;
    QProcess bus;
    QProcess program;
    QProcess follower;
    QProcessEnvironment environment;
};

TEST_F(DesktopSessionTest, PlayerctlDrivesThePlayerAndTheMetadataFollowsTheTrack)
{
    StartProgram(program, {QStringLiteral("alpha.wav"), QStringLiteral("beta.wav")});
    ASSERT_TRUE(WaitForPlayerctl({QStringLiteral("status")}, QStringLiteral("Stopped")));
    // Told of every change of the playing track.
    follower.setProcessEnvironment(environment);
    follower.start(QStringLiteral("playerctl"),
                   {QStringLiteral("--player=KestraneSonavel"), QStringLiteral("metadata"),
                    QStringLiteral("--follow"), QStringLiteral("title")});

    Playerctl({QStringLiteral("play")});
    ASSERT_TRUE(WaitForPlayerctl({QStringLiteral("status")}, QStringLiteral("Playing")));
    EXPECT_EQ(Playerctl({QStringLiteral("metadata"), QStringLiteral("title")}), QStringLiteral("Alpha"));
    EXPECT_EQ(Playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}),
              QStringLiteral("file://") + QPath(dir.Path() / "music" / "alpha.wav"));
    EXPECT_EQ(Playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:length")}),
              QStringLiteral("60000000"));

    // The follower is listening once it has shown the first track; what it shows next it learns
    // from the player's change signals.
    const auto followed = [&](const QString& text) {
        return WaitUntil([&] {
            follower.waitForReadyRead(50);
            return QString::fromLocal8Bit(follower.peek(4096)).contains(text);
        });
    };
    ASSERT_TRUE(followed(QStringLiteral("Alpha\n")));
    Playerctl({QStringLiteral("next")});
    ASSERT_TRUE(
        WaitForPlayerctl({QStringLiteral("metadata"), QStringLiteral("title")}, QStringLiteral("Beta")));
    Playerctl({QStringLiteral("pause")});
    ASSERT_TRUE(WaitForPlayerctl({QStringLiteral("status")}, QStringLiteral("Paused")));
    Playerctl({QStringLiteral("play")});
    ASSERT_TRUE(WaitForPlayerctl({QStringLiteral("status")}, QStringLiteral("Playing")));
    Playerctl({QStringLiteral("position"), QStringLiteral("20")});
    ASSERT_TRUE(WaitUntil([&] { return Playerctl({QStringLiteral("position")}).toDouble() >= 20; }));

    // Bit-perfect output: the volume is full and stays so.
    int status = 0;
    Playerctl({QStringLiteral("volume"), QStringLiteral("0.5")}, &status);
    EXPECT_NE(status, 0);
    EXPECT_EQ(Playerctl({QStringLiteral("volume")}).toDouble(), 1.0);

    EXPECT_TRUE(followed(QStringLiteral("Alpha\nBeta\n")));
    Playerctl({QStringLiteral("stop")});
    ASSERT_TRUE(WaitForPlayerctl({QStringLiteral("status")}, QStringLiteral("Stopped")));
    EXPECT_EQ(program.state(), QProcess::Running);
}

TEST_F(DesktopSessionTest, TwoStartsFromTwoFoldersAtTheSameMomentLeaveOneProgramWithBothFiles)
{
    QProcess other;
    StartProgram(program, {QStringLiteral("alpha.wav")});
    StartProgram(other, {QStringLiteral("music/beta.wav")}, ".");
    // One of them hands its file to the other and ends (waitForFinished is false for a process that
    // has already been seen to end).
    const auto ended = [](QProcess& process) {
        return process.state() == QProcess::NotRunning || process.waitForFinished(10);
    };
    ASSERT_TRUE(WaitUntil([&] { return ended(program) || ended(other); }));
    const QProcess& forwarder = program.state() == QProcess::NotRunning ? program : other;
    const QProcess& running = &forwarder == &program ? other : program;
    EXPECT_EQ(forwarder.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(forwarder.exitCode(), 0);
    EXPECT_EQ(running.state(), QProcess::Running);

    // Both files play, one after the other, whichever arrived first.
    std::set<QString> titles;
    ASSERT_TRUE(WaitUntil([&] {
        if (Playerctl({QStringLiteral("status")}) != QStringLiteral("Playing")) {
            Playerctl({QStringLiteral("play")});
            return false;
        }
        if (const QString title = Playerctl({QStringLiteral("metadata"), QStringLiteral("title")});
            !title.isEmpty()) {
            titles.insert(title);
        }
        if (titles.size() == 2) {
            return true;
        }
        Playerctl({QStringLiteral("next")});
        return false;
    }));
    EXPECT_EQ(titles, (std::set<QString>{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    EXPECT_EQ(running.state(), QProcess::Running);
}

} // namespace
} // namespace sonavel::test
