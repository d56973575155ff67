// Editor of the channel and value columns: an integer field with inclusive bounds.
#include "ranged_int_delegate.h"

#include "table/int_text.h"

#include <QIntValidator>
#include <QLineEdit>

namespace velmora {

RangedIntDelegate::RangedIntDelegate(int min, int max, QObject* parent)
    : QStyledItemDelegate(parent), min_value(min), max_value(max)
{
}

QWidget* RangedIntDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& /*option*/,
                                         const QModelIndex& /*index*/) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setValidator(new QIntValidator(min_value, max_value, editor));
    return editor;
}

void RangedIntDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line_edit = qobject_cast<QLineEdit*>(editor);
    if (!line_edit)
        return;
    // a held text is shown as it is, even one the validator would not let the user type
    line_edit->setText(index.data(Qt::EditRole).toString());
}

void RangedIntDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* line_edit = qobject_cast<QLineEdit*>(editor);
    if (!line_edit)
        return;
    const std::optional<qint64> number = read_int_clamped(line_edit->text(), min_value, max_value);
    // a text that is not a whole number removes the value; a cell without item stays without one
    if (!number) {
        model->setData(index, QVariant(), Qt::EditRole);
        return;
    }
    model->setData(index, static_cast<int>(*number), Qt::EditRole);
}

} // namespace velmora
