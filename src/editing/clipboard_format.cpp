// Writes and reads the internal clipboard format. The text is written by hand so that its separators are
// exact; it is read with QJsonDocument, which does not care about member order or spacing, and whose numbers
// beyond 64-bit signed become doubles: the digits of each "value" are therefore also taken from the text itself.
#include "clipboard_format.h"

#include "plist/json_keys.h"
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
    if (value.userType() == QMetaType::ULongLong || value.userType() == QMetaType::UInt)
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

// The raw text of the "value" number of every cell object, row by row ("" where the value is no number),
// read from a text that QJsonDocument took as an array of arrays of objects. Walks the text the same way,
// member by member, the last "value" of an object winning as in QJsonObject; nullopt if the walk goes astray.
class RawValueScanner {
public:
    explicit RawValueScanner(const QByteArray& data) : pos(data.constData()), end(data.constData() + data.size()) {}

    std::optional<QList<QList<QByteArray>>> rows()
    {
        if (end - pos >= 3 && QByteArray::fromRawData(pos, 3) == "\xef\xbb\xbf")
            pos += 3;
        QList<QList<QByteArray>> out;
        if (!take('['))
            return std::nullopt;
        if (take(']'))
            return out;
        do {
            QList<QByteArray> cells;
            if (!take('['))
                return std::nullopt;
            if (!take(']')) {
                do {
                    const std::optional<QByteArray> raw = object_value();
                    if (!raw)
                        return std::nullopt;
                    cells.append(*raw);
                } while (take(','));
                if (!take(']'))
                    return std::nullopt;
            }
            out.append(cells);
        } while (take(','));
        if (!take(']'))
            return std::nullopt;
        return out;
    }

private:
    void skip_space()
    {
        while (pos < end && is_space(*pos))
            ++pos;
    }

    // Skips white space and takes `c` when it comes next.
    bool take(char c)
    {
        skip_space();
        if (pos >= end || *pos != c)
            return false;
        ++pos;
        return true;
    }

    static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // A string with its quotes, escapes left as written.
    std::optional<QByteArray> string_token()
    {
        if (!take('"'))
            return std::nullopt;
        const char* start = pos - 1;
        while (pos < end && *pos != '"') {
            if (*pos == '\\' && end - pos < 2)
                return std::nullopt;
            pos += *pos == '\\' ? 2 : 1;
        }
        if (pos >= end)
            return std::nullopt;
        ++pos;
        return QByteArray(start, static_cast<int>(pos - start));
    }

    // Skips one value of any kind: a string, an array or object by counting brackets outside strings, or a
    // number or literal up to the next separator.
    bool skip_value()
    {
        skip_space();
        if (pos < end && *pos == '"')
            return bool(string_token());
        if (pos < end && (*pos == '[' || *pos == '{')) {
            int depth = 0;
            while (pos < end) {
                const char c = *pos;
                if (c == '"') {
                    if (!string_token())
                        return false;
                    continue;
                }
                ++pos;
                if (c == '[' || c == '{')
                    ++depth;
                else if ((c == ']' || c == '}') && --depth == 0)
                    return true;
            }
            return false;
        }
        const char* start = pos;
        while (pos < end && *pos != ',' && *pos != ']' && *pos != '}' && !is_space(*pos))
            ++pos;
        return pos > start;
    }

    // The raw number of the object's "value" member, "" when it is no number or missing.
    std::optional<QByteArray> object_value()
    {
        QByteArray raw;
        if (!take('{'))
            return std::nullopt;
        if (take('}'))
            return raw;
        do {
            const std::optional<QByteArray> key = string_token();
            if (!key || !take(':'))
                return std::nullopt;
            skip_space();
            const bool is_value = is_value_key(*key);
            const char* start = pos;
            if (!skip_value())
                return std::nullopt;
            if (is_value)
                raw = start < end && (*start == '-' || (*start >= '0' && *start <= '9'))
                          ? QByteArray(start, static_cast<int>(pos - start))
                          : QByteArray();
        } while (take(','));
        if (!take('}'))
            return std::nullopt;
        return raw;
    }

    static bool is_value_key(const QByteArray& quoted)
    {
        if (!quoted.contains('\\'))
            return quoted == "\"value\"";
        // an escaped key ("\u0076alue") is unescaped by the JSON reader itself
        return QJsonDocument::fromJson('[' + quoted + ']').array().at(0).toString() == QLatin1String("value");
    }

    const char* pos;
    const char* end;
};

// The cell of one object, or nullopt when a member is missing or of the wrong kind. `raw_value` is the text
// of its "value" when that is a number.
std::optional<ClipboardCell> read_cell(const QJsonObject& object, const QByteArray& raw_value)
{
    const QJsonValue value = object.value(QLatin1String("value"));
    const QJsonValue type = object.value(QLatin1String("type"));
    const QJsonValue column = object.value(QLatin1String("column"));
    if (!type.isString() || !column.isDouble())
        return std::nullopt;
    // Qt hands integral JSON numbers back as 64-bit integers, anything else as a double
    const QVariant column_number = column.toVariant();
    if (column_number.userType() != QMetaType::LongLong)
        return std::nullopt;
    const qint64 column_index = column_number.toLongLong();
    if (column_index < std::numeric_limits<int>::min() || column_index > std::numeric_limits<int>::max())
        return std::nullopt;
    ClipboardCell cell;
    cell.type = type.toString();
    cell.column = static_cast<int>(column_index);
    // an integer as written, at any width (2^64-1 comes back from QJsonDocument as a double)
    const std::optional<QString> digits =
        value.isDouble() && !raw_value.contains('.') && !raw_value.contains('e') && !raw_value.contains('E')
            ? read_int_digits(QString::fromLatin1(raw_value))
            : std::nullopt;
    if (value.isString()) {
        cell.text = value.toString();
    } else if (digits) {
        cell.text = *digits;
    } else if (value.isDouble() && value.toVariant().userType() == QMetaType::LongLong) {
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
    // a member stated twice takes its last value, as JSON readers do; one whose earlier value is an array or
    // an object (never a cell's) is refused before the parser sees it, as the parser would leak that value
    if (find_repeated_json_key(data, RepeatedKeys::replacing_a_container))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray row_values = document.array();
    for (const QJsonValue row_value : row_values) {
        if (!row_value.isArray())
            return std::nullopt;
        for (const QJsonValue cell_value : row_value.toArray())
            if (!cell_value.isObject())
                return std::nullopt;
    }
    // the raw numbers serve only where the walk found exactly the rows and objects that Qt found
    std::optional<QList<QList<QByteArray>>> raw = RawValueScanner(data).rows();
    if (raw && raw->size() != row_values.size())
        raw.reset();
    ClipboardRows rows;
    for (int r = 0; r < row_values.size(); ++r) {
        const QJsonArray cell_values = row_values.at(r).toArray();
        const QList<QByteArray>* raw_row = raw && raw->at(r).size() == cell_values.size() ? &raw->at(r) : nullptr;
        QList<ClipboardCell> cells;
        for (int c = 0; c < cell_values.size(); ++c) {
            if (const std::optional<ClipboardCell> cell =
                    read_cell(cell_values.at(c).toObject(), raw_row ? raw_row->at(c) : QByteArray()))
                cells.append(*cell);
        }
        rows.append(cells);
    }
    return rows;
}

} // namespace velmora
