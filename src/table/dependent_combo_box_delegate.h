// Editor of the selector columns: a note list, a controller number or nothing, by the row's type.
#ifndef VELMORA_TABLE_DEPENDENT_COMBO_BOX_DELEGATE_H
#define VELMORA_TABLE_DEPENDENT_COMBO_BOX_DELEGATE_H

#include "table/selector_kind.h"

#include <QStringList>
#include <QStyledItemDelegate>

namespace velmora {

class DependentComboBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DependentComboBoxDelegate(QObject* parent = nullptr);

    QStringList items;
    int parent_column = -1;

    // The selector kind of the cell's row, from the shown text of its type cell in `parent_column`:
    // note, integer, or disabled (also when the type cell has no item).
    SelectorKind get_cell_type(const QModelIndex& index) const;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

} // namespace velmora

#endif
