// The fifteen columns of the articulation table, named once: each column's index, header, the modes that show
// it, how Batch Increase counts it and where an articulation set keeps its value.
#ifndef VELMORA_TABLE_COLUMNS_H
#define VELMORA_TABLE_COLUMNS_H

#include <QString>
#include <QStringList>

#include <array>

namespace velmora {

inline constexpr int COLUMN_COUNT = 15;

// The columns by name, after their headers; cells are addressed by these indices.
namespace columns {
inline constexpr int ART_ID = 0;
inline constexpr int ART_NAME = 1;
inline constexpr int ART_CH = 2;
inline constexpr int OUT_TYPE = 3;
inline constexpr int OUT_SELECTOR = 4;
inline constexpr int OUT_VALUE = 5;
inline constexpr int OUT_MIDI_CH = 6;
inline constexpr int SWITCH_TYPE = 7;
inline constexpr int SWITCH_SELECTOR = 8;
inline constexpr int SWITCH_MODE = 9;
inline constexpr int SWITCH_VALUE_START = 10;
inline constexpr int SWITCH_VALUE_END = 11;
inline constexpr int ART_SYMBOL = 12;
inline constexpr int ID = 13;
inline constexpr int SWITCH_ID = 14;
} // namespace columns

// When a column is shown: in every mode, only in advanced mode, only in debug mode.
enum class ColumnGroup { always, advanced, debug };

// How Batch Increase treats a column: an integer count without bounds, cycling through the channels 1..16,
// held within the values 0..127, a step through the 128 notes, or not at all.
enum class BatchRule { unbounded, channel, value, note, refused };

// The dictionary of a set that holds a column's value: the articulation, its output (the first element of
// its "Output" array) or the switch paired with it.
enum class FileEntry { articulation, output, switch_entry };

// How a value goes between the file and the cell: a text, a whole number, a channel (stored 0-15, shown
// 1-16), a status that decides its row's selector, or a selector ("MB1", a note name or a number by status).
enum class CellForm { text, integer, channel, status, selector };

struct ColumnInfo {
    int index;
    const char* header;
    ColumnGroup group;
    BatchRule batch_rule;
    FileEntry entry;
    const char* key; // the key in the entry's dictionary
    CellForm form;
};

// The one definition of the columns, in column order.
inline constexpr std::array<ColumnInfo, COLUMN_COUNT> COLUMNS = {{
    {columns::ART_ID, "Art ID", ColumnGroup::always, BatchRule::unbounded, FileEntry::articulation, "ArticulationID",
     CellForm::integer},
    {columns::ART_NAME, "Art Name", ColumnGroup::always, BatchRule::refused, FileEntry::articulation, "Name",
     CellForm::text},
    {columns::ART_CH, "Art CH", ColumnGroup::advanced, BatchRule::channel, FileEntry::articulation, "MidiChannel",
     CellForm::channel},
    {columns::OUT_TYPE, "Out Type", ColumnGroup::always, BatchRule::refused, FileEntry::output, "Status",
     CellForm::status},
    {columns::OUT_SELECTOR, "Out Selector", ColumnGroup::always, BatchRule::note, FileEntry::output, "MB1",
     CellForm::selector},
    {columns::OUT_VALUE, "Out Value", ColumnGroup::always, BatchRule::value, FileEntry::output, "ValueLow",
     CellForm::integer},
    {columns::OUT_MIDI_CH, "Out Midi CH", ColumnGroup::always, BatchRule::channel, FileEntry::output, "MidiChannel",
     CellForm::channel},
    {columns::SWITCH_TYPE, "Switch Type", ColumnGroup::always, BatchRule::refused, FileEntry::switch_entry, "Status",
     CellForm::status},
    {columns::SWITCH_SELECTOR, "Switch Selector", ColumnGroup::always, BatchRule::note, FileEntry::switch_entry, "MB1",
     CellForm::selector},
    {columns::SWITCH_MODE, "Switch Mode", ColumnGroup::advanced, BatchRule::refused, FileEntry::switch_entry, "Mode",
     CellForm::text},
    {columns::SWITCH_VALUE_START, "Switch ValueStart", ColumnGroup::advanced, BatchRule::value, FileEntry::switch_entry,
     "ValueLow", CellForm::integer},
    {columns::SWITCH_VALUE_END, "Switch ValueEnd", ColumnGroup::advanced, BatchRule::value, FileEntry::switch_entry,
     "ValueHigh", CellForm::integer},
    {columns::ART_SYMBOL, "Art Symbol", ColumnGroup::advanced, BatchRule::refused, FileEntry::articulation, "Symbol",
     CellForm::text},
    {columns::ID, "ID", ColumnGroup::debug, BatchRule::unbounded, FileEntry::articulation, "ID", CellForm::integer},
    {columns::SWITCH_ID, "Switch ID", ColumnGroup::debug, BatchRule::unbounded, FileEntry::switch_entry, "ID",
     CellForm::integer},
}};

// The indices of the columns whose `Field` equals `Value`, in column order.
template <auto Field, auto Value> constexpr auto columns_where()
{
    constexpr int count = [] {
        int n = 0;
        for (const ColumnInfo& column : COLUMNS)
            n += column.*Field == Value ? 1 : 0;
        return n;
    }();
    std::array<int, count> found{};
    int next = 0;
    for (const ColumnInfo& column : COLUMNS) {
        if (column.*Field == Value)
            found[static_cast<size_t>(next++)] = column.index;
    }
    return found;
}

// The named groups of columns.
inline constexpr auto TYPE_COLUMNS = columns_where<&ColumnInfo::form, CellForm::status>();        // 3, 7
inline constexpr auto SELECTOR_COLUMNS = columns_where<&ColumnInfo::form, CellForm::selector>();  // 4, 8
inline constexpr auto CHANNEL_COLUMNS = columns_where<&ColumnInfo::form, CellForm::channel>();    // 2, 6
inline constexpr auto VALUE_COLUMNS = columns_where<&ColumnInfo::batch_rule, BatchRule::value>(); // 5, 10, 11
inline constexpr auto ADVANCED_COLUMNS = columns_where<&ColumnInfo::group, ColumnGroup::advanced>();
inline constexpr auto DEBUG_COLUMNS = columns_where<&ColumnInfo::group, ColumnGroup::debug>();
// The columns each dictionary of a set fills, in column order.
inline constexpr auto OUTPUT_COLUMNS = columns_where<&ColumnInfo::entry, FileEntry::output>();
inline constexpr auto SWITCH_COLUMNS = columns_where<&ColumnInfo::entry, FileEntry::switch_entry>();

// The headers of the fifteen columns, in column order.
QStringList column_headers();
inline const QStringList COLUMN_HEADERS = column_headers();

// The key of a column's value in its dictionary ("ArticulationID", "MB1", ...); `column` must be 0..14.
const QString& file_key(int column);

// How Batch Increase treats `column`; any index outside 0..14 is refused.
BatchRule batch_rule(int column);

// True for the type columns (3, 7) and for the selector columns (4, 8).
bool is_type_column(int column);
bool is_selector_column(int column);

// The selector column that a type column governs (3 -> 4, 7 -> 8), or -1 for any other column.
int selector_column_for(int type_column);

// The type column that governs a selector column (4 -> 3, anything else -> 7).
int type_column_for(int selector_column);

} // namespace velmora

#endif
