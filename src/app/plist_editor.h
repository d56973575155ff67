// The main window: button row, articulation table and footer; owns the set being edited.
#ifndef VELMORA_APP_PLIST_EDITOR_H
#define VELMORA_APP_PLIST_EDITOR_H

#include "table/columns.h"

#include <QList>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QShortcut;
class QTableWidgetItem;

namespace velmora {

class ComboBoxDelegate;
class CustomTableWidget;
class DependentComboBoxDelegate;
class RangedIntDelegate;

// The main window, which holds the table, its delegates, the button row and the two display modes.
// The editing, file and coupling workers get its table by reference.
class PlistEditor : public QMainWindow {
    Q_OBJECT
public:
    explicit PlistEditor(QWidget* parent = nullptr);
    ~PlistEditor() override;

    // The path of the last successful load or save. It is empty for a new set.
    QString file_name;
    // Written through on_selection_changed and read by apply_first_selected_values.
    std::optional<QString> last_single_selected_value;

    QPushButton* new_set_button = nullptr;
    QPushButton* load_button = nullptr;
    QPushButton* save_button = nullptr;
    QPushButton* add_row_button = nullptr;
    QPushButton* remove_row_button = nullptr;
    QPushButton* batch_button = nullptr;
    QPushButton* apply_first_button = nullptr;
    QPushButton* mode_button = nullptr;
    // Created in create_table and parented to the window. Most methods dereference it, so it must
    // exist before any of them runs.
    CustomTableWidget* table = nullptr;
    // Flipped by the mode button and set back to false by new_set.
    bool advanced_mode = false;
    // Flipped by Ctrl+D. new_set leaves it as it is.
    bool debug_mode = false;
    // the advanced group, shown only in advanced mode, and the debug group, shown only in debug mode
    const QList<int> hidden_columns = QList<int>(ADVANCED_COLUMNS.begin(), ADVANCED_COLUMNS.end());
    const QList<int> always_hidden_columns = QList<int>(DEBUG_COLUMNS.begin(), DEBUG_COLUMNS.end());
    QShortcut* copy_shortcut = nullptr;
    QShortcut* paste_shortcut = nullptr;
    QShortcut* debug_shortcut = nullptr;

    // These delegates are owned by the table. One status delegate and one channel delegate are
    // each shared by several columns.
    ComboBoxDelegate* status_delegate = nullptr;
    DependentComboBoxDelegate* out_selector_delegate = nullptr;
    DependentComboBoxDelegate* switch_selector_delegate = nullptr;
    ComboBoxDelegate* switch_mode_delegate = nullptr;
    RangedIntDelegate* midi_channel_delegate = nullptr;
    RangedIntDelegate* value_delegate = nullptr;

    void update_column_visibility();
    void update_button_states();
    // row must already exist and be below 128, the size add_row's limit assumes.
    void set_default_values(int row);
    void update_dependent_columns(int row, int column);
    void update_display_value(int row, int column);
    // Sets "Velmora - {file}" from a path's part after its last "/", or "Velmora - Untitled" for none.
    void set_title_from_path(const QString& path);

public slots:
    void new_set();
    void load_from_plist();
    void save_to_plist();
    void add_row();
    void remove_row();
    void batch_edit();
    void apply_first_selected_values();
    void toggle_mode();
    void toggle_debug_mode();
    void copy_to_clipboard();
    void copy_paste_handler();
    void on_item_changed(QTableWidgetItem* item);
    void on_selection_changed();

private:
    void init_ui();
    void create_buttons(QHBoxLayout* layout);
    QPushButton* create_button(const QString& text, void (PlistEditor::*slot)());
    void set_button_tips();
    void create_table();
    QLabel* create_footer();
    void setup_delegates();
};

} // namespace velmora

#endif
