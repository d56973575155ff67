// What a row's type cell makes of its selector cell.
#ifndef VELMORA_TABLE_SELECTOR_KIND_H
#define VELMORA_TABLE_SELECTOR_KIND_H

#include "table/columns.h"

#include <QString>

#include <optional>

namespace velmora {

enum class SelectorKind { note, integer, disabled };

// `note` under a note status, `integer` under "Controller", `disabled` under any other text and
// when there is no type cell (nullopt).
SelectorKind selector_kind(const std::optional<QString>& status);

} // namespace velmora

#endif
