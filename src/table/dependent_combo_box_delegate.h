// Editor of the selector columns: a note list, a controller number or nothing, by the row's type.
#ifndef VELMORA_TABLE_DEPENDENT_COMBO_BOX_DELEGATE_H
#define VELMORA_TABLE_DEPENDENT_COMBO_BOX_DELEGATE_H

#include <QStringList>
#include <QStyledItemDelegate>

namespace velmora {

class DependentComboBoxDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DependentComboBoxDelegate(QObject* parent = nullptr);

    QStringList items;
    int parent_column = -1;
};

} // namespace velmora

#endif
