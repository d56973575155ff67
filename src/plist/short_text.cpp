// Cutting a quoted text to a readable length.
#include "short_text.h"

namespace velmora {

QString short_text(const QString& text, int length)
{
    if (text.size() <= length)
        return text;
    int cut = length < 0 ? 0 : length;
    // a pair stays whole or goes whole
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

} // namespace velmora
