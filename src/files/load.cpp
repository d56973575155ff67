// Loading an articulation set: reads the file, writes the console trace and fills the table row by row,
// type cells before selector cells, so the selector coupling turns stored note numbers into names.
#include "load.h"

#include "base/console.h"
#include "base/dialogs.h"
#include "files/articulation_document.h"
#include "files/articulation_set.h"
#include "plist/json_text.h"

#include <QFile>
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
    void set_item(int row, int column, const QString& text);
    void set_item(int row, int column, const PlistValue& dict, const QString& key);
    void set_channel(int row, int column, const PlistValue& dict);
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
    set_item(row, 0, articulation, QStringLiteral("ArticulationID"));
    set_item(row, 1, articulation, QStringLiteral("Name"));
    set_channel(row, 2, articulation);
    // an "Output" array gives its first element; an empty one counts as no output at all
    const PlistValue* output = articulation.find(QStringLiteral("Output"));
    if (output && output->is_array())
        output = output->size() > 0 ? &output->at(0) : nullptr;
    if (!output)
        output = &empty_dict();
    if (output->is_dict())
        set_output_data(row, *output);
    else
        console_line(QStringLiteral("Warning: Expected dictionary for output, got ") + kind_name(output->kind()));
    set_item(row, 12, articulation, QStringLiteral("Symbol"));
    set_item(row, 13, articulation, QStringLiteral("ID"));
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
    set_item(row, 3, output, QStringLiteral("Status"));
    set_selector(row, 4, output);
    set_item(row, 5, output, QStringLiteral("ValueLow"));
    set_channel(row, 6, output);
}

void TableFiller::set_switch_data(int row, const PlistValue& switch_dict)
{
    console_line(QLatin1String("Setting switch data for row ") + QString::number(row) + QLatin1String(": ") +
                 record_text(switch_dict));
    set_item(row, 7, switch_dict, QStringLiteral("Status"));
    set_selector(row, 8, switch_dict);
    set_item(row, 9, switch_dict, QStringLiteral("Mode"));
    set_item(row, 10, switch_dict, QStringLiteral("ValueLow"));
    set_item(row, 11, switch_dict, QStringLiteral("ValueHigh"));
    set_item(row, 14, switch_dict, QStringLiteral("ID"));
}

void TableFiller::set_item(int row, int column, const QString& text)
{
    table.setItem(row, column, new QTableWidgetItem(text));
    console_cell_line(QLatin1String("Set item for row "), row, column, text);
}

void TableFiller::set_item(int row, int column, const PlistValue& dict, const QString& key)
{
    const PlistValue* value = dict.find(key);
    set_item(row, column, value ? cell_text(*value) : QString());
}

void TableFiller::set_channel(int row, int column, const PlistValue& dict)
{
    // channels are stored 0-15 and shown 1-16; check_document has refused channels that are no number
    const PlistValue* stored = dict.find(QStringLiteral("MidiChannel"));
    set_item(row, column, stored ? channel_text(*stored).value_or(QString()) : QString());
}

void TableFiller::set_selector(int row, int column, const PlistValue& dict)
{
    // placed directly, after the row's type cell, so the coupling shows the stored value by the type
    auto* item = new QTableWidgetItem();
    item->setData(Qt::EditRole, selector_value(dict.find(QStringLiteral("MB1"))));
    table.setItem(row, column, item);
}

void fail(QWidget* parent, const QString& text)
{
    dialogs::critical(parent, QStringLiteral("Error"), text);
}

// Reads the file into a document, or shows the box of its fault and gives nullopt.
std::optional<PlistValue> read_document(const QString& path, QWidget* parent)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(parent, QStringLiteral("Unexpected error: ") + file.errorString());
        return std::nullopt;
    }
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        fail(parent, QStringLiteral("Unexpected error: ") + file.errorString());
        return std::nullopt;
    }
    ArticulationSetRead read = read_set_document(content);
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
