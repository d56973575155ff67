// Writes the console trace to standard output, or to a list while a test captures it. Lines of a long
// action go out in blocks: a load of 10,000 rows writes some 300,000 lines, one system call each otherwise.
#include "console.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace velmora {

namespace {

// A held block is written once it reaches this size, so a long action still shows its trace as it goes.
constexpr size_t BLOCK_SIZE = 1 << 20;

QStringList* capture = nullptr;
int batch_depth = 0;
std::string pending;

bool stdout_is_terminal()
{
    static const bool terminal = isatty(fileno(stdout)) != 0;
    return terminal;
}

} // namespace

void console_line(const QString& line)
{
    if (capture) {
        // a captured text of several lines counts as those lines, as a reader of the output sees them
        capture->append(line.split(QLatin1Char('\n')));
        return;
    }
    const QByteArray bytes = line.toUtf8();
    pending.append(bytes.constData(), static_cast<size_t>(bytes.size()));
    pending.push_back('\n');
    if (batch_depth == 0 || pending.size() >= BLOCK_SIZE || stdout_is_terminal())
        flush_console();
}

void console_cell_line(QLatin1String head, int row, int column, const QString& value)
{
    if (capture) {
        console_line(head + QString::number(row) + QLatin1String(", column ") + QString::number(column) +
                     QLatin1String(": ") + value);
        return;
    }
    char numbers[48];
    const int length = std::snprintf(numbers, sizeof numbers, "%d, column %d: ", row, column);
    pending.append(head.data(), static_cast<size_t>(head.size()));
    pending.append(numbers, static_cast<size_t>(length));
    const QByteArray bytes = value.toUtf8();
    pending.append(bytes.constData(), static_cast<size_t>(bytes.size()));
    pending.push_back('\n');
    if (batch_depth == 0 || pending.size() >= BLOCK_SIZE || stdout_is_terminal())
        flush_console();
}

void flush_console()
{
    if (pending.empty())
        return;
    std::fwrite(pending.data(), 1, pending.size(), stdout);
    std::fflush(stdout);
    pending.clear();
}

void set_console_capture(QStringList* lines)
{
    capture = lines;
}

ConsoleBatch::ConsoleBatch()
{
    ++batch_depth;
}

ConsoleBatch::~ConsoleBatch()
{
    if (--batch_depth == 0)
        flush_console();
}

} // namespace velmora
