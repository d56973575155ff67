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

    QStringList items;

    void set_items(const QStringList& new_items);
};

} // namespace velmora

#endif
