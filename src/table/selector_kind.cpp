// Decides a selector cell's kind from its row's status text.
#include "selector_kind.h"

#include "midi_vocabulary.h"

namespace velmora {

SelectorKind selector_kind(const std::optional<QString>& status)
{
    if (!status)
        return SelectorKind::disabled;
    if (is_note_status(*status))
        return SelectorKind::note;
    if (is_controller_status(*status))
        return SelectorKind::integer;
    return SelectorKind::disabled;
}

int selector_column_for(int type_column)
{
    if (type_column == 3)
        return 4;
    if (type_column == 7)
        return 8;
    return -1;
}

int type_column_for(int selector_column)
{
    return selector_column == 4 ? 3 : 7;
}

} // namespace velmora
