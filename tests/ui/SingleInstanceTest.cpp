#include "ui/SingleInstance.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace sonavel::test {
namespace {

// The instance's socket and its start lock live in the test's own folder, not the working one.
QString NameIn(const TempDir& dir, const char* name)
{
    return QDir(QString::fromStdString(dir.Path().string())).filePath(QString::fromLatin1(name));
}

int RunLaterStart(const QString& name, const QStringList& text)
{
    QProcess process;
    process.start(QStringLiteral(SONAVEL_FORWARD_PROBE), QStringList{name} + text);
    // The running instance answers from this thread's event loop while the other process waits.
    while (!process.waitForFinished(10)) {
        QCoreApplication::processEvents();
        if (process.state() == QProcess::NotRunning) {
            break;
        }
    }
    QCoreApplication::processEvents();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

TEST(SingleInstanceTest, LaterStartsForwardTheirFilesToTheRunningOne)
{
    TempDir dir;
    const QString name = NameIn(dir, "running");
    CSingleInstance running(name);
    ASSERT_TRUE(running.Listen());
    QSignalSpy received(&running, &CSingleInstance::textReceived);

    EXPECT_EQ(RunLaterStart(name, {QStringLiteral("/music/a.wav|/music/b b.dff")}), 0);
    ASSERT_TRUE(received.count() == 1 || received.wait(5000));
    EXPECT_EQ(received.at(0).first().toString(), QStringLiteral("/music/a.wav|/music/b b.dff"));

    // Without files the later start only asks for the window.
    EXPECT_EQ(RunLaterStart(name, {}), 0);
    ASSERT_TRUE(received.count() == 2 || received.wait(5000));
    EXPECT_TRUE(received.at(1).first().toString().isEmpty());
}

TEST(SingleInstanceTest, AStartWithoutRunningInstanceBecomesIt)
{
    TempDir dir;
    const QString name = NameIn(dir, "alone");
    EXPECT_EQ(RunLaterStart(name, {QStringLiteral("x.wav")}), 3);
    // The socket that process left behind is taken over by the next start.
    CSingleInstance next(name);
    EXPECT_TRUE(next.Listen());
}

TEST(SingleInstanceTest, TwoStartsAtTheSameMomentLeaveOneInstanceWithBothTexts)
{
    TempDir dir;
    const QString name = NameIn(dir, "instance");
    for (int round = 0; round < 40; ++round) {
        std::array<std::unique_ptr<QProcess>, 2> starts;
        const QStringList texts{QStringLiteral("/music/a.wav"), QStringLiteral("/music/b.wav")};
        for (size_t i = 0; i < starts.size(); ++i) {
            starts[i] = std::make_unique<QProcess>();
            starts[i]->start(QStringLiteral(SONAVEL_FORWARD_PROBE),
                             {name, texts[static_cast<qsizetype>(i)], QStringLiteral("1")});
        }
        for (auto& start : starts) {
            ASSERT_TRUE(start->waitForFinished(90000));
            ASSERT_EQ(start->exitStatus(), QProcess::NormalExit);
        }
        const int running = starts[0]->exitCode() == 3 ? 0 : 1;
        ASSERT_EQ(starts[static_cast<size_t>(running)]->exitCode(), 3) << "round " << round;
        ASSERT_EQ(starts[static_cast<size_t>(1 - running)]->exitCode(), 0) << "round " << round;
        EXPECT_EQ(QString::fromLocal8Bit(starts[static_cast<size_t>(running)]->readAllStandardOutput()),
                  texts[1 - running] + QLatin1Char('\n'));
    }
}

TEST(SingleInstanceTest, TheSocketBelongsToThisSession)
{
    TempDir dir;
    const QString runtime = QString::fromStdString(dir.Path().string());
    const std::string runtimeDir = dir.Path().string();
    struct Case {
        const char* runtimeDir;
        const char* wayland;
        const char* x;
        QString expected;
    };
    const Case cases[] = {
        {runtimeDir.c_str(), nullptr, ":1", runtime + QStringLiteral("/KESTRANE Sonavel-:1")},
        {runtimeDir.c_str(), "wayland-0", ":1", runtime + QStringLiteral("/KESTRANE Sonavel-wayland-0")},
        {runtimeDir.c_str(), nullptr, nullptr, runtime + QStringLiteral("/KESTRANE Sonavel")},
        {nullptr, nullptr, ":0",
         QDir::temp().filePath(QStringLiteral("KESTRANE Sonavel-:0-%1").arg(getuid()))},
    };
    for (const Case& c : cases) {
        const auto set = [](const char* variable, const char* value) {
            if (value != nullptr) {
                setenv(variable, value, 1);
            } else {
                unsetenv(variable);
            }
        };
        set("XDG_RUNTIME_DIR", c.runtimeDir);
        set("WAYLAND_DISPLAY", c.wayland);
        set("DISPLAY", c.x);
        EXPECT_EQ(CSingleInstance::ServerNameForThisSession(), c.expected);
    }
}

} // namespace
} // namespace sonavel::test
