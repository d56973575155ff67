// Texts from a file quoted in a message: cut to a readable length, so a message stays short whatever the
// file holds.
#ifndef VELMORA_PLIST_SHORT_TEXT_H
#define VELMORA_PLIST_SHORT_TEXT_H

#include <QString>

namespace velmora {

// Texts longer than this many characters are cut when a message quotes them.
inline constexpr int SHORT_TEXT_LENGTH = 64;

// `text` when it has at most `length` characters; otherwise its first `length` characters and an ellipsis
// ("…"), never cutting a surrogate pair in two. Costs what the short text does, not the whole one.
QString short_text(const QString& text, int length = SHORT_TEXT_LENGTH);

} // namespace velmora

#endif
