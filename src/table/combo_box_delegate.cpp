// Editor of the type and mode columns: an editable list of fixed entries.
#include "combo_box_delegate.h"

namespace velmora {

ComboBoxDelegate::ComboBoxDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

void ComboBoxDelegate::set_items(const QStringList& new_items)
{
    items = new_items;
}

} // namespace velmora
