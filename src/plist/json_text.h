// The two JSON texts: the indented trace of a loaded document, and the one-line clipboard text's strings.
#ifndef VELMORA_PLIST_JSON_TEXT_H
#define VELMORA_PLIST_JSON_TEXT_H

#include "plist/plist_value.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace velmora {

// A JSON string literal in ASCII: quotes, backslashes, \n \r \t \b \f escaped by their short escapes,
// every other character outside 0x20..0x7E as \u with four lowercase hex digits (surrogate pairs above
// U+FFFF).
QByteArray json_quote(const QString& text);

// The document as JSON: two spaces per level, one member or element per line, members in document order,
// empty arrays and dictionaries as [] and {}, ASCII only. Fails, giving false and a short `reason`, for a
// date, data or uid value, which JSON cannot express.
bool trace_json(const PlistValue& root, QByteArray* out, QString* reason);

// The reason trace_json gives for `root`, found without writing the text: the first date, data or uid
// value in document order, or nullopt when the document can be written.
std::optional<QString> trace_json_fault(const PlistValue& root);

// The shortest decimal text that reads back to the finite `value`, laid out as Python's repr() of a float:
// "0.1", "100.0", "-0.0", "1e+16", "1e-05", "1.5e+300". Both the XML and the JSON texts write reals so.
QByteArray shortest_real_text(double value);

} // namespace velmora

#endif
