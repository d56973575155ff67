// Copy and paste of table cells through the system clipboard.
#ifndef VELMORA_EDITING_CLIPBOARD_H
#define VELMORA_EDITING_CLIPBOARD_H

#include <functional>

class QTableWidget;

namespace velmora::editing {

// Puts the selected cells on the clipboard in the internal format only; nothing selected: nothing happens.
void copy_to_clipboard(QTableWidget& table);

// Pastes the internal format, else plain text, at the first selected range; `add_row` appends a default row.
void copy_paste_handler(QTableWidget& table, const std::function<void()>& add_row);

} // namespace velmora::editing

#endif
