#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

class QWidget;

namespace sonavel::test {

// Sends a mouse event straight to a widget, with the buttons held during it.
void SendMouse(QWidget& widget, int type, QPoint position, int button, int buttons, int modifiers = 0);

// Runs the GUI thread's events until `done` holds, at most a minute; false when it never does.
bool WaitUntil(const std::function<bool()>& done);

// The control under `parent` of that object name, as the window names its parts; a window
// without it fails the test and ends it.
template <typename Widget>
Widget& Named(const QObject& parent, const char* name)
{
    Widget* widget = parent.findChild<Widget*>(QString::fromLatin1(name));
    if (widget == nullptr) {
        ADD_FAILURE() << "no control named " << name;
        std::abort();
    }
    return *widget;
}

} // namespace sonavel::test
