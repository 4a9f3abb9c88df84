#include "ui/QELDSDPlayerApp.h"
#include "platform/Utf.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The desktop entry's name, by which the desktop finds the program's icon and menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.kestrane.Sonavel"));
    // From argv rather than Qt's list, which loses the bytes of names that are not UTF-8.
    std::vector<std::u16string> arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.push_back(sonavel::PathFromNative(argv[i]));
    }
    sonavel::CQELDSDPlayerApp program;
    return program.Run(arguments);
}
