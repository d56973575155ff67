// Lookups on the one column definition.
#include "columns.h"

#include <algorithm>

namespace velmora {

namespace {

// Linear search over a group; the template takes any group's length, since columns_where sizes
// each array to exactly the number of matching columns.
template <size_t N> bool contains(const std::array<int, N>& group, int column)
{
    return std::find(group.begin(), group.end(), column) != group.end();
}

} // namespace

QStringList column_headers()
{
    QStringList headers;
    for (const ColumnInfo& column : COLUMNS)
        headers.append(QString::fromLatin1(column.header));
    return headers;
}

const QString& file_key(int column)
{
    // made once: the load and the save look a key up for every cell
    static const std::array<QString, COLUMN_COUNT> keys = [] {
        std::array<QString, COLUMN_COUNT> made;
        // Each key is stored at the entry's own index rather than at its position in COLUMNS, so
        // the lookup below is by column number.
        for (const ColumnInfo& info : COLUMNS)
            made[static_cast<size_t>(info.index)] = QString::fromLatin1(info.key);
        return made;
    }();
    // at() checks the bound, so a column outside 0..14 throws std::out_of_range instead of reading
    // past the array.
    return keys.at(static_cast<size_t>(column));
}

BatchRule batch_rule(int column)
{
    // Unlike file_key, an index outside the table is answered here rather than thrown, so any
    // column number may be passed.
    if (column < 0 || column >= COLUMN_COUNT)
        return BatchRule::refused;
    return COLUMNS[static_cast<size_t>(column)].batch_rule;
}

bool is_type_column(int column)
{
    return contains(TYPE_COLUMNS, column);
}

bool is_selector_column(int column)
{
    return contains(SELECTOR_COLUMNS, column);
}

int selector_column_for(int type_column)
{
    if (type_column == columns::OUT_TYPE)
        return columns::OUT_SELECTOR;
    if (type_column == columns::SWITCH_TYPE)
        return columns::SWITCH_SELECTOR;
    return -1;
}

int type_column_for(int selector_column)
{
    // Only the two selector columns make this the inverse of selector_column_for; every other
    // input falls to SWITCH_TYPE.
    return selector_column == columns::OUT_SELECTOR ? columns::OUT_TYPE : columns::SWITCH_TYPE;
}

} // namespace velmora
