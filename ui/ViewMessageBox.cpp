/*
 * Shows a modal message box titled with the application title and holding a string-table text, and
 * returns the standard button the user pressed.
 */
#include "ui/ViewMessageBox.h"

#include "text/StringTable.h"
#include "ui/QtText.h"

namespace sonavel {

QMessageBox::StandardButton ShowViewMessage(QWidget* parent, uint32_t stringId,
                                            QMessageBox::StandardButtons buttons, QMessageBox::Icon icon)
{
    QMessageBox box(icon, ToQString(LoadString(strings::kApplicationTitle)), ToQString(LoadString(stringId)),
                    buttons, parent);
    // Only for a lone OK or a Yes/No pair, the title bar loses its close button and the escape
    // button is cleared.
    if (buttons == QMessageBox::Ok || buttons == (QMessageBox::Yes | QMessageBox::No)) {
        box.setWindowFlags((box.windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);
        box.setEscapeButton(static_cast<QAbstractButton*>(nullptr));
    }
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace sonavel
