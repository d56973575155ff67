// Writes and reads the internal clipboard format. The text is written by hand so that its separators are
// exact; it is read with QJsonDocument, which does not care about member order or spacing.
#include "clipboard_format.h"

#include "plist/json_text.h"
#include "table/int_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <limits>

namespace velmora {

namespace {

QByteArray json_value(const QVariant& value)
{
    if (!value.isValid())
        return QByteArrayLiteral("null");
    if (value.type() == QVariant::ULongLong || value.type() == QVariant::UInt)
        return QByteArray::number(value.toULongLong());
    if (is_integer_value(value))
        return QByteArray::number(value.toLongLong());
    return json_quote(value.toString());
}

QByteArray cell_object(const CopiedCell& cell)
{
    return QByteArrayLiteral("{\"value\": ") + json_value(cell.value) + QByteArrayLiteral(", \"type\": ") +
           json_quote(value_kind_tag(cell.value)) + QByteArrayLiteral(", \"column\": ") +
           QByteArray::number(cell.column) + '}';
}

// The cell of one object, or nullopt when a member is missing or of the wrong kind.
std::optional<ClipboardCell> read_cell(const QJsonObject& object)
{
    const QJsonValue value = object.value(QLatin1String("value"));
    const QJsonValue type = object.value(QLatin1String("type"));
    const QJsonValue column = object.value(QLatin1String("column"));
    if (!type.isString() || !column.isDouble())
        return std::nullopt;
    // Qt hands integral JSON numbers back as 64-bit integers, anything else as a double
    const QVariant column_number = column.toVariant();
    if (column_number.type() != QVariant::LongLong)
        return std::nullopt;
    const qint64 column_index = column_number.toLongLong();
    if (column_index < std::numeric_limits<int>::min() || column_index > std::numeric_limits<int>::max())
        return std::nullopt;
    ClipboardCell cell;
    cell.type = type.toString();
    cell.column = static_cast<int>(column_index);
    if (value.isString()) {
        cell.text = value.toString();
    } else if (value.isDouble() && value.toVariant().type() == QVariant::LongLong) {
        cell.text = QString::number(value.toVariant().toLongLong());
    } else if (!value.isNull()) {
        // missing (undefined), a fraction, a boolean, an array or an object
        return std::nullopt;
    }
    return cell;
}

} // namespace

QString value_kind_tag(const QVariant& value)
{
    if (!value.isValid())
        return QStringLiteral("NoneType");
    if (is_integer_value(value))
        return QStringLiteral("int");
    return QStringLiteral("str");
}

QByteArray encode_clipboard(const QList<QList<CopiedCell>>& rows)
{
    QByteArray out = "[";
    for (int r = 0; r < rows.size(); ++r) {
        if (r > 0)
            out.append(", ");
        out.append('[');
        const QList<CopiedCell>& cells = rows.at(r);
        for (int c = 0; c < cells.size(); ++c) {
            if (c > 0)
                out.append(", ");
            out.append(cell_object(cells.at(c)));
        }
        out.append(']');
    }
    out.append(']');
    return out;
}

std::optional<ClipboardRows> decode_clipboard(const QByteArray& data)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    ClipboardRows rows;
    for (const QJsonValue row_value : document.array()) {
        if (!row_value.isArray())
            return std::nullopt;
        QList<ClipboardCell> cells;
        for (const QJsonValue cell_value : row_value.toArray()) {
            if (!cell_value.isObject())
                return std::nullopt;
            if (const std::optional<ClipboardCell> cell = read_cell(cell_value.toObject()))
                cells.append(*cell);
        }
        rows.append(cells);
    }
    return rows;
}

} // namespace velmora
