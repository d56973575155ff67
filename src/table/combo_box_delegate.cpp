// Editor of the type and mode columns: an editable list of fixed entries.
#include "combo_box_delegate.h"

#include "table/fit_popup_width.h"

#include <QComboBox>

namespace velmora {

namespace {

constexpr int VISIBLE_ENTRIES = 20;

} // namespace

ComboBoxDelegate::ComboBoxDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void ComboBoxDelegate::set_items(const QStringList& new_items)
{
    items = new_items;
}

QWidget* ComboBoxDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                        const QModelIndex& /*index*/) const
{
    auto* combo = new QComboBox(parent);
    combo->addItems(items);
    combo->setEditable(true);
    combo->setMaxVisibleItems(VISIBLE_ENTRIES);
    combo->setCurrentIndex(0);
    fit_popup_width(*combo);
    return combo;
}

void ComboBoxDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    const QString text = index.data(Qt::EditRole).toString();
    // an empty cell keeps the first entry
    if (text.isEmpty())
        return;
    const int found = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // a text outside the list (from a file, or typed earlier) is shown in the edit field as it is
    if (found >= 0)
        combo->setCurrentIndex(found);
    else
        combo->setCurrentText(text);
}

void ComboBoxDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    // an editable list's current text is its edit field: any text the user typed
    model->setData(index, combo->currentText(), Qt::EditRole);
}

void ComboBoxDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                            const QModelIndex& /*index*/) const
{
    editor->setGeometry(option.rect);
}

} // namespace velmora
