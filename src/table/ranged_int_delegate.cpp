// Editor of the channel and value columns: an integer field with inclusive bounds.
#include "ranged_int_delegate.h"

namespace velmora {

RangedIntDelegate::RangedIntDelegate(int min, int max, QObject* parent)
    : QStyledItemDelegate(parent), min_value(min), max_value(max)
{
}

} // namespace velmora
