// Writes the console trace to standard output, or to a list while a test captures it.
#include "console.h"

#include <cstdio>

namespace velmora {

namespace {
QStringList* capture = nullptr;
}

void console_line(const QString& line)
{
    if (capture) {
        // a captured text of several lines counts as those lines, as a reader of the output sees them
        capture->append(line.split(QLatin1Char('\n')));
        return;
    }
    QByteArray bytes = line.toUtf8();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void set_console_capture(QStringList* lines)
{
    capture = lines;
}

} // namespace velmora
