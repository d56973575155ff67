// A cell of the articulation table: the toolkit's table item, with one rule for when a stored value counts as
// equal to the held one, so that the rule does not depend on the toolkit's version.
#ifndef VELMORA_TABLE_TABLE_ITEM_H
#define VELMORA_TABLE_TABLE_ITEM_H

#include <QTableWidgetItem>
#include <QVariant>

namespace velmora {

// True when storing `next` over `held` changes nothing. A cell holds no value, a text or an integer. The new value
// is converted to the kind of the held one: the text "5" (also " 5", "+5", "05") equals the integer 5 held, the
// integer 5 equals only the text "5" held; no value equals only no value. Other kinds compare as the toolkit
// compares them.
bool equal_cell_value(const QVariant& held, const QVariant& next);

class TableItem : public QTableWidgetItem {
public:
    TableItem() = default;
    explicit TableItem(const QString& text);

    QTableWidgetItem* clone() const override;
    // An equal value (equal_cell_value) is not stored again and raises no item-changed notification.
    void setData(int role, const QVariant& value) override;
};

} // namespace velmora

#endif
