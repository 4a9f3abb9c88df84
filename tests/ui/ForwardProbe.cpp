// A later start of the program as the single-instance test needs it: tries to become the running
// instance under the given name and, when another one runs, forwards the text to it. Having become
// the running instance it stays until it has received `expected` texts (default 0), printing each
// on a line of its own.
// Exit codes: 0 forwarded, 1 forwarding failed, 2 usage, 3 this process was the running instance,
// 4 the running instance did not receive its texts within a minute.
#include "ui/SingleInstance.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        return 2;
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    const QString text = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    int expected = argc > 3 ? std::atoi(argv[3]) : 0;
    sonavel::CSingleInstance instance(name);
    if (!instance.Listen()) {
        return sonavel::CSingleInstance::Forward(name, text.toStdU16String()) ? 0 : 1;
    }
    if (expected <= 0) {
        return 3;
    }
    QObject::connect(&instance, &sonavel::CSingleInstance::textReceived,
                     [&expected](const QString& received) {
                         std::printf("%s\n", received.toLocal8Bit().constData());
                         std::fflush(stdout);
                         if (--expected == 0) {
                             QCoreApplication::exit(3);
                         }
                     });
    QTimer::singleShot(60000, [] { QCoreApplication::exit(4); });
    return QCoreApplication::exec();
}
