#include "ui/QELDSDPlayerApp.h"
#include "ui/QtText.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    // The desktop entry's name, by which the desktop finds the program's icon and menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.kestrane.Sonavel"));
    std::vector<std::u16string> arguments;
    for (const QString& argument : QApplication::arguments()) {
        arguments.push_back(sonavel::ToU16(argument));
    }
    sonavel::CQELDSDPlayerApp program;
    return program.Run(arguments);
}
