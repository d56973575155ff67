// What a row's type cell makes of its selector cell.
#ifndef VELMORA_TABLE_SELECTOR_KIND_H
#define VELMORA_TABLE_SELECTOR_KIND_H

#include <QString>

#include <optional>

namespace velmora {

enum class SelectorKind { note, integer, disabled };

// `note` under a note status, `integer` under "Controller", `disabled` under any other text and
// when there is no type cell (nullopt).
SelectorKind selector_kind(const std::optional<QString>& status);

// The selector column that a type column governs (3 -> 4, 7 -> 8), or -1 for any other column.
int selector_column_for(int type_column);

// The type column that governs a selector column (4 -> 3, anything else -> 7).
int type_column_for(int selector_column);

} // namespace velmora

#endif
