// Program benchmark: runs the real editor offscreen in fresh child processes (this same program) and prints
// the median of each measure: start-up, whole loads with the trace to /dev/null and to a pipe, save, the
// bulk tools on the 10,000 set, and the peak memory with each set loaded.
// usage: bench_editor [--sets=DIR] [--runs=N] [--only=startup,load,memory,edits]
#include "editor_measures.h"

#include "base/program_files.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace velmora::bench;

namespace {

// The set sizes measured; each names a file set-<size>.xml.plist in the sets directory, as
// set_path builds it.
const int SIZES[] = {1000, 10000, 100000};
// Only this set is used for the edits measure, and run_parent refuses to start without its file.
constexpr int EDIT_SET_SIZE = 10000;

// Where a child's standard output, and so the console trace, goes.
enum class Sink { null_device, pipe };

struct Options {
    QString sets = QStringLiteral("sets");
    int runs = 5;
    QStringList only = {QStringLiteral("startup"), QStringLiteral("load"), QStringLiteral("memory"),
                        QStringLiteral("edits")};
};

using Figures = QMap<QString, std::vector<double>>;

// Gives the text after "--name=", or an empty string when the prefix is absent; an empty value
// reads the same as no option, so "--runs=" changes nothing.
QString option_value(const QString& argument, const QString& name)
{
    const QString prefix = QStringLiteral("--") + name + QLatin1Char('=');
    return argument.startsWith(prefix) ? argument.mid(prefix.size()) : QString();
}

// Runs this program as a child taking one measure, and adds its figures to `figures` under `prefix`.
bool run_child(const QStringList& arguments, Sink sink, const QString& prefix, Figures& figures)
{
    // The scratch directory and its result file are removed when this function returns, after the
    // figures have been read.
    QTemporaryDir scratch;
    const QString result_path = scratch.filePath(QStringLiteral("result.txt"));
    QProcess child;
    QProcess drain;
    // The child's standard error goes to this process's own, so its failures stay visible while
    // its standard output goes to the sink.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (sink == Sink::null_device) {
        child.setStandardOutputFile(QProcess::nullDevice());
    } else {
        // a real pipe: the trace flows through `cat` into /dev/null while the load runs
        child.setStandardOutputProcess(&drain);
        drain.setStandardOutputFile(QProcess::nullDevice());
    }
    // Read just before the child starts and handed to it as --t0 for measure_startup.
    const qint64 t0 = steady_now_ns();
    // The four fixed arguments come first, in the order run_child_measure takes them off (--child,
    // --t0, --result, --scratch); the measure's own arguments follow.
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("--child"), QStringLiteral("--t0=%1").arg(t0),
                            QStringLiteral("--result=") + result_path, QStringLiteral("--scratch=") + scratch.path()} +
                    arguments);
    // Both processes are waited for without a time limit.
    if (sink == Sink::pipe)
        drain.start(QStringLiteral("cat"), QStringList());
    child.waitForFinished(-1);
    if (sink == Sink::pipe)
        drain.waitForFinished(-1);
    QFile result(result_path);
    // A non-zero exit, or a child that left no result file, counts as a failure and adds no
    // figures.
    if (child.exitCode() != 0 || !result.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "bench_editor: child %s failed\n", qPrintable(arguments.join(QLatin1Char(' '))));
        return false;
    }
    while (!result.atEnd()) {
        // Each line is "name value"; the name is appended to the prefix, as in "ms 1000 pipe "
        // plus the child's name, and a line that does not split into exactly two fields is
        // skipped.
        const QList<QByteArray> parts = result.readLine().trimmed().split(' ');
        if (parts.size() == 2)
            figures[prefix + QString::fromLatin1(parts.at(0))].push_back(parts.at(1).toDouble());
    }
    return true;
}

// Taken by value, so sorting leaves the caller's list untouched: {3, 1, 2} gives 2, and {4, 1, 3,
// 2} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void print_figures(const Figures& figures)
{
    // One row per measure, ordered by name because QMap keeps its keys sorted; the three figures
    // are shown to one decimal.
    std::printf("%-44s %10s %10s %10s %4s\n", "measure", "median", "min", "max", "n");
    for (auto it = figures.cbegin(); it != figures.cend(); ++it) {
        const std::vector<double>& values = it.value();
        std::printf("%-44s %10.1f %10.1f %10.1f %4zu\n", qPrintable(it.key()), median(values),
                    *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()),
                    values.size());
    }
    std::fflush(stdout);
}

// With the defaults and size 1000 this is "sets/set-1000.xml.plist", made absolute by run_parent
// before any child runs.
QString set_path(const Options& options, int size)
{
    return QStringLiteral("%1/set-%2.xml.plist").arg(options.sets).arg(size);
}

bool run_all(const Options& options, Figures& figures)
{
    bool ok = true;
    const QString runs = QString::number(options.runs);
    // ok &= keeps going after a failed child, so the other figures are still gathered and printed.
    if (options.only.contains(QStringLiteral("startup")))
        for (int i = 0; i < options.runs; ++i)
            ok &= run_child({QStringLiteral("startup")}, Sink::null_device, QStringLiteral("ms "), figures);
    if (options.only.contains(QStringLiteral("load"))) {
        for (const int size : SIZES) {
            // every child gives one first load; the 100,000 set is loaded fewer times
            const int children = size >= 100000 ? std::min(options.runs, 3) : options.runs;
            for (const Sink sink : {Sink::null_device, Sink::pipe}) {
                const QString prefix = QStringLiteral("ms %1 %2 ")
                                           .arg(size)
                                           .arg(sink == Sink::pipe ? QStringLiteral("pipe") : QStringLiteral("null"));
                // Only the first child is passed the full run count; the others are passed 0, so
                // they add first loads only.
                for (int i = 0; i < children; ++i)
                    ok &= run_child(
                        {QStringLiteral("load"), set_path(options, size), i == 0 ? runs : QStringLiteral("0")}, sink,
                        prefix, figures);
            }
        }
    }
    if (options.only.contains(QStringLiteral("memory"))) {
        // An empty set path measures the editor with nothing loaded.
        ok &= run_child({QStringLiteral("memory"), QString()}, Sink::null_device, QStringLiteral("MB empty "), figures);
        for (const int size : SIZES)
            ok &= run_child({QStringLiteral("memory"), set_path(options, size)}, Sink::null_device,
                            QStringLiteral("MB %1 ").arg(size), figures);
    }
    if (options.only.contains(QStringLiteral("edits")))
        ok &= run_child({QStringLiteral("edits"), set_path(options, EDIT_SET_SIZE), runs}, Sink::null_device,
                        QStringLiteral("ms %1 ").arg(EDIT_SET_SIZE), figures);
    return ok;
}

int run_parent(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    // mid(1) skips the program path; unknown arguments are ignored, and a --runs value below 1 or
    // not a number becomes 1.
    for (const QString& argument : QCoreApplication::arguments().mid(1)) {
        if (!option_value(argument, QStringLiteral("sets")).isEmpty())
            options.sets = option_value(argument, QStringLiteral("sets"));
        else if (!option_value(argument, QStringLiteral("runs")).isEmpty())
            options.runs = std::max(1, option_value(argument, QStringLiteral("runs")).toInt());
        else if (!option_value(argument, QStringLiteral("only")).isEmpty())
            options.only = option_value(argument, QStringLiteral("only")).split(QLatin1Char(','));
    }
    // Only the 10,000 set is checked here; a missing file of another size fails in its own
    // children.
    if (!QFile::exists(set_path(options, EDIT_SET_SIZE))) {
        std::fprintf(stderr, "missing %s: make the sets with scripts/make_large_sets.py %s\n",
                     qPrintable(set_path(options, EDIT_SET_SIZE)), qPrintable(options.sets));
        return 1;
    }
    options.sets = QDir(options.sets).absolutePath();
    Figures figures;
    const bool ok = run_all(options, figures);
    print_figures(figures);
    return ok ? 0 : 1;
}

// A child: takes the one measure its arguments name and writes its figures to the result file.
int run_child_measure(int argc, char** argv)
{
    // Sets the offscreen platform only when the caller chose none, and before QApplication reads
    // the variable.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    velmora::set_program_files_dir(QStringLiteral(VELMORA_SOURCE_DIR));
    // mid(2) skips the program path and --child; the next three arguments must be --t0, --result
    // and --scratch in that order.
    QStringList arguments = QCoreApplication::arguments().mid(2);
    const qint64 t0 = option_value(arguments.takeFirst(), QStringLiteral("t0")).toLongLong();
    QFile result_file(option_value(arguments.takeFirst(), QStringLiteral("result")));
    const QString scratch = option_value(arguments.takeFirst(), QStringLiteral("scratch"));
    // Exit code 2 when the result file cannot be opened or no measure is named; 1 when the measure
    // fails or its name is unknown.
    if (!result_file.open(QIODevice::WriteOnly) || arguments.isEmpty())
        return 2;
    QTextStream out(&result_file);
    const Results results{&out};
    const QString what = arguments.value(0);
    bool ok = false;
    if (what == QLatin1String("startup")) {
        measure_startup(t0, results);
        ok = true;
    } else if (what == QLatin1String("load")) {
        ok = measure_loads(arguments.value(1), arguments.value(2).toInt(), results);
    } else if (what == QLatin1String("memory")) {
        ok = measure_memory(arguments.value(1), results);
    } else if (what == QLatin1String("edits")) {
        ok = measure_edits(arguments.value(1), scratch, arguments.value(2).toInt(), results);
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // The same program serves as parent and child; only a first argument of exactly --child
    // selects the child.
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return run_child_measure(argc, argv);
    return run_parent(argc, argv);
}
