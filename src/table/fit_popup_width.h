// Drop-down lists wide enough for their longest entry, whatever the width of the cell they open from.
#ifndef VELMORA_TABLE_FIT_POPUP_WIDTH_H
#define VELMORA_TABLE_FIT_POPUP_WIDTH_H

class QComboBox;

namespace velmora {

// Sets the minimum width of `combo`'s drop-down list so that every entry shows whole: the widest entry as the
// list draws it, plus the list's frame and room for its scroll bar. Call it after the entries
// and the visible count are set. The combo box itself keeps whatever geometry its owner gives it.
void fit_popup_width(QComboBox& combo);

} // namespace velmora

#endif
