// The one seam through which the program opens file dialogs, message boxes and its own modal dialogs.
// A test (or a benchmark) switches it to answer from presets, so nothing ever blocks on a modal window.
#ifndef VELMORA_BASE_DIALOGS_H
#define VELMORA_BASE_DIALOGS_H

#include <QList>
#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace velmora::dialogs {

// Open-file dialog; the empty text when the user cancels.
QString open_file_name(QWidget* parent, const QString& caption, const QString& filter);

// Save-file dialog with the toolkit's default options (it asks before replacing a file); empty when cancelled.
QString save_file_name(QWidget* parent, const QString& caption, const QString& filter);

// Modal message box with one OK button.
void warning(QWidget* parent, const QString& title, const QString& text);
void critical(QWidget* parent, const QString& title, const QString& text);

// Modal warning box with Yes and No, No the default; gives the button chosen (Escape counts as No).
QMessageBox::StandardButton ask_yes_no(QWidget* parent, const QString& title, const QString& text);

// Runs a modal dialog of the program's own and gives its result.
int exec(QDialog& dialog);

// What a box or dialog request looked like, as a test sees it.
struct Shown {
    QString kind; // "open", "save", "warning", "critical", "question", "dialog"
    QString title;
    QString text;             // the box text, or the file dialog's filter
    bool wait_cursor = false; // the wait cursor was showing as it opened (never: modal windows lift it)
};

// Test seam: while enabled, every request is recorded and answered from the presets below instead of
// opening a window. File dialogs take the next preset name (none left: cancelled), questions the next
// preset answer (none left: Escape, counted as No), and exec() calls the dialog hook, then gives Accepted.
void enable_test_mode();
void disable_test_mode();
void preset_file_name(const QString& path);
void preset_answer(QMessageBox::StandardButton answer);
void set_dialog_hook(std::function<void(QDialog&)> hook);
const QList<Shown>& shown();
void clear_shown();

} // namespace velmora::dialogs

#endif
