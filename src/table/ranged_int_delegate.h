// Editor of the channel and value columns: an integer field with inclusive bounds.
#ifndef VELMORA_TABLE_RANGED_INT_DELEGATE_H
#define VELMORA_TABLE_RANGED_INT_DELEGATE_H

#include <QStyledItemDelegate>

namespace velmora {

class RangedIntDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    RangedIntDelegate(int min, int max, QObject* parent = nullptr);

    int min_value;
    int max_value;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
};

} // namespace velmora

#endif
