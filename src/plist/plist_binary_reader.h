// Reading the binary form of a property list ("bplist00").
#ifndef VELMORA_PLIST_PLIST_BINARY_READER_H
#define VELMORA_PLIST_PLIST_BINARY_READER_H

#include "plist/plist_reader.h"

#include <QByteArray>

namespace velmora {

// Reads `content` as a binary property list. Gives the root value, or Fault::invalid with the reason
// "Invalid file" for any damage: a bad header or trailer, an offset, size or count that does not fit the
// data, an unknown or unsupported object, a reference cycle, nesting deeper than PLIST_MAX_DEPTH, a
// non-text dictionary key, or shared containers that would expand far beyond the size of the file.
PlistReadResult read_plist_binary(const QByteArray& content);

} // namespace velmora

#endif
