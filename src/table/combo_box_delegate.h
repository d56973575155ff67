// Editor of the type and mode columns: an editable list of fixed entries.
#ifndef VELMORA_TABLE_COMBO_BOX_DELEGATE_H
#define VELMORA_TABLE_COMBO_BOX_DELEGATE_H

#include <QStringList>
#include <QStyledItemDelegate>

namespace velmora {

class ComboBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ComboBoxDelegate(QObject* parent = nullptr);

    // The entries the editor offers; public, so it can be assigned directly as well as through
    // set_items.
    QStringList items;

    void set_items(const QStringList& new_items);

    // The view calls these in the toolkit's delegate order: createEditor, then setEditorData to
    // load the cell, setModelData to write back on commit, and updateEditorGeometry to place the
    // editor over the cell.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
};

} // namespace velmora

#endif
