// The console trace: one plain line at a time on standard output.
#ifndef VELMORA_APP_CONSOLE_H
#define VELMORA_APP_CONSOLE_H

#include <QString>
#include <QStringList>

namespace velmora {

// Writes `line` and a line feed to standard output as UTF-8 and flushes, so a pipe sees each line at once.
// While a capture list is set, the line (split at line feeds) is appended to it instead.
void console_line(const QString& line);

// Sends the following lines into `lines` (tests); nullptr restores standard output.
void set_console_capture(QStringList* lines);

} // namespace velmora

#endif
