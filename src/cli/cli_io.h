// What every command of velmora-cli shares: its exit statuses, reading an input file, writing to a file or
// to standard output, and messages on standard error.
#ifndef VELMORA_CLI_CLI_IO_H
#define VELMORA_CLI_CLI_IO_H

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora::cli {

// 0: done (check: no error found); 1: check found an error, or IN is not a set the editor reads;
// 2: a usage error, a path that does not exist or cannot be opened, or output that could not be written whole.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_FOUND = 1;
inline constexpr int EXIT_USAGE = 2;

// The program's arguments as the system gave them, so a PATH whose name is not UTF-8 (which Qt's decoded
// arguments cannot spell) is still found.
void remember_native_arguments(int argc, char* argv[]);

// The bytes of a PATH argument: the system's own when Qt's decoding of them gives `path`.
QByteArray native_argument(const QString& path);

// The path as messages and reports show it: UTF-8 decoded, each byte that is not part of valid UTF-8 as \xNN.
QString shown_path(const QByteArray& native);

// A PATH argument as messages show it: shown_path of its native bytes.
QString shown_argument(const QString& path);

// The whole content of `path`, or nullopt after writing "velmora-cli: <path>: <reason>" to standard error.
// A file larger than any set, or a device that never ends, is refused after a bounded read. The file is
// remembered, so that no output of this run is written over it.
std::optional<QByteArray> read_input(const QString& path);

// The whole of standard input, or nullopt with `reason` when it cannot be read or is larger than any map file.
std::optional<QByteArray> read_standard_input(QString* reason);

// Writes `bytes` to `path`, or to standard output when `path` is empty or "-". Gives false with `reason` when
// not all of it was written, and, before writing anything, when `path` (or standard output) is a file this run
// read, under whatever name. A pipe or a device is written into, never replaced; a path that is standard output
// itself (/dev/stdout) goes to standard output as it is.
bool write_output(const QString& path, const QByteArray& bytes, QString* reason);

// Writes bytes to standard output as they are. A failed write is remembered, and later writes are skipped;
// finish_standard_output reports it.
void write_stdout(const QByteArray& bytes);

// Flushes and closes standard output at the end of the run. Gives false when any write to it failed, after
// writing why to standard error (unless write_output already gave that reason to its command).
bool finish_standard_output();

// Text from a file or a path made safe for one line of a terminal or a CI log: line breaks, tabs and
// every other control character (ESC, BEL, NUL, C1, the bidirectional overrides) written as escapes.
QString one_line(const QString& text);

// Writes "velmora-cli: <text>" and a line break to standard error, its control characters escaped.
void print_error(const QString& text);

} // namespace velmora::cli

#endif
