// The wait cursor shown while a load, a save or a bulk tool runs, restored on every way out of it.
#ifndef VELMORA_BASE_BUSY_CURSOR_H
#define VELMORA_BASE_BUSY_CURSOR_H

#include "base/console.h"

#include <optional>

namespace velmora {

// Shows the wait cursor from construction until destruction (or an earlier restore()), and meanwhile holds
// the action's console trace in a batch. Guards nest: the cursor returns when the outermost one ends.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

    // Ends the busy state early: restores the cursor and writes out the held trace lines.
    void restore();

private:
    bool active = true;
    std::optional<ConsoleBatch> batch;
};

// Lifts the wait cursor (and writes out held trace lines) while a modal window is open, so a box or a file
// dialog shown in the middle of a long action has the normal cursor; puts the wait cursor back afterwards.
class ModalCursorPause {
public:
    ModalCursorPause();
    ~ModalCursorPause();
    ModalCursorPause(const ModalCursorPause&) = delete;
    ModalCursorPause& operator=(const ModalCursorPause&) = delete;

private:
    int lifted = 0;
};

} // namespace velmora

#endif
