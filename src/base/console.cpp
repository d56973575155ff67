// Writes the console trace to standard output, or to a list while a test captures it. Lines of a long
// action go out in blocks instead of one system call each.
#include "console.h"

#include "platform_console.h"

#include <cstdio>
#include <string>

namespace velmora {

namespace {

// A held block is written once it reaches this size, so a long action still shows its trace as it goes.
constexpr size_t BLOCK_SIZE = 1 << 20;

QStringList* capture = nullptr;
int batch_depth = 0;
std::string pending;

void append_number(int number)
{
    char digits[12];
    char* end = digits + sizeof digits;
    char* start = end;
    unsigned int rest = number < 0 ? 0u - static_cast<unsigned int>(number) : static_cast<unsigned int>(number);
    do {
        *--start = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (number < 0)
        *--start = '-';
    pending.append(start, static_cast<size_t>(end - start));
}

// Appends `text` in UTF-8; ASCII, nearly every trace text, is copied without a conversion.
void append_utf8(const QString& text)
{
    const QChar* chars = text.constData();
    const int count = text.size();
    for (int i = 0; i < count; ++i) {
        if (chars[i].unicode() >= 0x80) {
            const QByteArray bytes = text.toUtf8();
            pending.append(bytes.constData(), static_cast<size_t>(bytes.size()));
            return;
        }
    }
    const size_t start = pending.size();
    pending.resize(start + static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        pending[start + static_cast<size_t>(i)] = static_cast<char>(chars[i].unicode());
}

bool output_is_terminal()
{
    prepare_stdout();
    static const bool terminal = stdout_is_terminal();
    return terminal;
}

// Ends a line held in `pending`: it goes out at once outside a batch, when the block is full and on a
// terminal; inside a batch it waits for the block to fill or the batch to end.
void end_line()
{
    if (batch_depth == 0 || pending.size() >= BLOCK_SIZE || output_is_terminal())
        flush_console();
}

} // namespace

void console_line(const QString& line)
{
    if (capture) {
        // a captured text of several lines counts as those lines, as a reader of the output sees them
        capture->append(line.split(QLatin1Char('\n')));
        return;
    }
    append_utf8(line);
    pending.push_back('\n');
    end_line();
}

void console_line(const QByteArray& utf8)
{
    if (capture) {
        console_line(QString::fromUtf8(utf8));
        return;
    }
    if (pending.size() + static_cast<size_t>(utf8.size()) >= BLOCK_SIZE) {
        // a large text skips the block and goes out at once, after the lines held before it
        flush_console();
        prepare_stdout();
        std::fwrite(utf8.constData(), 1, static_cast<size_t>(utf8.size()), stdout);
        pending.push_back('\n');
    } else {
        pending.append(utf8.constData(), static_cast<size_t>(utf8.size()));
        pending.push_back('\n');
    }
    end_line();
}

void console_cell_line(QLatin1String head, int row, int column, const QString& value)
{
    if (capture) {
        console_line(head + QString::number(row) + QLatin1String(", column ") + QString::number(column) +
                     QLatin1String(": ") + value);
        return;
    }
    pending.append(head.data(), static_cast<size_t>(head.size()));
    append_number(row);
    pending.append(", column ");
    append_number(column);
    pending.append(": ");
    append_utf8(value);
    pending.push_back('\n');
    end_line();
}

void flush_console()
{
    if (pending.empty())
        return;
    prepare_stdout();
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
