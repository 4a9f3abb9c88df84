// The program in a desktop session of the test's own: a private session bus, the socket and the
// configuration in the test's folder, the file writer as the output device. playerctl drives it
// through its MPRIS face, as media keys and desktop widgets do.
#include "config/AppConfigData.h"
#include "config/ConfigStartup.h"
#include "tests/pacedcard/PacedCardSetup.h"
#include "tests/support/RunProgram.h"
#include "tests/support/StampedTracks.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaveBuilder.h"
#include "tests/ui/QtTestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <cstring>
#include <memory>
#include <optional>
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
    // The user's configuration folder in the program's environment.
    std::filesystem::path ConfigFolder() const
    {
        return dir.Path() / "config" / "KESTRANE Company" / "KESTRANE Sonavel";
    }
    // A paced card registered in the user's Drivers folder as "My DAC", with no configuration yet:
    // the program's first start chooses it.
    std::unique_ptr<PacedCardSetup> RegisterCard(const PacedCardOptions& options)
    {
        std::filesystem::remove(ConfigFolder() / "config.ini");
        auto card = std::make_unique<PacedCardSetup>(dir.Path() / "card", options);
        std::filesystem::create_directories(ConfigFolder() / "Drivers");
        std::ofstream(ConfigFolder() / "Drivers" / "my-dac.ini")
            << card->Registration("My DAC", ProgramDir() / "Drivers" / "alsa.so");
        environment.insert(QStringLiteral("ALSA_CONFIG_PATH"), QString::fromStdString(card->AlsaConfigPath()));
        return card;
    }
    // Asks the program to end through MPRIS and waits for it.
    void Quit(QProcess& process)
    {
        ASSERT_TRUE(WaitUntil([&] { return !Playerctl({QStringLiteral("status")}).isEmpty(); }));
        QProcess send;
        send.setProcessEnvironment(environment);
        send.start(QStringLiteral("dbus-send"),
                   {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                    QStringLiteral("--dest=org.mpris.MediaPlayer2.KestraneSonavel"),
                    QStringLiteral("/org/mpris/MediaPlayer2"),
                    QStringLiteral("org.mpris.MediaPlayer2.Quit")});
        send.waitForFinished(kBound);
        EXPECT_TRUE(WaitUntil(
            [&] { return process.state() == QProcess::NotRunning || process.waitForFinished(50); }));
    }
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

    // Between the seconds the engine reports, the position runs on in microseconds.
    ASSERT_TRUE(WaitUntil([&] {
        const double position = Playerctl({QStringLiteral("position")}).toDouble();
        return position >= 20 && position != std::floor(position);
    }));

    // The Order submenu and Shuffle, read and written.
    EXPECT_EQ(Playerctl({QStringLiteral("loop")}), QStringLiteral("None"));
    EXPECT_EQ(Playerctl({QStringLiteral("shuffle")}), QStringLiteral("Off"));
    for (const QString& loop :
         {QStringLiteral("Track"), QStringLiteral("Playlist"), QStringLiteral("None")}) {
        Playerctl({QStringLiteral("loop"), loop});
        EXPECT_TRUE(WaitForPlayerctl({QStringLiteral("loop")}, loop)) << loop.toStdString();
    }
    Playerctl({QStringLiteral("shuffle"), QStringLiteral("On")});
    EXPECT_TRUE(WaitForPlayerctl({QStringLiteral("shuffle")}, QStringLiteral("On")));
    Playerctl({QStringLiteral("shuffle"), QStringLiteral("Toggle")});
    EXPECT_TRUE(WaitForPlayerctl({QStringLiteral("shuffle")}, QStringLiteral("Off")));

    // The file writer has no volume control of its own: the volume stays full.
    Playerctl({QStringLiteral("volume"), QStringLiteral("0.5")});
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

// Sample bytes that are never silence and vary from byte to byte.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<uint8_t>((i * 7 + 3) % 251 + 1);
    }
    return bytes;
}

// The user's first start: no configuration, a card registered as the README says, a file on the
// command line. The registered card is chosen, Play through MPRIS plays the file to it unchanged,
// and MPRIS turns the card's own volume control.
TEST_F(DesktopSessionTest, ANewUsersRegisteredCardIsChosenAndPlaysTheFileUnchanged)
{
    PacedCardOptions options;
    options.formats = "S16_LE";
    options.mixerVolume = 30;
    const auto registered = RegisterCard(options);
    const PacedCardSetup& card = *registered;
    const std::vector<uint8_t> samples = Pattern(44100 * 4 * 3 / 2);
    dir.Write("music/new.wav", WaveBuilder().Format(1, 2, 44100, 16).Data(samples).Build());

    StartProgram(program, {QStringLiteral("new.wav")});
    ASSERT_TRUE(WaitForPlayerctl({QStringLiteral("volume")}, QStringLiteral("0.300000")));
    Playerctl({QStringLiteral("volume"), QStringLiteral("0.8")});
    ASSERT_TRUE(WaitUntil([&] { return card.MixerVolume() == 80; }));
    EXPECT_EQ(Playerctl({QStringLiteral("volume")}).toDouble(), 0.8);

    ASSERT_TRUE(WaitUntil([&] {
        if (Playerctl({QStringLiteral("status")}) != QStringLiteral("Playing")) {
            Playerctl({QStringLiteral("play")});
        }
        return Playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:url")}).endsWith("new.wav");
    }));
    ASSERT_TRUE(WaitForPlayerctl({QStringLiteral("status")}, QStringLiteral("Stopped")));

    // The whole file, sample for sample, somewhere after the silence before it.
    const std::vector<uint8_t> played = card.Recording();
    const auto start = std::search(played.begin(), played.end(), samples.begin(), samples.begin() + 64);
    ASSERT_NE(start, played.end()) << card.Log();
    ASSERT_GE(static_cast<size_t>(played.end() - start), samples.size());
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), start));

    // Stored at the start; the program is left running (ending it would ask about the playlist).
    std::ifstream stored(ConfigFolder() / "config.ini");
    const std::string text((std::istreambuf_iterator<char>(stored)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Device=My DAC"), std::string::npos) << text;
}

// A listener who shuffles and pauses through MPRIS: each track plays whole and once, the pause
// loses nothing and the card plays each track to its last sample before the next starts anew.
TEST_F(DesktopSessionTest, ShuffleAndPauseThroughMprisKeepEverySampleOnTheCard)
{
    // A first start: the registered card becomes the device.
    PacedCardOptions options;
    options.formats = "S32_LE";
    const auto registered = RegisterCard(options);
    const PacedCardSetup& card = *registered;
    const uint32_t frames = 44100 * 6 / 5;
    QStringList files;
    for (uint32_t track = 0; track < 3; ++track) {
        const std::string name = "t" + std::to_string(track) + ".wav";
        dir.Write("music/" + name, test::StampedWave(track, frames, 44100));
        files << QString::fromStdString(name);
    }

    StartProgram(program, files);
    ASSERT_TRUE(WaitUntil([&] { return !Playerctl({QStringLiteral("status")}).isEmpty(); }));
    Playerctl({QStringLiteral("shuffle"), QStringLiteral("On")});
    ASSERT_TRUE(WaitForPlayerctl({QStringLiteral("shuffle")}, QStringLiteral("On")));
    Playerctl({QStringLiteral("play")});
    ASSERT_TRUE(WaitForPlayerctl({QStringLiteral("status")}, QStringLiteral("Playing")));
    ASSERT_TRUE(WaitUntil([&] { return card.Recording().size() > 44100 * 8 / 2; }));
    Playerctl({QStringLiteral("pause")});
    ASSERT_TRUE(WaitForPlayerctl({QStringLiteral("status")}, QStringLiteral("Paused")));
    const size_t paused = card.Recording().size();
    Playerctl({QStringLiteral("play")});
    ASSERT_TRUE(WaitForPlayerctl({QStringLiteral("status")}, QStringLiteral("Stopped")));

    const auto music = test::ReadStampedRecording(card.Recording());
    EXPECT_EQ(music.foreign, 0u);
    ASSERT_EQ(music.runs.size(), 3u) << test::Describe(music.runs);
    std::set<uint32_t> tracks;
    for (const auto& run : music.runs) {
        EXPECT_TRUE(run.first == 0 && run.count == frames) << test::Describe(music.runs);
        tracks.insert(run.track);
    }
    EXPECT_EQ(tracks.size(), 3u) << test::Describe(music.runs);
    EXPECT_GT(paused, 0u);
    EXPECT_EQ(card.Underruns(), 0u) << card.Log();
}

// MPRIS Position is what the card has played of the track, not what it was handed (the card's
// ring runs ahead of the listener by a good part of a second): read while paused, when the
// recording holds everything the card played.
TEST_F(DesktopSessionTest, MprisPositionIsWhatTheCardHasPlayed)
{
    PacedCardOptions options;
    options.formats = "S32_LE";
    const auto card = RegisterCard(options);
    constexpr uint32_t kRate = 44100;
    dir.Write("music/long.wav", test::StampedWave(0, kRate * 5, kRate));

    StartProgram(program, {QStringLiteral("long.wav")});
    ASSERT_TRUE(WaitUntil([&] { return !Playerctl({QStringLiteral("status")}).isEmpty(); }));
    Playerctl({QStringLiteral("play")});
    ASSERT_TRUE(WaitForPlayerctl({QStringLiteral("status")}, QStringLiteral("Playing")));
    ASSERT_TRUE(WaitUntil([&] { return card->Recording().size() > kRate * 8 * 3 / 2; }));
    Playerctl({QStringLiteral("pause")});
    ASSERT_TRUE(WaitForPlayerctl({QStringLiteral("status")}, QStringLiteral("Paused")));
    ASSERT_TRUE(WaitUntil([&] { return !card->Halts().empty(); }));

    const double position = Playerctl({QStringLiteral("position")}).toDouble();
    const auto music = test::ReadStampedRecording(card->Recording());
    ASSERT_EQ(music.runs.size(), 1u) << test::Describe(music.runs);
    const double played = static_cast<double>(music.runs[0].End()) / kRate;
    EXPECT_NEAR(position, played, 0.05) << "the card played " << played << " s";
    Playerctl({QStringLiteral("stop")});
}

// The frame goes back where it was when the program ended, start after start, with the title bar
// on the screen (a window manager draws the frame; run under Xvfb).
TEST_F(DesktopSessionTest, TheWindowStaysWhereItWasOverThreeStarts)
{
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        GTEST_SKIP() << "needs an X server";
    }
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess manager;
    manager.setProcessEnvironment(environment);
    manager.setStandardOutputFile(QProcess::nullDevice());
    manager.setStandardErrorFile(QProcess::nullDevice());
    manager.start(QStringLiteral("openbox"), {});
    ASSERT_TRUE(manager.waitForStarted(kBound));

    const auto run = [&](const QString& tool, const QStringList& arguments) {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(tool, arguments);
        process.waitForFinished(kBound);
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    };
    // The frame's top-left corner: the client's position less the frame the manager drew.
    const auto framePosition = [&]() -> std::optional<QPoint> {
        const QString id = run(QStringLiteral("xdotool"),
                               {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                QStringLiteral("--name"), QStringLiteral("^KESTRANE Sonavel$")})
                               .section(QLatin1Char('\n'), 0, 0);
        if (id.isEmpty()) {
            return std::nullopt;
        }
        const QStringList extents = run(QStringLiteral("xprop"), {QStringLiteral("-id"), id,
                                                                  QStringLiteral("_NET_FRAME_EXTENTS")})
                                        .section(QLatin1Char('='), 1)
                                        .split(QLatin1Char(','));
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id});
        const auto field = [&info](const char* name) {
            const qsizetype at = info.indexOf(QLatin1String(name));
            const QString rest = info.mid(at + qsizetype(std::strlen(name)));
            return at < 0 ? -1 : rest.section(QLatin1Char('\n'), 0, 0).toInt();
        };
        if (extents.size() != 4) {
            return std::nullopt;
        }
        return QPoint(field("Absolute upper-left X:") - extents[0].trimmed().toInt(),
                      field("Absolute upper-left Y:") - extents[2].trimmed().toInt());
    };

    // The manager draws frames once it has announced itself on the root window.
    ASSERT_TRUE(WaitUntil([&] {
        const QStringList arguments{QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")};
        return run(QStringLiteral("xprop"), arguments).contains(QStringLiteral("window id"));
    }));
    for (const QPoint stored : {QPoint(0, 0), QPoint(300, 146), QPoint(300, 146), QPoint(300, 146)}) {
        {
            const std::shared_ptr<CAppConfigData> config = LoadStartupConfig(ConfigFolder());
            EXPECT_EQ(QPoint(config->x.value, config->y.value), stored);
        }
        StartProgram(program, {});
        const bool placed = WaitUntil([&] { return framePosition() == stored; });
        const QPoint shown = framePosition().value_or(QPoint(-1, -1));
        EXPECT_TRUE(placed) << "stored " << stored.x() << "," << stored.y() << "; the frame is at "
                            << shown.x() << "," << shown.y();
        Quit(program);
        if (stored.isNull()) {
            // The next starts from a place the user moved the window to.
            const std::shared_ptr<CAppConfigData> config = LoadStartupConfig(ConfigFolder());
            EXPECT_EQ(QPoint(config->x.value, config->y.value), stored);
            config->x.value = 300;
            config->y.value = 146;
            config->Save();
        }
    }
    manager.terminate();
    manager.waitForFinished(kBound);
}

} // namespace
} // namespace sonavel::test
