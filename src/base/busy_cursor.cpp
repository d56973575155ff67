// Sets and restores the application's override cursor for long actions and around modal windows.
#include "busy_cursor.h"

#include <QApplication>
#include <QCursor>

namespace velmora {

BusyCursor::BusyCursor() : batch(std::in_place)
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

BusyCursor::~BusyCursor()
{
    restore();
}

void BusyCursor::restore()
{
    if (!active)
        return;
    active = false;
    QApplication::restoreOverrideCursor();
    batch.reset();
}

ModalCursorPause::ModalCursorPause()
{
    flush_console();
    // the override cursors form a stack; take off every one and put the same number back
    while (QApplication::overrideCursor()) {
        QApplication::restoreOverrideCursor();
        ++lifted;
    }
}

ModalCursorPause::~ModalCursorPause()
{
    for (int i = 0; i < lifted; ++i)
        QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

} // namespace velmora
