// The articulation set document and the table's row values.
#include "articulation_document.h"

#include "plist/json_text.h"
#include "plist/plist_xml_writer.h"
#include "table/int_text.h"
#include "table/midi_vocabulary.h"

#include <QStringList>

#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// Appends `text` quoted: in single quotes, or in double quotes when it holds a single quote and no double one.
void append_quoted(QString& out, const QString& text)
{
    const QChar quote =
        text.contains(QLatin1Char('\'')) && !text.contains(QLatin1Char('"')) ? QLatin1Char('"') : QLatin1Char('\'');
    out += quote;
    // runs of characters that need no escape are appended whole
    const QChar* chars = text.constData();
    const int count = text.size();
    int run = 0;
    for (int i = 0; i < count; ++i) {
        const QChar ch = chars[i];
        if (ch != quote && ch != QLatin1Char('\\') && ch.unicode() >= 0x20 && ch.unicode() != 0x7f)
            continue;
        out.append(chars + run, i - run);
        run = i + 1;
        if (ch == quote || ch == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
            out += ch;
        } else if (ch == QLatin1Char('\n')) {
            out += QLatin1String("\\n");
        } else if (ch == QLatin1Char('\r')) {
            out += QLatin1String("\\r");
        } else if (ch == QLatin1Char('\t')) {
            out += QLatin1String("\\t");
        } else {
            // the other control characters and DEL
            out += QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'));
        }
    }
    out.append(chars + run, count - run);
    out += quote;
}

// Appends the readable form of `value`; one growing text instead of a text per part, as a load writes
// three of these per row.
void append_record(QString& out, const PlistValue& value)
{
    switch (value.kind()) {
    case PlistValue::Kind::dict:
        out += QLatin1Char('{');
        for (int i = 0; i < value.size(); ++i) {
            if (i > 0)
                out += QLatin1String(", ");
            append_quoted(out, value.key_at(i));
            out += QLatin1String(": ");
            append_record(out, value.at(i));
        }
        out += QLatin1Char('}');
        break;
    case PlistValue::Kind::array:
        out += QLatin1Char('[');
        for (int i = 0; i < value.size(); ++i) {
            if (i > 0)
                out += QLatin1String(", ");
            append_record(out, value.at(i));
        }
        out += QLatin1Char(']');
        break;
    case PlistValue::Kind::string:
        append_quoted(out, value.text());
        break;
    case PlistValue::Kind::date:
        out += value.date_time().toString(Qt::ISODate);
        break;
    case PlistValue::Kind::data:
        out += QLatin1String("b'") + QString::fromLatin1(value.data().toHex()) + QLatin1Char('\'');
        break;
    case PlistValue::Kind::uid:
        out += QStringLiteral("UID(%1)").arg(value.uid());
        break;
    default:
        out += cell_text(value);
        break;
    }
}

// The key under which pairing compares an "ID" that is neither a text nor a 64-bit integer (those have hashes
// of their own; a wider integer is keyed by its digits): kinds never equal each other.
QString id_key(const PlistValue* id)
{
    return kind_name(id->kind()) + QLatin1Char(':') + record_text(*id);
}

// The digits of a stored channel plus 1, for an integer of any size.
QString shown_channel_digits(const PlistValue& stored)
{
    QString digits = stored.integer_text();
    const bool negative = digits.startsWith(QLatin1Char('-'));
    // adding 1 to a negative number takes 1 from its magnitude, and -1 gives 0
    const QChar carry_from = negative ? QLatin1Char('0') : QLatin1Char('9');
    const QChar carry_to = negative ? QLatin1Char('9') : QLatin1Char('0');
    int i = digits.size() - 1;
    for (; i >= (negative ? 1 : 0) && digits[i] == carry_from; --i)
        digits[i] = carry_to;
    if (i < (negative ? 1 : 0))
        digits.insert(0, QLatin1Char('1'));
    else
        digits[i] = QChar(digits[i].unicode() + (negative ? -1 : 1));
    // drop a leading zero left by the borrow ("-10" + 1 is "-9", "-1" + 1 is "0")
    if (negative && digits.size() > 2 && digits[1] == QLatin1Char('0'))
        digits.remove(1, 1);
    if (digits == QLatin1String("-0"))
        return QStringLiteral("0");
    return digits;
}

// The integer of plain decimal `digits` (as read_int_digits gives them, any width), or nullopt and `reason`
// (when still empty) when it lies outside what the file holds, -2^63 to 2^64-1.
std::optional<PlistValue> file_integer(const QString& digits, QString* reason)
{
    const bool negative = digits.startsWith(QLatin1Char('-'));
    // the digits read in place, stopping at the first step past 2^64-1
    bool fits = digits.size() > (negative ? 1 : 0);
    quint64 magnitude = 0;
    for (int i = negative ? 1 : 0; fits && i < digits.size(); ++i) {
        const auto digit = static_cast<quint64>(digits.at(i).unicode() - '0');
        fits = digit <= 9 && magnitude <= (std::numeric_limits<quint64>::max() - digit) / 10;
        magnitude = magnitude * 10 + digit;
    }
    if (!fits || (negative && magnitude > (quint64(1) << 63))) {
        if (reason && reason->isEmpty())
            *reason = integer_range_reason(digits);
        return std::nullopt;
    }
    return PlistValue::make_integer(negative, magnitude);
}

// Plain decimal digits of a positive number, less one ("1000" gives "999", "1" gives "0").
QString decremented(const QString& digits)
{
    QString out = digits;
    int i = out.size() - 1;
    while (out.at(i) == QLatin1Char('0')) {
        out[i] = QLatin1Char('9');
        --i;
    }
    out[i] = QChar(out.at(i).unicode() - 1);
    if (out.size() > 1 && out.at(0) == QLatin1Char('0'))
        out.remove(0, 1);
    return out;
}

const PlistValue* array_or_null(const PlistValue& root, const QString& key, bool* wrong_kind)
{
    const PlistValue* value = root.find(key);
    if (value && !value->is_array()) {
        *wrong_kind = true;
        return nullptr;
    }
    return value;
}

// The decimal digits of a positive real without a fraction of any size: its 53-bit mantissa doubled once per
// binary exponent, through limbs of nine decimal digits (least significant first).
QString whole_real_digits(double number)
{
    int exponent = 0;
    const double fraction = std::frexp(number, &exponent);
    // number = mantissa * 2^(exponent - 53), and exponent >= 53 for the numbers given here
    auto mantissa = static_cast<quint64>(std::ldexp(fraction, 53));
    constexpr quint32 LIMB = 1000000000;
    std::vector<quint32> limbs;
    for (; mantissa != 0; mantissa /= LIMB)
        limbs.push_back(static_cast<quint32>(mantissa % LIMB));
    for (int i = 53; i < exponent; ++i) {
        quint32 carry = 0;
        for (quint32& limb : limbs) {
            const quint64 next = static_cast<quint64>(limb) * 2 + carry;
            limb = static_cast<quint32>(next % LIMB);
            carry = static_cast<quint32>(next / LIMB);
        }
        if (carry != 0)
            limbs.push_back(carry);
    }
    QString digits = QString::number(limbs.back());
    for (auto limb = limbs.rbegin() + 1; limb != limbs.rend(); ++limb)
        digits += QString::number(*limb).rightJustified(9, QLatin1Char('0'));
    return digits;
}

} // namespace

QString cell_text(const PlistValue& value)
{
    switch (value.kind()) {
    case PlistValue::Kind::string:
        return value.text();
    case PlistValue::Kind::integer:
        return value.integer_text();
    case PlistValue::Kind::boolean:
        return value.boolean() ? QStringLiteral("True") : QStringLiteral("False");
    case PlistValue::Kind::real:
        return QString::fromLatin1(shortest_real_text(value.real()));
    default:
        return record_text(value);
    }
}

QString record_text(const PlistValue& value)
{
    QString out;
    out.reserve(128);
    append_record(out, value);
    return out;
}

std::optional<QString> channel_text(const PlistValue& stored)
{
    switch (stored.kind()) {
    case PlistValue::Kind::integer:
        return shown_channel_digits(stored);
    case PlistValue::Kind::boolean:
        return QString::number(stored.boolean() ? 2 : 1);
    case PlistValue::Kind::real:
        return QString::fromLatin1(shortest_real_text(stored.real() + 1.0));
    default:
        return std::nullopt;
    }
}

QString loaded_cell_text(int column, const PlistValue& dict)
{
    const PlistValue* value = dict.find(file_key(column));
    if (!value)
        return QString();
    if (COLUMNS[static_cast<size_t>(column)].form == CellForm::channel)
        return channel_text(*value).value_or(QString());
    return cell_text(*value);
}

const PlistValue* output_of(const PlistValue& articulation)
{
    // an "Output" array gives its first element; an empty one counts as no output at all
    const PlistValue* output = articulation.find(QStringLiteral("Output"));
    if (output && output->is_array())
        output = output->size() > 0 ? &output->at(0) : nullptr;
    return output;
}

std::optional<QString> check_document(const PlistValue& root)
{
    if (!root.is_dict())
        return QStringLiteral("The root of the file is a %1, not a dictionary").arg(kind_name(root.kind()));
    bool wrong_kind = false;
    const PlistValue* articulations = array_or_null(root, QStringLiteral("Articulations"), &wrong_kind);
    if (wrong_kind)
        return QStringLiteral("\"Articulations\" is not an array");
    const PlistValue* switches = array_or_null(root, QStringLiteral("Switches"), &wrong_kind);
    if (wrong_kind)
        return QStringLiteral("\"Switches\" is not an array");
    if (!articulations)
        return std::nullopt;
    const PlistValue no_switches = PlistValue::make_array();
    const PlistValue& switch_list = switches ? *switches : no_switches;
    int first_non_dict = switch_list.size();
    for (int i = 0; i < switch_list.size(); ++i) {
        if (!switch_list.at(i).is_dict()) {
            first_non_dict = i;
            break;
        }
    }
    const SwitchIndex index(switch_list);
    for (int row = 0; row < articulations->size(); ++row) {
        const PlistValue& articulation = articulations->at(row);
        if (!articulation.is_dict())
            return QStringLiteral("Articulation %1 is a %2, not a dictionary")
                .arg(row)
                .arg(kind_name(articulation.kind()));
        const PlistValue* channel = articulation.find(QStringLiteral("MidiChannel"));
        if (channel && !channel_text(*channel))
            return QStringLiteral("The MIDI channel of articulation %1 is not a number").arg(row);
        const PlistValue* output = output_of(articulation);
        const PlistValue* output_channel =
            output && output->is_dict() ? output->find(QStringLiteral("MidiChannel")) : nullptr;
        if (output_channel && !channel_text(*output_channel))
            return QStringLiteral("The output MIDI channel of articulation %1 is not a number").arg(row);
        const int match = index.find(articulation);
        if (first_non_dict < (match < 0 ? switch_list.size() : match))
            return QStringLiteral("Switch %1 is a %2, not a dictionary")
                .arg(first_non_dict)
                .arg(kind_name(switch_list.at(first_non_dict).kind()));
    }
    return std::nullopt;
}

std::optional<PlistValue> id_value(const PlistValue& id)
{
    if (id.kind() == PlistValue::Kind::boolean)
        return PlistValue::make_integer(id.boolean() ? 1 : 0);
    if (id.kind() != PlistValue::Kind::real)
        return id;
    const double number = id.real();
    if (std::isnan(number))
        return std::nullopt;
    // a real with no fraction is that integer, -0.0 the integer 0
    if (!std::isfinite(number) || std::trunc(number) != number)
        return id;
    constexpr double TWO_63 = 9223372036854775808.0;
    if (std::fabs(number) < TWO_63)
        return PlistValue::make_integer(static_cast<qint64>(number));
    if (number > 0 && number < 2 * TWO_63)
        return PlistValue::make_integer(false, static_cast<quint64>(number));
    const QString digits = whole_real_digits(std::fabs(number));
    return PlistValue::make_integer(number < 0 ? QLatin1Char('-') + digits : digits);
}

SwitchIndex::SwitchIndex(const PlistValue& switches)
{
    const auto keep_first = [](auto& hash, const auto& key, int position) {
        if (!hash.contains(key))
            hash.insert(key, position);
    };
    for (int i = 0; i < switches.size(); ++i) {
        const PlistValue& candidate = switches.at(i);
        if (!candidate.is_dict())
            continue;
        const PlistValue* found = candidate.find(QStringLiteral("ID"));
        if (!found) {
            if (first_without_id < 0)
                first_without_id = i;
            continue;
        }
        const std::optional<PlistValue> value = id_value(*found);
        const PlistValue* id = value ? &*value : nullptr;
        if (!id) {
            continue;
        } else if (id->is_string()) {
            keep_first(first_by_text, id->text(), i);
        } else if (id->integer_fits()) {
            keep_first(id->integer_negative() ? first_by_negative : first_by_positive, id->integer_magnitude(), i);
        } else {
            keep_first(first_by_other, id_key(id), i);
        }
    }
}

int SwitchIndex::find(const PlistValue& articulation) const
{
    const PlistValue* found = articulation.find(QStringLiteral("ID"));
    if (!found)
        return first_without_id;
    // texts and integers, nearly every "ID", are looked up as they are
    std::optional<PlistValue> value;
    const PlistValue* id = found;
    if (!found->is_string() && !found->is_integer()) {
        value = id_value(*found);
        if (!value)
            return -1;
        id = &*value;
    }
    if (id->is_string())
        return first_by_text.value(id->text(), -1);
    if (id->integer_fits())
        return (id->integer_negative() ? first_by_negative : first_by_positive).value(id->integer_magnitude(), -1);
    return first_by_other.value(id_key(id), -1);
}

namespace {

// The number of a text of at most 19 plain digits (leading zeros allowed), which always fits 64 bits; nullopt
// for any other text, which the full reading handles. Most cells of a set are such numbers.
std::optional<quint64> plain_digits(const QString& text)
{
    if (text.isEmpty() || text.size() > 19)
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : text) {
        const ushort code = c.unicode();
        if (code < '0' || code > '9')
            return std::nullopt;
        value = value * 10 + (code - '0');
    }
    return value;
}

} // namespace

std::optional<PlistValue> safe_str(const std::optional<QString>& cell)
{
    if (!cell || cell->isEmpty())
        return std::nullopt;
    return PlistValue::make_string(*cell);
}

std::optional<PlistValue> safe_int(const std::optional<QString>& cell, QString* reason, const QStringList* names)
{
    if (!cell || cell->isEmpty())
        return std::nullopt;
    if (names) {
        const int position = names == &MIDI_NOTES ? note_index(*cell) : static_cast<int>(names->indexOf(*cell));
        if (position < 0)
            return std::nullopt;
        return PlistValue::make_integer(position);
    }
    if (const std::optional<quint64> plain = plain_digits(*cell))
        return PlistValue::make_integer(false, *plain);
    const std::optional<QString> digits = read_int_digits(*cell);
    if (!digits)
        return std::nullopt;
    return file_integer(*digits, reason);
}

} // namespace velmora

namespace velmora {

namespace {

// Channels are shown 1-16 and stored 0-15: the larger of 0 and the shown number minus 1, taken of the number
// as shown, whatever its width; only the stored number must fit the file (a shown 2^64 stores 2^64-1, and
// any number below 1 stores 0).
std::optional<PlistValue> stored_channel(const std::optional<QString>& cell, QString* reason)
{
    if (!cell || cell->isEmpty())
        return std::nullopt;
    if (const std::optional<quint64> plain = plain_digits(*cell))
        return PlistValue::make_integer(false, *plain == 0 ? 0 : *plain - 1);
    const std::optional<QString> shown = read_int_digits(*cell);
    if (!shown)
        return std::nullopt;
    if (shown->startsWith(QLatin1Char('-')) || *shown == QLatin1String("0"))
        return PlistValue::make_integer(0);
    // the reason quotes the number as the cell shows it, not the stored one
    QString stored_reason;
    std::optional<PlistValue> stored = file_integer(decremented(*shown), &stored_reason);
    if (!stored && reason && reason->isEmpty())
        *reason = integer_range_reason(*shown);
    return stored;
}

// "MB1" by the row's status: a note position under a note status, an integer under "Controller", else none.
std::optional<PlistValue> first_data_byte(const RowTexts& row, int selector_column, QString* reason)
{
    const QString status = row[static_cast<size_t>(type_column_for(selector_column))].value_or(QString());
    const std::optional<QString>& selector = row[static_cast<size_t>(selector_column)];
    if (is_note_status(status))
        return safe_int(selector, reason, &MIDI_NOTES);
    if (is_controller_status(status))
        return safe_int(selector, reason);
    return std::nullopt;
}

// The value a save writes for the row's cell of `column`, in the form the column defines; nullopt leaves the
// key out. The first integer that does not fit the file sets `reason`.
std::optional<PlistValue> saved_value(const RowTexts& row, int column, QString* reason)
{
    const std::optional<QString>& cell = row[static_cast<size_t>(column)];
    switch (COLUMNS[static_cast<size_t>(column)].form) {
    case CellForm::text:
    case CellForm::status:
        return safe_str(cell);
    case CellForm::integer:
        return safe_int(cell, reason);
    case CellForm::channel:
        return stored_channel(cell, reason);
    case CellForm::selector:
        return first_data_byte(row, column, reason);
    }
    return std::nullopt;
}

} // namespace

namespace {

// Gathers a dictionary's entries in order and makes the dictionary at its exact size (a large save builds
// tens of thousands of them). A value that is missing or the empty text leaves its key out; the integer 0 is kept.
class DictBuilder {
public:
    void add_if_not_empty(const QString& key, std::optional<PlistValue> value)
    {
        if (!value || (value->is_string() && value->text().isEmpty()))
            return;
        entries[static_cast<size_t>(count)] = {key, std::move(*value)};
        ++count;
    }
    PlistValue take()
    {
        PlistValue dict = PlistValue::make_dict();
        dict.reserve(count);
        for (int i = 0; i < count; ++i)
            dict.append_entry(entries[static_cast<size_t>(i)].first, std::move(entries[static_cast<size_t>(i)].second));
        count = 0;
        return dict;
    }

private:
    std::array<std::pair<QString, PlistValue>, 6> entries;
    int count = 0;
};

} // namespace

std::optional<PlistValue> document_from_rows(const std::vector<RowTexts>& rows, QString* reason)
{
    QString fault;
    PlistValue articulations = PlistValue::make_array();
    PlistValue switches = PlistValue::make_array();
    articulations.reserve(static_cast<int>(rows.size()));
    switches.reserve(static_cast<int>(rows.size()));
    for (const RowTexts& row : rows) {
        // the articulation's keys in the order the file has them; its output goes before its symbol
        DictBuilder articulation;
        for (const int column : {columns::ART_ID, columns::ART_NAME, columns::ART_CH, columns::ID})
            articulation.add_if_not_empty(file_key(column), saved_value(row, column, &fault));
        DictBuilder output;
        for (const int column : OUTPUT_COLUMNS)
            output.add_if_not_empty(file_key(column), saved_value(row, column, &fault));
        PlistValue output_dict = output.take();
        if (output_dict.size() > 0) {
            PlistValue output_list = PlistValue::make_array();
            output_list.append(std::move(output_dict));
            articulation.add_if_not_empty(QStringLiteral("Output"), std::move(output_list));
        }
        articulation.add_if_not_empty(file_key(columns::ART_SYMBOL), saved_value(row, columns::ART_SYMBOL, &fault));
        PlistValue articulation_dict = articulation.take();
        if (articulation_dict.size() > 0)
            articulations.append(std::move(articulation_dict));
        DictBuilder switch_dict;
        for (const int column : SWITCH_COLUMNS)
            switch_dict.add_if_not_empty(file_key(column), saved_value(row, column, &fault));
        PlistValue switch_value = switch_dict.take();
        if (switch_value.size() > 0)
            switches.append(std::move(switch_value));
        if (!fault.isEmpty()) {
            if (reason)
                *reason = fault;
            return std::nullopt;
        }
    }
    PlistValue root = PlistValue::make_dict();
    root.insert(QStringLiteral("SwitchingEnabled"), PlistValue::make_integer(1));
    root.insert(QStringLiteral("Articulations"), std::move(articulations));
    root.insert(QStringLiteral("Switches"), std::move(switches));
    return root;
}

} // namespace velmora
