// Reading an articulation set from bytes, and the texts its rows show after a load.
#include "articulation_set.h"

#include "plist/json_text.h"
#include "plist/plist_reader.h"
#include "table/columns.h"
#include "table/midi_vocabulary.h"
#include "table/selector_kind.h"

#include <algorithm>

namespace velmora {

namespace {

bool is_blank(const QByteArray& content)
{
    for (const char c : content) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f')
            return false;
    }
    return true;
}

ArticulationSetRead refused(const QString& message, std::optional<PlistValue> document = std::nullopt)
{
    ArticulationSetRead read;
    read.document = std::move(document);
    read.message = message;
    return read;
}

const PlistValue& empty_dict()
{
    static const PlistValue dict = PlistValue::make_dict();
    return dict;
}

// A selector shows its "MB1" (0 when missing) by its row's status: a note index 0-127 as the note's name
// under a note status, any other value as its text under a note status or "Controller", nothing otherwise.
std::optional<QString> selector_of(const PlistValue* value, const std::optional<QString>& status)
{
    switch (selector_kind(status)) {
    case SelectorKind::note:
        if (!value)
            return MIDI_NOTES.at(0);
        if (value->is_integer() && value->integer_fits() && !value->integer_negative() &&
            value->integer_magnitude() < MIDI_NOTE_COUNT)
            return MIDI_NOTES.at(static_cast<int>(value->integer_magnitude()));
        return cell_text(*value);
    case SelectorKind::integer:
        return value ? cell_text(*value) : QStringLiteral("0");
    case SelectorKind::disabled:
        break;
    }
    return QString();
}

// Fills the row's cell of `column` from its dictionary, as the load shows it; a selector reads the row's type
// cell, so the columns of a dictionary are filled in column order.
void fill_shown(RowTexts& row, int column, const PlistValue& dict)
{
    std::optional<QString>& cell = row[static_cast<size_t>(column)];
    if (COLUMNS[static_cast<size_t>(column)].form == CellForm::selector)
        cell = selector_of(dict.find(file_key(column)), row[static_cast<size_t>(type_column_for(column))]);
    else
        cell = loaded_cell_text(column, dict);
}

// An upper bound of the length of a value's record text (see record_text): a number, date or data at most
// 24 characters (data: its hex digits), a text or key its length and quotes and separator, a container its
// brackets. Stops counting once past `limit`.
quint64 record_size(const PlistValue& value, quint64 limit)
{
    constexpr quint64 LEAF = 24;
    switch (value.kind()) {
    case PlistValue::Kind::string:
        return static_cast<quint64>(value.text().size()) + 4;
    case PlistValue::Kind::data:
        return 2 * static_cast<quint64>(value.data().size()) + 5;
    case PlistValue::Kind::dict:
    case PlistValue::Kind::array:
        break;
    default:
        return LEAF;
    }
    quint64 size = 2;
    for (int i = 0; i < value.size() && size <= limit; ++i) {
        if (value.is_dict())
            size += static_cast<quint64>(value.key_at(i).size()) + 6;
        size += record_size(value.at(i), limit - std::min(size, limit)) + 2;
    }
    return size;
}

// Whether the rows that take the same switch stay within SET_MAX_SHARED_SWITCH_TEXT: every row after the
// first that pairs with a switch writes that switch's text again (in the trace and its cells).
bool shared_switches_fit(const PlistValue& root)
{
    const PlistValue* articulations = root.is_dict() ? root.find(QStringLiteral("Articulations")) : nullptr;
    const PlistValue* switches = root.is_dict() ? root.find(QStringLiteral("Switches")) : nullptr;
    if (!articulations || !articulations->is_array() || !switches || !switches->is_array())
        return true;
    const SwitchIndex index(*switches);
    std::vector<quint64> uses(static_cast<size_t>(switches->size()), 0);
    for (int row = 0; row < articulations->size(); ++row) {
        const int match = articulations->at(row).is_dict() ? index.find(articulations->at(row)) : -1;
        if (match >= 0)
            ++uses[static_cast<size_t>(match)];
    }
    quint64 total = 0;
    for (size_t i = 0; i < uses.size(); ++i) {
        if (uses[i] < 2)
            continue;
        const quint64 size = record_size(switches->at(static_cast<int>(i)), SET_MAX_SHARED_SWITCH_TEXT);
        // a size past the limit with two uses is already too much; below it the product cannot overflow
        if (size > SET_MAX_SHARED_SWITCH_TEXT || (uses[i] - 1) > SET_MAX_SHARED_SWITCH_TEXT / size)
            return false;
        total += (uses[i] - 1) * size;
        if (total > SET_MAX_SHARED_SWITCH_TEXT)
            return false;
    }
    return true;
}

} // namespace

ArticulationSetRead read_set_document(const QByteArray& content)
{
    if (is_blank(content))
        return refused(QStringLiteral("Failed to load file: The file is empty"));
    PlistReadResult result = read_plist(content);
    // content taken for XML that is not well-formed gets one more reading, as binary
    if (result.fault == PlistReadResult::Fault::not_well_formed)
        result = read_plist(content, PlistForm::binary);
    if (!result.ok())
        return refused(QStringLiteral("Failed to load file: ") + result.reason);
    // a switch that many rows take is written out for each of them: refused like a file that unfolds too far
    if (!shared_switches_fit(*result.value))
        return refused(QStringLiteral("Failed to load file: Invalid file"));
    ArticulationSetRead read;
    read.document = std::move(result.value);
    return read;
}

ArticulationSetRead read_articulation_set(const QByteArray& content)
{
    ArticulationSetRead read = read_set_document(content);
    if (!read.ok())
        return read;
    if (const std::optional<QString> fault = trace_json_fault(*read.document))
        return refused(QStringLiteral("Unexpected error: ") + *fault, std::move(read.document));
    if (const std::optional<QString> fault = check_document(*read.document))
        return refused(QStringLiteral("Unexpected error: ") + *fault, std::move(read.document));
    return read;
}

std::vector<RowTexts> shown_rows(const PlistValue& root)
{
    const PlistValue* found_switches = root.find(QStringLiteral("Switches"));
    return shown_rows(root, SwitchIndex(found_switches ? *found_switches : PlistValue::make_array()));
}

std::vector<RowTexts> shown_rows(const PlistValue& root, const SwitchIndex& index)
{
    const PlistValue no_entries = PlistValue::make_array();
    const PlistValue* found_articulations = root.find(QStringLiteral("Articulations"));
    const PlistValue* found_switches = root.find(QStringLiteral("Switches"));
    const PlistValue& articulations = found_articulations ? *found_articulations : no_entries;
    const PlistValue& switches = found_switches ? *found_switches : no_entries;
    std::vector<RowTexts> rows(static_cast<size_t>(articulations.size()));
    for (int i = 0; i < articulations.size(); ++i) {
        const PlistValue& articulation = articulations.at(i);
        RowTexts& row = rows[static_cast<size_t>(i)];
        for (const int column : {columns::ART_ID, columns::ART_NAME, columns::ART_CH})
            fill_shown(row, column, articulation);
        const PlistValue* output = output_of(articulation);
        if (!output)
            output = &empty_dict();
        if (output->is_dict()) {
            for (const int column : OUTPUT_COLUMNS)
                fill_shown(row, column, *output);
        }
        for (const int column : {columns::ART_SYMBOL, columns::ID})
            fill_shown(row, column, articulation);
        const int match = index.find(articulation);
        const PlistValue& paired = match >= 0 && switches.at(match).size() > 0 ? switches.at(match) : empty_dict();
        for (const int column : SWITCH_COLUMNS)
            fill_shown(row, column, paired);
    }
    return rows;
}

std::optional<PlistValue> saved_document(const std::vector<RowTexts>& rows, const QString& file_name, QString* reason)
{
    std::optional<PlistValue> document = document_from_rows(rows, reason);
    if (document)
        document->insert(QStringLiteral("Name"), PlistValue::make_string(file_name));
    return document;
}

bool holds_articulations(const PlistValue& root)
{
    const PlistValue* articulations = root.is_dict() ? root.find(QStringLiteral("Articulations")) : nullptr;
    return articulations && articulations->is_array();
}

QString file_name_of(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace velmora
