// What every command of velmora-cli shares: its exit statuses, reading an input file, writing to a file or
// to standard output, and messages on standard error.
#ifndef VELMORA_CLI_CLI_IO_H
#define VELMORA_CLI_CLI_IO_H

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora::cli {

// 0: done (check: no error found); 1: check found an error, or IN is not a set the editor reads;
// 2: a usage error, or a path that does not exist or cannot be opened.
inline constexpr int EXIT_DONE = 0;
inline constexpr int EXIT_FOUND = 1;
inline constexpr int EXIT_USAGE = 2;

// The whole content of `path`, or nullopt after writing "velmora-cli: <path>: <reason>" to standard error.
std::optional<QByteArray> read_input(const QString& path);

// Writes `bytes` to `path`, or to standard output when `path` is empty or "-". Gives false with `reason`.
bool write_output(const QString& path, const QByteArray& bytes, QString* reason);

// Writes bytes to standard output as they are.
void write_stdout(const QByteArray& bytes);

// Writes "velmora-cli: <text>" and a line break to standard error.
void print_error(const QString& text);

} // namespace velmora::cli

#endif
