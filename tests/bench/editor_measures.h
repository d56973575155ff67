// The measures the program benchmark takes inside one fresh process, each on the real window offscreen.
#ifndef VELMORA_TESTS_BENCH_EDITOR_MEASURES_H
#define VELMORA_TESTS_BENCH_EDITOR_MEASURES_H

#include <QString>
#include <QTextStream>

namespace velmora::bench {

// Where a measure writes its figures: one "name value" line each (milliseconds, or megabytes for memory).
struct Results {
    QTextStream* out;
    void add(const QString& name, double value) const { *out << name << ' ' << value << '\n'; }
};

// Milliseconds from `t0_ns` (a steady-clock reading taken by the parent just before it started this
// process) to the main window shown and painted once.
void measure_startup(qint64 t0_ns, const Results& results);

// The first whole load of `path` in this process ("load_first"), then `repeats` more ("load_repeat").
// Gives false when the load did not fill the table.
bool measure_loads(const QString& path, int repeats, const Results& results);

// Peak resident memory ("peak_mb") after loading `path`; the empty path measures the bare window.
bool measure_memory(const QString& path, const Results& results);

// The whole save and every bulk tool, `repeats` times each, each time on a freshly loaded `path`.
bool measure_edits(const QString& path, const QString& scratch_dir, int repeats, const Results& results);

// A steady-clock reading in nanoseconds, comparable between processes of one machine.
qint64 steady_now_ns();

} // namespace velmora::bench

#endif
