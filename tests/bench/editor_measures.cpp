// The program benchmark's measures: each drives the real PlistEditor through its own slots, with the dialogs
// answered by the dialog seam, and times the action together with the repaint that follows it.
#include "editor_measures.h"

#include "base/dialogs.h"
#include "app/plist_editor.h"
#include "table/custom_table_widget.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTableWidget>
#include <QWindow>

#include <sys/resource.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <functional>
#include <vector>

namespace velmora::bench {

namespace {

constexpr int ALL_COLUMNS = 15;

double ms_since(qint64 start_ns)
{
    return static_cast<double>(steady_now_ns() - start_ns) / 1e6;
}

// Processor time of this process in nanoseconds: on a machine shared with other work it varies far less
// than the wall-clock time.
qint64 cpu_now_ns()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<qint64>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Wall-clock and processor milliseconds of one timed action.
struct Timing {
    qint64 wall_start = steady_now_ns();
    qint64 cpu_start = cpu_now_ns();

    void report(const Results& results, const QString& name) const
    {
        results.add(name, ms_since(wall_start));
        results.add(name + QStringLiteral("_cpu"), static_cast<double>(cpu_now_ns() - cpu_start) / 1e6);
    }
};

// Lets the window take its pending layout and paint events, as it does once control returns to the loop.
void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void show_window(PlistEditor& window)
{
    window.show();
    for (int tries = 0; tries < 100 && !(window.windowHandle() && window.windowHandle()->isExposed()); ++tries)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    settle();
}

// True when no box asked the user anything or reported a fault since the seam's record was last cleared.
bool no_box_shown()
{
    for (const dialogs::Shown& shown : dialogs::shown()) {
        if (shown.kind == QLatin1String("warning") || shown.kind == QLatin1String("critical") ||
            shown.kind == QLatin1String("question")) {
            std::fprintf(stderr, "bench_editor: unexpected %s box: %s\n", qPrintable(shown.kind),
                         qPrintable(shown.text));
            return false;
        }
    }
    return true;
}

// One whole load through the Load button's slot, its figures reported under `name` when one is given.
bool timed_load(PlistEditor& window, const QString& path, const Results* results, const QString& name)
{
    dialogs::clear_shown();
    dialogs::preset_file_name(path);
    const Timing timing;
    window.load_from_plist();
    settle();
    if (results)
        timing.report(*results, name);
    return no_box_shown() && window.table->rowCount() > 0 && window.file_name == path;
}

void select_range(QTableWidget& table, int top, int left, int bottom, int right)
{
    table.clearSelection();
    table.setRangeSelected(QTableWidgetSelectionRange(top, left, bottom, right), true);
}

void press_backspace(QTableWidget& table)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QCoreApplication::sendEvent(&table, &press);
}

// A bulk action: what it selects first (untimed), then what it does (timed).
struct EditAction {
    QString name;
    std::function<void(PlistEditor&)> prepare;
    std::function<void(PlistEditor&)> run;
};

std::vector<EditAction> edit_actions(const QString& scratch_dir)
{
    const QString saved = scratch_dir + QStringLiteral("/saved.plist");
    auto last = [](PlistEditor& w) { return w.table->rowCount() - 1; };
    return {
        {QStringLiteral("save"), [saved](PlistEditor&) { dialogs::preset_file_name(saved); },
         [](PlistEditor& w) { w.save_to_plist(); }},
        {QStringLiteral("batch_increase_numbers"), [last](PlistEditor& w) { select_range(*w.table, 0, 0, last(w), 0); },
         [](PlistEditor& w) { w.batch_edit(); }},
        {QStringLiteral("batch_increase_notes"), [last](PlistEditor& w) { select_range(*w.table, 0, 8, last(w), 8); },
         [](PlistEditor& w) { w.batch_edit(); }},
        {QStringLiteral("apply_first_value_x8"),
         [last](PlistEditor& w) {
             // a single click on the first cell remembers its text, the drag then covers 8 columns
             select_range(*w.table, 0, 0, 0, 0);
             select_range(*w.table, 0, 0, last(w), 7);
         },
         [](PlistEditor& w) { w.apply_first_selected_values(); }},
        {QStringLiteral("copy_x15"), [last](PlistEditor& w) { select_range(*w.table, 0, 0, last(w), ALL_COLUMNS - 1); },
         [](PlistEditor& w) { w.copy_to_clipboard(); }},
        {QStringLiteral("paste_x15"),
         [last](PlistEditor& w) {
             select_range(*w.table, 0, 0, last(w), ALL_COLUMNS - 1);
             w.copy_to_clipboard();
             select_range(*w.table, 0, 0, 0, 0);
         },
         [](PlistEditor& w) { w.copy_paste_handler(); }},
        // columns 0-8 in basic mode: the hidden column 2 leaves 8 selected cells per row
        {QStringLiteral("backspace_x8"), [last](PlistEditor& w) { select_range(*w.table, 0, 0, last(w), 8); },
         [](PlistEditor& w) { press_backspace(*w.table); }},
    };
}

} // namespace

qint64 steady_now_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void measure_startup(qint64 t0_ns, const Results& results)
{
    PlistEditor window;
    show_window(window);
    results.add(QStringLiteral("startup"), ms_since(t0_ns));
}

bool measure_loads(const QString& path, int repeats, const Results& results)
{
    PlistEditor window;
    show_window(window);
    dialogs::enable_test_mode();
    for (int i = 0; i <= repeats; ++i) {
        if (!timed_load(window, path, &results, i == 0 ? QStringLiteral("load_first") : QStringLiteral("load_repeat")))
            return false;
    }
    return true;
}

bool measure_memory(const QString& path, const Results& results)
{
    PlistEditor window;
    show_window(window);
    dialogs::enable_test_mode();
    if (!path.isEmpty() && !timed_load(window, path, nullptr, QString()))
        return false;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives the peak resident set in kilobytes
    results.add(QStringLiteral("peak_mb"), static_cast<double>(usage.ru_maxrss) / 1024.0);
    return true;
}

bool measure_edits(const QString& path, const QString& scratch_dir, int repeats, const Results& results)
{
    PlistEditor window;
    show_window(window);
    dialogs::enable_test_mode();
    for (const EditAction& action : edit_actions(scratch_dir)) {
        for (int i = 0; i < repeats; ++i) {
            if (!timed_load(window, path, nullptr, QString()))
                return false;
            action.prepare(window);
            settle();
            dialogs::clear_shown();
            const Timing timing;
            action.run(window);
            settle();
            timing.report(results, action.name);
            if (!no_box_shown())
                return false;
        }
    }
    return true;
}

} // namespace velmora::bench
