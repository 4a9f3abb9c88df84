#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <string>

namespace sonavel {

// One running program per user session: the first start listens on a local socket named after
// the product and the session's display; later starts hand it their file arguments ('|'-joined)
// and end. A lock file beside the socket makes the check and the listening one step, so two
// starts at the same moment never both become the running instance.
class CSingleInstance : public QObject {
    Q_OBJECT
  public:
    explicit CSingleInstance(QString serverName, QObject* parent = nullptr);

    // The socket's path: in $XDG_RUNTIME_DIR, else a name of this user's in the temporary folder;
    // the display (Wayland's, else X's) is part of the name.
    static QString ServerNameForThisSession();
    // True when this process is now the running instance.
    bool Listen();
    // Hands the text to the running instance; false when none answered within 3 seconds.
    static bool Forward(const QString& serverName, const std::u16string& text);

  signals:
    // A later start's arguments; empty when it had none (it only wants the window in front).
    void textReceived(QString text);

  private:
    void OnConnection();

    QString serverName_;
    QLocalServer server_;
};

} // namespace sonavel
