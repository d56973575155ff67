// The internal clipboard format: copied cells as one line of ASCII JSON, and its reading back.
#ifndef VELMORA_EDITING_CLIPBOARD_FORMAT_H
#define VELMORA_EDITING_CLIPBOARD_FORMAT_H

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace velmora {

// The MIME type under which a copy puts the format.
inline const QString CLIPBOARD_MIME_TYPE = QStringLiteral("application/x-qabstractitemmodeldatalist");

// One cell to copy: its value (a text, an integer, or an invalid QVariant for no value) and its column.
struct CopiedCell {
    QVariant value;
    int column = 0;
};

// One cell read back from the clipboard.
struct ClipboardCell {
    QString type;   // the kind tag as copied ("str", "int", "NoneType"; any other text matches no cell)
    QString text;   // what a paste writes: the string, an integer's exact digits, or the empty text for null
    int column = 0; // the column it was copied from
};

using ClipboardRows = QList<QList<ClipboardCell>>;

// The kind tag of a cell value: "int" for an integer kind, "NoneType" for no value, "str" for anything
// else (cells hold texts).
QString value_kind_tag(const QVariant& value);

// The one-line JSON text of the copied rows: an array of row arrays of objects with "value", "type" and
// "column" in that order, ", " and ": " as separators, strings escaped to ASCII.
QByteArray encode_clipboard(const QList<QList<CopiedCell>>& rows);

// Reads the clipboard data back. Fails with nullopt ("absent") when the data is not UTF-8 JSON whose top
// level is an array of arrays of objects, or when a member stated twice had an array or an object before its
// last value (of members stated twice, the last counts). An object lacking one of its three members, or
// holding one of the wrong kind ("value" not a string, integer or null; "type" not a string; "column" not an
// integer that fits an int), is left out of its row; the row array itself keeps its position. An integer
// "value" gives its digits exactly, at any width (2^64-1 and beyond included).
std::optional<ClipboardRows> decode_clipboard(const QByteArray& data);

} // namespace velmora

#endif
