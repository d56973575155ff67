// Loading an articulation set: reads the file, writes the console trace and fills the table row by row,
// type cells before selector cells, so the selector coupling turns stored note numbers into names.
#include "load.h"

#include "base/console.h"
#include "base/dialogs.h"
#include "base/file_access.h"
#include "files/articulation_document.h"
#include "files/articulation_set.h"
#include "plist/json_text.h"
#include "table/columns.h"
#include "table/table_item.h"

#include <QTableWidget>

#include <limits>

namespace velmora::files {

namespace {

const PlistValue& empty_dict()
{
    static const PlistValue dict = PlistValue::make_dict();
    return dict;
}

// A selector cell holds "MB1" in the kind the file gives it; integers stay integers, except those beyond
// 64 bits, which the cell holds as their digits.
QVariant selector_value(const PlistValue* value)
{
    if (!value)
        return 0;
    if (value->is_integer() && value->integer_fits()) {
        const std::optional<qint64> number = value->to_int64();
        if (!number)
            return QVariant::fromValue<qulonglong>(value->integer_magnitude());
        if (*number >= std::numeric_limits<int>::min() && *number <= std::numeric_limits<int>::max())
            return static_cast<int>(*number);
        return QVariant::fromValue<qlonglong>(*number);
    }
    if (value->is_string())
        return value->text();
    return cell_text(*value);
}

class TableFiller {
public:
    explicit TableFiller(QTableWidget& target) : table(target) {}

    void populate_table(const PlistValue& root);

private:
    void populate_row(int row, const PlistValue& articulation, const PlistValue& switches, const SwitchIndex& index);
    void set_output_data(int row, const PlistValue& output);
    void set_switch_data(int row, const PlistValue& switch_dict);
    void fill_cell(int row, int column, const PlistValue& dict);
    void set_item(int row, int column, const QString& text);
    void set_selector(int row, int column, const PlistValue& dict);

    QTableWidget& table;
};

void TableFiller::populate_table(const PlistValue& root)
{
    table.setRowCount(0);
    const PlistValue no_entries = PlistValue::make_array();
    const PlistValue* found_articulations = root.find(QStringLiteral("Articulations"));
    const PlistValue* found_switches = root.find(QStringLiteral("Switches"));
    const PlistValue& articulations = found_articulations ? *found_articulations : no_entries;
    const PlistValue& switches = found_switches ? *found_switches : no_entries;
    console_line(QStringLiteral("Number of articulations: %1").arg(articulations.size()));
    console_line(QStringLiteral("Number of switches: %1").arg(switches.size()));
    const SwitchIndex index(switches);
    for (int i = 0; i < articulations.size(); ++i) {
        const int row = table.rowCount();
        table.insertRow(row);
        populate_row(row, articulations.at(i), switches, index);
    }
    table.viewport()->update();
}

void TableFiller::populate_row(int row, const PlistValue& articulation, const PlistValue& switches,
                               const SwitchIndex& index)
{
    console_line(QString());
    console_line(QLatin1String("Populating row ") + QString::number(row) + QLatin1Char(':'));
    console_line(QStringLiteral("Articulation: ") + record_text(articulation));
    fill_cell(row, columns::ART_ID, articulation);
    fill_cell(row, columns::ART_NAME, articulation);
    fill_cell(row, columns::ART_CH, articulation);
    const PlistValue* output = output_of(articulation);
    if (!output)
        output = &empty_dict();
    if (output->is_dict())
        set_output_data(row, *output);
    else
        console_line(QStringLiteral("Warning: Expected dictionary for output, got ") + kind_name(output->kind()));
    fill_cell(row, columns::ART_SYMBOL, articulation);
    fill_cell(row, columns::ID, articulation);
    const int match = index.find(articulation);
    if (match >= 0 && switches.at(match).size() > 0) {
        console_line(QStringLiteral("Matching switch found: ") + record_text(switches.at(match)));
        set_switch_data(row, switches.at(match));
    } else {
        console_line(QStringLiteral("No matching switch found"));
        set_switch_data(row, empty_dict());
    }
    console_line(QLatin1String("Row ") + QString::number(row) + QLatin1String(" populated"));
}

void TableFiller::set_output_data(int row, const PlistValue& output)
{
    console_line(QLatin1String("Setting output data for row ") + QString::number(row) + QLatin1String(": ") +
                 record_text(output));
    // in column order, so the type cell is placed before its selector
    for (int column : OUTPUT_COLUMNS)
        fill_cell(row, column, output);
}

void TableFiller::set_switch_data(int row, const PlistValue& switch_dict)
{
    console_line(QLatin1String("Setting switch data for row ") + QString::number(row) + QLatin1String(": ") +
                 record_text(switch_dict));
    for (int column : SWITCH_COLUMNS)
        fill_cell(row, column, switch_dict);
}

void TableFiller::set_item(int row, int column, const QString& text)
{
    table.setItem(row, column, new TableItem(text));
    console_cell_line(QLatin1String("Set item for row "), row, column, text);
}

// Places the column's value from its dictionary, in the form the column defines.
void TableFiller::fill_cell(int row, int column, const PlistValue& dict)
{
    if (COLUMNS[static_cast<size_t>(column)].form == CellForm::selector)
        set_selector(row, column, dict);
    else
        set_item(row, column, loaded_cell_text(column, dict));
}

void TableFiller::set_selector(int row, int column, const PlistValue& dict)
{
    // placed directly, after the row's type cell, so the coupling shows the stored value by the type
    auto* item = new TableItem();
    item->setData(Qt::EditRole, selector_value(dict.find(file_key(column))));
    table.setItem(row, column, item);
}

void fail(QWidget* parent, const QString& text)
{
    dialogs::critical(parent, QStringLiteral("Error"), text);
}

// Reads the file into a document, or shows the box of its fault and gives nullopt.
std::optional<PlistValue> read_document(const QString& path, QWidget* parent)
{
    // read within a cap, so a device that never ends (/dev/zero) is refused; a pipe that nothing writes to
    // reads as empty instead of holding the window
    QString reason;
    const std::optional<QByteArray> content = read_whole_file(path, PipeWait::no_wait, &reason);
    if (!content) {
        fail(parent, QStringLiteral("Unexpected error: ") + reason);
        return std::nullopt;
    }
    ArticulationSetRead read = read_set_document(*content);
    if (!read.ok()) {
        fail(parent, read.message);
        return std::nullopt;
    }
    return std::move(read.document);
}

} // namespace

std::optional<QString> load_from_plist(QTableWidget& table, QWidget* parent)
{
    const QString path =
        dialogs::open_file_name(parent, QStringLiteral("Open File"), QStringLiteral("Plist Files (*.plist)"));
    if (path.isEmpty())
        return std::nullopt;
    const std::optional<PlistValue> document = read_document(path, parent);
    if (!document)
        return std::nullopt;
    console_line(QStringLiteral("Loaded data:"));
    {
        // released before the fill: for a large set the text is as large as the file
        QByteArray json;
        QString reason;
        if (!trace_json(*document, &json, &reason)) {
            fail(parent, QStringLiteral("Unexpected error: ") + reason);
            return std::nullopt;
        }
        // the JSON text is ASCII, so it is written as it is
        console_line(json);
    }
    // every fault the fill would meet is found first, so a failed load leaves the table as it was
    if (const std::optional<QString> fault = check_document(*document)) {
        fail(parent, QStringLiteral("Unexpected error: ") + *fault);
        return std::nullopt;
    }
    TableFiller(table).populate_table(*document);
    return path;
}

} // namespace velmora::files
