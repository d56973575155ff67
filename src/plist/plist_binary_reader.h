// Reading the binary form of a property list ("bplist00").
#ifndef VELMORA_PLIST_PLIST_BINARY_READER_H
#define VELMORA_PLIST_PLIST_BINARY_READER_H

#include "plist/plist_reader.h"

#include <QByteArray>

namespace velmora {

// A document read from the binary form unfolds into this many values at most, counting every use of a
// shared object (an articulation set of a hundred thousand rows holds about two million).
inline constexpr quint64 PLIST_MAX_UNFOLDED_VALUES = quint64(1) << 24;
// ... and its texts (keys included) and data this many characters and bytes at most, counting every use of a
// shared text (a set of a hundred thousand rows holds about eleven million).
inline constexpr quint64 PLIST_MAX_UNFOLDED_TEXT = quint64(1) << 26;

// Reads `content` as a binary property list. Objects referred to from several places are read once and
// shared by every use, so the value costs what the file does. Gives the root value, or Fault::invalid with
// the reason "Invalid file" for any damage: a bad header or trailer, an offset, size or count that does not
// fit the data, an unknown or unsupported object, a reference cycle, nesting deeper than PLIST_MAX_DEPTH
// (counted through shared objects as if each use were a copy), a non-text dictionary key, or shared objects
// that unfold into more than PLIST_MAX_UNFOLDED_VALUES values or PLIST_MAX_UNFOLDED_TEXT characters and bytes.
PlistReadResult read_plist_binary(const QByteArray& content);

} // namespace velmora

#endif
