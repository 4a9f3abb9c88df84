#include "ui/SingleInstance.h"

#include "text/StringTable.h"
#include "ui/QtText.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sonavel {
namespace {

constexpr int kForwardTimeoutMs = 3000;
// Forwarded texts are file lists; anything larger is not one.
constexpr qint64 kMaxForwardBytes = 16 * 1024 * 1024;
// Starts every forwarded text, so that the probe of a starting instance, which sends nothing,
// is not taken for a start without files.
constexpr char16_t kForwardMark = u'\x1e';

// Holds an exclusive lock on a file for its lifetime. Not held when the file cannot be opened or
// belongs to another user (in a shared temporary folder, another user's file could be held forever).
class StartLock {
  public:
    explicit StartLock(const QString& path)
        : fd_(open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600))
    {
        struct stat status {};
        if (fd_ >= 0 && (fstat(fd_, &status) != 0 || status.st_uid != getuid())) {
            close(fd_);
            fd_ = -1;
        }
        while (fd_ >= 0 && flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;
    ~StartLock()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }

  private:
    int fd_;
};

} // namespace

CSingleInstance::CSingleInstance(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName))
{
    connect(&server_, &QLocalServer::newConnection, this, &CSingleInstance::OnConnection);
}

QString CSingleInstance::ServerNameForThisSession()
{
    QString name = ToQString(LoadString(strings::kWindowClassName));
    QString display = qEnvironmentVariable("WAYLAND_DISPLAY");
    if (display.isEmpty()) {
        display = qEnvironmentVariable("DISPLAY");
    }
    if (!display.isEmpty()) {
        name += QLatin1Char('-') + display.replace(QLatin1Char('/'), QLatin1Char('_'));
    }
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && QDir(runtime).exists()) {
        return QDir(runtime).filePath(name);
    }
    return QDir::temp().filePath(name + QStringLiteral("-%1").arg(getuid()));
}

bool CSingleInstance::Listen()
{
    // Starts of this session take turns from here until one listens; the lock is held only that
    // long, and the system drops it with a process that dies meanwhile.
    const StartLock turn(serverName_ + QStringLiteral(".lock"));
    // Listening with access options replaces an existing socket, so ask first whether an
    // instance answers; a socket left by a crashed instance answers nobody and is taken over.
    QLocalSocket probe;
    probe.connectToServer(serverName_);
    if (probe.waitForConnected(kForwardTimeoutMs)) {
        probe.abort();
        return false;
    }
    QLocalServer::removeServer(serverName_);
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    return server_.listen(serverName_);
}

bool CSingleInstance::Forward(const QString& serverName, const std::u16string& text)
{
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(kForwardTimeoutMs)) {
        return false;
    }
    const std::u16string marked = kForwardMark + text;
    const QByteArray bytes(reinterpret_cast<const char*>(marked.data()),
                           static_cast<qsizetype>(marked.size() * 2));
    socket.write(bytes);
    if (!socket.waitForBytesWritten(kForwardTimeoutMs)) {
        return false;
    }
    socket.disconnectFromServer();
    return socket.state() == QLocalSocket::UnconnectedState || socket.waitForDisconnected(kForwardTimeoutMs);
}

void CSingleInstance::OnConnection()
{
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaxForwardBytes) {
                buffer->clear();
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const QString text(reinterpret_cast<const QChar*>(buffer->constData()), buffer->size() / 2);
            if (text.startsWith(QChar(kForwardMark))) {
                emit textReceived(text.mid(1));
            }
            socket->deleteLater();
        });
    }
}

} // namespace sonavel
