// Benchmarks of the format layer on large sets: reading XML and binary, writing XML and the trace JSON.
// The sets are made by scripts/make_large_sets.py; the folder comes from --sets=DIR or VELMORA_BENCH_SETS.
#include "plist/json_text.h"
#include "plist/plist_reader.h"
#include "plist/plist_value.h"
#include "plist/plist_xml_writer.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using velmora::PlistValue;

namespace {

// Each count names one set on disk, as set-<count>.xml.plist and set-<count>.binary.plist; each
// set gets four benchmarks, so twelve in all.
const int SIZES[] = {1000, 10000, 100000};

// Takes every write and keeps only the count, so the writer is measured without a file system.
class CountingDevice : public QIODevice {
public:
    // The device is opened here so that writes are accepted, and Unbuffered passes each write
    // straight to writeData, so total is current as soon as a write returns.
    CountingDevice() { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    // Bytes written over the device's whole life; it is never reset between iterations.
    qint64 total = 0;

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Every write is reported as fully taken, so the writer never sees a short write.
    qint64 writeData(const char*, qint64 size) override
    {
        total += size;
        return size;
    }
};

// One set: its raw bytes in both forms, plus the document parsed from the XML. main owns each one
// through a unique_ptr, so the addresses handed to the benchmarks stay fixed while the vector
// grows.
struct SetFiles {
    int count;
    QByteArray xml;
    QByteArray binary;
    PlistValue document;
};

// The whole content is parsed on every iteration. A failed read stops the benchmark with the
// reader's reason.
void read_form(benchmark::State& state, const QByteArray* content)
{
    for (auto _ : state) {
        velmora::PlistReadResult result = velmora::read_plist(*content);
        if (!result.ok()) {
            state.SkipWithError(result.reason.toUtf8().constData());
            break;
        }
        benchmark::DoNotOptimize(result.value);
    }
    // Throughput counts the input bytes once per iteration: 10 iterations over a 5 MB file give 50
    // MB.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * content->size());
}

void write_xml(benchmark::State& state, const SetFiles* set)
{
    // The device outlives the loop, so its total accumulates the output of every iteration.
    CountingDevice device;
    QString reason;
    for (auto _ : state) {
        if (!velmora::write_plist_xml(set->document, &device, &reason)) {
            state.SkipWithError(reason.toUtf8().constData());
            break;
        }
    }
    // total already sums every iteration, so unlike read_form it is not multiplied by the
    // iteration count.
    state.SetBytesProcessed(device.total);
}

void write_trace_json(benchmark::State& state, const SetFiles* set)
{
    QByteArray json;
    QString reason;
    int64_t bytes = 0;
    for (auto _ : state) {
        if (!velmora::trace_json(set->document, &json, &reason)) {
            state.SkipWithError(reason.toUtf8().constData());
            break;
        }
        // The size of the JSON is added after each successful call, giving the bytes produced over
        // all iterations.
        bytes += json.size();
    }
    state.SetBytesProcessed(bytes);
}

// Gives false only when the file cannot be opened; an empty file reads as true with empty content.
bool read_file(const QString& path, QByteArray* content)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    *content = file.readAll();
    return true;
}

// The sets folder: --sets=DIR (taken out of the arguments), else the environment, else "sets".
QString sets_folder(int* argc, char** argv)
{
    // The environment is read first, so a --sets= argument overrides it; if --sets= is given
    // several times, the last one wins.
    QString folder = QString::fromLocal8Bit(qgetenv("VELMORA_BENCH_SETS"));
    // argv is compacted in place: every argument except --sets= is shifted down behind argv[0],
    // and argc shrinks to match.
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp(argv[i], "--sets=", 7) == 0)
            folder = QString::fromLocal8Bit(argv[i] + 7);
        else
            argv[kept++] = argv[i];
    }
    *argc = kept;
    // When nothing is given, or --sets= has an empty value, the folder is "sets", relative to the
    // working directory.
    return folder.isEmpty() ? QStringLiteral("sets") : folder;
}

} // namespace

int main(int argc, char** argv)
{
    // This has to run before benchmark::Initialize, so that --sets= has already been removed when
    // the benchmark library parses the remaining flags.
    const QString folder = sets_folder(&argc, argv);
    benchmark::Initialize(&argc, argv);
    std::vector<std::unique_ptr<SetFiles>> sets;
    for (const int count : SIZES) {
        auto set = std::make_unique<SetFiles>();
        set->count = count;
        // For example, folder "sets" and count 1000 give the stem "sets/set-1000".
        const QString stem = QStringLiteral("%1/set-%2").arg(folder).arg(count);
        if (!read_file(stem + QStringLiteral(".xml.plist"), &set->xml) ||
            !read_file(stem + QStringLiteral(".binary.plist"), &set->binary)) {
            std::fprintf(stderr, "missing %s.*.plist: make the sets with scripts/make_large_sets.py %s\n",
                         qPrintable(stem), qPrintable(folder));
            // A single missing file ends the program before any benchmark is registered.
            return 1;
        }
        // The XML is parsed once here, untimed, to give the document that write_xml and trace_json
        // start from.
        velmora::PlistReadResult result = velmora::read_plist(set->xml);
        if (!result.ok() || !result.value) {
            std::fprintf(stderr, "%s.xml.plist does not read: %s\n", qPrintable(stem), qPrintable(result.reason));
            return 1;
        }
        set->document = std::move(*result.value);
        sets.push_back(std::move(set));
    }
    for (const auto& set : sets) {
        const std::string n = std::to_string(set->count);
        // Each benchmark receives a pointer into a SetFiles that stays alive in sets until main
        // returns.
        benchmark::RegisterBenchmark(("read_xml/" + n).c_str(), read_form, &set->xml)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("read_binary/" + n).c_str(), read_form, &set->binary)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("write_xml/" + n).c_str(), write_xml, set.get())->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("trace_json/" + n).c_str(), write_trace_json, set.get())
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
