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

} // namespace velmora
