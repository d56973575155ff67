// Editor of the selector columns: a note list, a controller number or nothing, by the row's type.
#include "dependent_combo_box_delegate.h"

#include "table/midi_vocabulary.h"

namespace velmora {

DependentComboBoxDelegate::DependentComboBoxDelegate(QObject* parent) : QStyledItemDelegate(parent), items(MIDI_NOTES)
{
}

} // namespace velmora
