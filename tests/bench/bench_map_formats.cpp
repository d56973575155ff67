// Benchmarks of the map formats: the 10,000-articulation set converted into each format and back (set read,
// target written, target read, set written), and the reading of the largest real bank file. The set comes
// from scripts/make_large_sets.py (--sets=DIR or VELMORA_BENCH_SETS, as for bench_formats); the bank file
// from ../shared/hosts.
#include "formats/expression_map.h"
#include "formats/format_table.h"
#include "formats/set_format.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

using namespace velmora::formats;

namespace {

// Gives an empty array when the file cannot be opened; main treats empty as missing, so an empty
// file counts as missing too.
QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Everything in the loop is timed, including parsing the set and renumbering it for a bank.
void convert_and_back(benchmark::State& state, const MapFormat* format, const QByteArray* set)
{
    WriteOptions options;
    options.file_name = QStringLiteral("out");
    // Only the format named "reabank" is renumbered; every other format keeps the set's numbers.
    const bool bank = QLatin1String(format->name) == QLatin1String("reabank");
    for (auto _ : state) {
        // The set is parsed again on each iteration, so the renumbering works on a fresh copy; for
        // example, articulation 130 gets the number 2.
        ReadOutcome read = read_set(*set);
        // a bank holds program numbers 0-127: the numbers are taken modulo 128 (repeats are allowed)
        if (bank)
            for (size_t i = 0; i < read.maps.front().articulations.size(); ++i)
                read.maps.front().articulations[i].number = static_cast<qint64>(i % 128);
        // The map is written in the target format and then read back from those bytes by the same
        // format.
        const WriteOutcome written = format->write(read.maps.front(), options);
        const ReadOutcome back = format->read(written.bytes);
        // Either refusal ends the benchmark, and both refusal texts are joined into its message.
        if (!written.ok() || !back.ok()) {
            state.SkipWithError(qPrintable(written.refusal + back.refusal));
            break;
        }
        // Writing the read-back map as a set completes the round trip; its size goes to
        // DoNotOptimize so the write is kept.
        const WriteOutcome again = write_set(back.maps.front(), options);
        benchmark::DoNotOptimize(again.bytes.size());
    }
}

void read_bank(benchmark::State& state, const QByteArray* content)
{
    // The format is looked up once, outside the timed loop.
    const MapFormat* bank = format_named(QStringLiteral("reabank"));
    for (auto _ : state) {
        const ReadOutcome read = bank->read(*content);
        benchmark::DoNotOptimize(read.maps.size());
    }
}

// The parts of the expression-map conversion apart: writing the map, and reading it with the quick scanner
// and with the full XML reader alone.
enum class MapPart { write, scan, full_read };

void expression_map_part(benchmark::State& state, MapPart part, const QByteArray* set)
{
    WriteOptions options;
    options.file_name = QStringLiteral("out");
    // The set is parsed and the map written once, untimed; those bytes are the input to both the
    // scan and the full read.
    const ReadOutcome read = read_set(*set);
    const QByteArray bytes = write_expression_map(read.maps.front(), options).bytes;
    for (auto _ : state) {
        if (part == MapPart::write) {
            benchmark::DoNotOptimize(write_expression_map(read.maps.front(), options).bytes.size());
        } else if (part == MapPart::scan) {
            // An empty optional means the scanner declined the input, and the benchmark stops with
            // an error.
            const std::optional<ReadOutcome> scanned = scan_expression_map_only(bytes);
            if (!scanned) {
                state.SkipWithError("the scanner declined the written map");
                break;
            }
            benchmark::DoNotOptimize(scanned->maps.size());
        } else {
            benchmark::DoNotOptimize(read_expression_map_fully(bytes).maps.size());
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The arguments are handled as in bench_formats: the environment first, --sets= overriding it,
    // and the other arguments compacted for the benchmark library.
    QString sets = QString::fromLocal8Bit(qgetenv("VELMORA_BENCH_SETS"));
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--sets=", 7) == 0)
            sets = QString::fromLocal8Bit(argv[i] + 7);
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    if (sets.isEmpty())
        sets = QStringLiteral("sets");
    benchmark::Initialize(&argc, argv);
    // These have static storage, so the pointers passed to RegisterBenchmark refer to arrays that
    // live for the whole run.
    static const QByteArray set = read_all(sets + QStringLiteral("/set-10000.xml.plist"));
    // VELMORA_HOSTS_DIR has to expand to a string literal so that it joins the path text at
    // compile time.
    static const QByteArray bank =
        read_all(QStringLiteral(VELMORA_HOSTS_DIR "/single/reabank/jtackaberry/Reaticulate-factory.reabank"));
    // A missing set skips only the conversion and expression-map benchmarks; the bank reading is
    // still registered, and the program returns 0 either way.
    if (set.isEmpty())
        std::fprintf(stderr, "missing set-10000.xml.plist: make it with scripts/make_large_sets.py %s\n",
                     qPrintable(sets));
    else
        for (const MapFormat& format : map_formats())
            benchmark::RegisterBenchmark((std::string("convert_10000/") + format.name).c_str(), convert_and_back,
                                         &format, &set)
                ->Unit(benchmark::kMillisecond);
    if (!set.isEmpty()) {
        // Each benchmark name is paired with the part it times; the names are literals, so they
        // remain valid after registration.
        const std::pair<const char*, MapPart> parts[] = {{"expressionmap_part/write", MapPart::write},
                                                         {"expressionmap_part/scan", MapPart::scan},
                                                         {"expressionmap_part/full_read", MapPart::full_read}};
        for (const auto& [name, part] : parts)
            benchmark::RegisterBenchmark(name, expression_map_part, part, &set)->Unit(benchmark::kMillisecond);
    }
    // A missing bank file only removes this one benchmark.
    if (bank.isEmpty())
        std::fprintf(stderr, "missing the hosts folder: the bank reading is not measured\n");
    else
        benchmark::RegisterBenchmark("read_largest_bank", read_bank, &bank)->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
