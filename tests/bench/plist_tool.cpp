// Times our readers and writer on one file for scripts/compare.py, the same way as its other drivers.
// usage: plist_tool read-xml|read-binary|write-xml FILE RUNS [OUT]
// Prints one JSON line: the wall and processor milliseconds of each run, the first run first.
// usage: plist_tool convert FILE OUT   reads FILE in either form and writes it to OUT as XML, as plistutil
// does; the script times the whole process.
#include "plist/plist_reader.h"
#include "plist/plist_value.h"
#include "plist/plist_xml_writer.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

double now_ms(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void print_list(const char* name, const std::vector<double>& values)
{
    std::printf("\"%s\": [", name);
    for (size_t i = 0; i < values.size(); ++i)
        std::printf("%s%.3f", i ? ", " : "", values[i]);
    std::printf("]");
}

} // namespace

// Reads `in` in either form and writes it as XML to `out`.
int convert(const char* in, const char* out)
{
    QFile source(QString::fromLocal8Bit(in));
    if (!source.open(QIODevice::ReadOnly))
        return 1;
    const velmora::PlistReadResult result = velmora::read_plist(source.readAll());
    QFile target(QString::fromLocal8Bit(out));
    QString reason;
    if (!result.ok() || !target.open(QIODevice::WriteOnly) ||
        !velmora::write_plist_xml(*result.value, &target, &reason))
        return 1;
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "convert") == 0)
        return convert(argv[2], argv[3]);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s read-xml|read-binary|write-xml FILE RUNS [OUT]\n", argv[0]);
        return 2;
    }
    const bool writing = std::strcmp(argv[1], "write-xml") == 0;
    const int runs = std::atoi(argv[3]);
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray content = file.readAll();
    // writing starts from a document read beforehand, untimed
    std::optional<velmora::PlistValue> document;
    if (writing)
        document = velmora::read_plist(content).value;
    std::vector<double> wall;
    std::vector<double> cpu;
    QByteArray written;
    for (int i = 0; i < runs; ++i) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        const double wall_start = now_ms(CLOCK_MONOTONIC);
        const double cpu_start = now_ms(CLOCK_PROCESS_CPUTIME_ID);
        QString reason;
        velmora::PlistReadResult result;
        const bool ok = writing ? document && velmora::write_plist_xml(*document, &buffer, &reason)
                                : (result = velmora::read_plist(content)).ok();
        cpu.push_back(now_ms(CLOCK_PROCESS_CPUTIME_ID) - cpu_start);
        wall.push_back(now_ms(CLOCK_MONOTONIC) - wall_start);
        if (!ok) {
            std::fprintf(stderr, "%s\n", qPrintable(writing ? reason : result.reason));
            return 1;
        }
        // the document and the text are released outside the timed part, as the other drivers do
        written = buffer.data();
    }
    std::printf("{");
    print_list("wall_ms", wall);
    std::printf(", ");
    print_list("cpu_ms", cpu);
    std::printf("}\n");
    if (writing && argc > 4) {
        QFile out(QString::fromLocal8Bit(argv[4]));
        if (!out.open(QIODevice::WriteOnly) || out.write(written) != written.size())
            return 1;
    }
    return 0;
}
