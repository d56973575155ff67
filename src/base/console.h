// The console trace: one plain line at a time on standard output.
#ifndef VELMORA_BASE_CONSOLE_H
#define VELMORA_BASE_CONSOLE_H

#include <QString>
#include <QStringList>

namespace velmora {

// Writes `line` and a line feed to standard output as UTF-8. Outside a batch (below) the line is flushed at
// once, so a terminal or a pipe sees each line as it is made. While a capture list is set, the line (split
// at line feeds) is appended to it instead.
void console_line(const QString& line);

// The same for a text already in UTF-8, such as the several megabytes of a large set's JSON text, which is
// then written as it is instead of being converted twice.
void console_line(const QByteArray& utf8);

// Writes the line "{head}{row}, column {column}: {value}" as console_line would; the loader and the selector
// coupling write one per cell, so this one is made without building a text for it first.
void console_cell_line(QLatin1String head, int row, int column, const QString& value);

// Sends the following lines into `lines` (tests); nullptr restores standard output.
void set_console_capture(QStringList* lines);

// Writes out the lines a batch holds back (nothing when none are held).
void flush_console();

// Holds the trace of one long user action (a load, a save, a bulk tool) and writes it in large blocks: when a
// block is full and when the outermost batch ends. On a terminal every line is still written at once.
// Batches nest; the trace's order is never changed.
class ConsoleBatch {
public:
    ConsoleBatch();
    ~ConsoleBatch();
    ConsoleBatch(const ConsoleBatch&) = delete;
    ConsoleBatch& operator=(const ConsoleBatch&) = delete;
};

} // namespace velmora

#endif
