// Opens the program's modal windows, or answers them from presets while a test drives the program.
#include "dialogs.h"

#include "base/busy_cursor.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QQueue>

namespace velmora::dialogs {

namespace {

// The presets and the record of one test run. The queues are consumed front first, and shown keeps
// every request in order.
struct TestState {
    bool enabled = false;
    QQueue<QString> file_names;
    QQueue<QMessageBox::StandardButton> answers;
    std::function<void(QDialog&)> hook;
    QList<Shown> shown;
};

// The state is a function-local static, made on first use and shared by every request.
TestState& state()
{
    static TestState test_state;
    return test_state;
}

// Whether the wait cursor is showing; every request lifts it first, so a test finds false here.
bool wait_cursor_showing()
{
    return QApplication::overrideCursor() != nullptr;
}

// When the queue runs dry this returns an empty name, which is what a cancelled file dialog gives.
QString next_file_name(const QString& kind, const QString& caption, const QString& filter)
{
    state().shown.append({kind, caption, filter, wait_cursor_showing()});
    return state().file_names.isEmpty() ? QString() : state().file_names.dequeue();
}

void show_box(QWidget* parent, QMessageBox::Icon icon, const QString& kind, const QString& title, const QString& text)
{
    // The pause comes before the test check, so the recorded cursor flag sees the cursor already
    // lifted.
    const ModalCursorPause pause;
    if (state().enabled) {
        state().shown.append({kind, title, text, wait_cursor_showing()});
        return;
    }
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

QString open_file_name(QWidget* parent, const QString& caption, const QString& filter)
{
    const ModalCursorPause pause;
    if (state().enabled)
        return next_file_name(QStringLiteral("open"), caption, filter);
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

QString save_file_name(QWidget* parent, const QString& caption, const QString& filter)
{
    const ModalCursorPause pause;
    if (state().enabled)
        return next_file_name(QStringLiteral("save"), caption, filter);
    return QFileDialog::getSaveFileName(parent, caption, QString(), filter);
}

void warning(QWidget* parent, const QString& title, const QString& text)
{
    show_box(parent, QMessageBox::Warning, QStringLiteral("warning"), title, text);
}

void critical(QWidget* parent, const QString& title, const QString& text)
{
    show_box(parent, QMessageBox::Critical, QStringLiteral("critical"), title, text);
}

QMessageBox::StandardButton ask_yes_no(QWidget* parent, const QString& title, const QString& text)
{
    const ModalCursorPause pause;
    if (state().enabled) {
        state().shown.append({QStringLiteral("question"), title, text, wait_cursor_showing()});
        // Running out of answers gives No, the same default the real box has.
        return state().answers.isEmpty() ? QMessageBox::No : state().answers.dequeue();
    }
    return QMessageBox::warning(parent, title, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
}

int exec(QDialog& dialog)
{
    const ModalCursorPause pause;
    // In test mode the hook may fill in the dialog. The dialog is then accepted without being
    // shown, so the result is always Accepted.
    if (state().enabled) {
        state().shown.append({QStringLiteral("dialog"), dialog.windowTitle(), QString(), wait_cursor_showing()});
        if (state().hook)
            state().hook(dialog);
        dialog.accept();
        return QDialog::Accepted;
    }
    return dialog.exec();
}

void enable_test_mode()
{
    // Resetting first drops presets, the hook and records left over from an earlier test.
    state() = TestState();
    state().enabled = true;
}

void disable_test_mode()
{
    // Leaving test mode clears the presets and records as well.
    state() = TestState();
}

void preset_file_name(const QString& path)
{
    state().file_names.enqueue(path);
}

void preset_answer(QMessageBox::StandardButton answer)
{
    state().answers.enqueue(answer);
}

void set_dialog_hook(std::function<void(QDialog&)> hook)
{
    state().hook = std::move(hook);
}

const QList<Shown>& shown()
{
    return state().shown;
}

void clear_shown()
{
    state().shown.clear();
}

} // namespace velmora::dialogs
