// The one place that asks the system about standard output; each system's branch is written out.
#include "platform_console.h"

#include <QtGlobal>

#include <cstdio>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace velmora {

bool stdout_is_terminal()
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stdout)) != 0;
#else
    return isatty(fileno(stdout)) != 0;
#endif
}

void prepare_stdout()
{
    static bool prepared = false;
    if (prepared)
        return;
    prepared = true;
#ifdef Q_OS_WIN
    // A windowed program has no standard output of its own. Started from a console (and not redirected), it
    // borrows that console; started from the desktop there is none and the trace goes nowhere, as before.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if ((out == nullptr || out == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        FILE* reopened = nullptr;
        freopen_s(&reopened, "CONOUT$", "w", stdout);
    }
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

} // namespace velmora
