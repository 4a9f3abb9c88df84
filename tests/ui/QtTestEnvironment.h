#pragma once

#include <QPoint>

#include <functional>

class QWidget;

namespace sonavel::test {

// Sends a mouse event straight to a widget, with the buttons held during it.
void SendMouse(QWidget& widget, int type, QPoint position, int button, int buttons, int modifiers = 0);

// Runs the GUI thread's events until `done` holds, at most a minute; false when it never does.
bool WaitUntil(const std::function<bool()>& done);

} // namespace sonavel::test
