// Editor of the selector columns: a note list, a controller number or nothing, by the row's type.
#include "dependent_combo_box_delegate.h"

#include "table/int_text.h"
#include "table/midi_vocabulary.h"
#include "table/fit_popup_width.h"

#include <QComboBox>
#include <QIntValidator>
#include <QLineEdit>

#include <limits>

namespace velmora {

namespace {

constexpr int VISIBLE_NOTES = 20;

// The position held by `value` when it is an integer in [0, count), else -1.
int held_position(const QVariant& value, int count)
{
    switch (static_cast<QMetaType::Type>(value.userType())) {
    case QMetaType::Int:
    case QMetaType::LongLong: {
        const qlonglong position = value.toLongLong();
        return position >= 0 && position < count ? static_cast<int>(position) : -1;
    }
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const qulonglong position = value.toULongLong();
        return position < static_cast<qulonglong>(count) ? static_cast<int>(position) : -1;
    }
    default:
        return -1;
    }
}

// The list position that a note selector opens on: a held position first, then the shown name
// (exact, case-sensitive), else the first note.
int opening_position(const QComboBox& combo, const QModelIndex& index, int note_count)
{
    const int held = held_position(index.data(Qt::EditRole), note_count);
    if (held >= 0)
        return held;
    const int found = combo.findText(index.data(Qt::DisplayRole).toString(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    return found >= 0 ? found : 0;
}

} // namespace

DependentComboBoxDelegate::DependentComboBoxDelegate(QObject* parent) : QStyledItemDelegate(parent), items(MIDI_NOTES)
{
}

SelectorKind DependentComboBoxDelegate::get_cell_type(const QModelIndex& index) const
{
    const QVariant status = index.model()->index(index.row(), parent_column).data(Qt::DisplayRole);
    // no item in the type cell reads as no value: no status at all
    if (!status.isValid())
        return selector_kind(std::nullopt);
    return selector_kind(status.toString());
}

QWidget* DependentComboBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                                 const QModelIndex& index) const
{
    switch (get_cell_type(index)) {
    case SelectorKind::note: {
        auto* combo = new QComboBox(parent);
        combo->addItems(items);
        combo->setEditable(true);
        combo->setMaxVisibleItems(VISIBLE_NOTES);
        fit_popup_width(*combo);
        return combo;
    }
    case SelectorKind::integer: {
        auto* line_edit = new QLineEdit(parent);
        line_edit->setFrame(false);
        line_edit->setValidator(new QIntValidator(MIDI_VALUE_MIN, MIDI_VALUE_MAX, line_edit));
        return line_edit;
    }
    case SelectorKind::disabled:
        break;
    }
    // under any other status the selector holds nothing: the view opens no editor
    return nullptr;
}

void DependentComboBoxDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const SelectorKind kind = get_cell_type(index);
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && kind == SelectorKind::note)
        combo->setCurrentIndex(opening_position(*combo, index, items.size()));
    else if (auto* line_edit = qobject_cast<QLineEdit*>(editor); line_edit && kind == SelectorKind::integer)
        line_edit->setText(index.data(Qt::EditRole).toString());
}

void DependentComboBoxDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const SelectorKind kind = get_cell_type(index);
    // an editor whose row changed its type while it was open stores no value
    QVariant value;
    if (auto* combo = qobject_cast<QComboBox*>(editor); combo && kind == SelectorKind::note) {
        value = combo->currentIndex();
    } else if (auto* line_edit = qobject_cast<QLineEdit*>(editor); line_edit && kind == SelectorKind::integer) {
        // controller numbers are not clamped; a text that is not a whole number gives 0
        const qint64 number = read_int(line_edit->text()).value_or(0);
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            value = static_cast<int>(number);
        else
            value = static_cast<qlonglong>(number);
    }
    model->setData(index, value, Qt::EditRole);
}

} // namespace velmora
