// The editor's table as text. Reading a table gives the map of the set the window's Save writes from those
// cells, so a table exported and read back converts to the bytes of that Save.
#include "table_format.h"

#include "artmap_format.h"
#include "files/articulation_set.h"
#include "plist/json_keys.h"
#include "table/int_text.h"
#include "table/midi_vocabulary.h"
#include "set_format.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velmora::formats {

namespace {

// The first line is always COLUMN_HEADERS. An absent cell is written as empty text, so absent and
// empty cells look the same in every text form.
std::vector<QStringList> table_lines(const std::vector<RowTexts>& rows)
{
    std::vector<QStringList> lines;
    lines.reserve(rows.size() + 1);
    lines.push_back(COLUMN_HEADERS);
    for (const RowTexts& row : rows) {
        QStringList cells;
        for (const std::optional<QString>& cell : row)
            cells.append(cell.value_or(QString()));
        lines.push_back(cells);
    }
    return lines;
}

// A cell a spreadsheet would run as a formula: one that begins with =, +, -, @, a tab or a carriage return,
// unless the whole cell is a number ("-5", "+1.5e3").
bool formula_like(const QString& cell)
{
    // "=SUM(A1)", "@x" and a lone "-" are formula-like. "-5" and "+1.5e3" read as doubles and are
    // not, and an empty cell never is.
    if (cell.isEmpty() || !QStringLiteral("=+-@\t\r").contains(cell.at(0)))
        return false;
    bool number = false;
    cell.toDouble(&number);
    return !number;
}

// A field holding the separator, a quote or a line break goes in quotes, its quotes doubled; with `safe`, a
// formula-like cell is written after a ' so a spreadsheet shows it as text.
QByteArray separated_values(const std::vector<QStringList>& lines, QChar separator, const char* line_end, bool safe)
{
    QByteArray text;
    for (const QStringList& cells : lines) {
        for (int i = 0; i < cells.size(); ++i) {
            // The separator is written as one byte; the callers pass ',' and a tab, which each fit
            // in one byte.
            if (i > 0)
                text.append(static_cast<char>(separator.unicode()));
            // The apostrophe is added before the quoting check, so a cell that needs quotes
            // carries the apostrophe inside them.
            const QString& cell = safe && formula_like(cells.at(i)) ? QLatin1Char('\'') + cells.at(i) : cells.at(i);
            // The text a"b is written as "a""b", and a cell holding the separator or a line break
            // is wrapped in quotes in the same way.
            if (cell.contains(separator) || cell.contains(QLatin1Char('"')) || cell.contains(QLatin1Char('\r')) ||
                cell.contains(QLatin1Char('\n'))) {
                QString quoted = cell;
                quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
                text.append('"').append(quoted.toUtf8()).append('"');
            } else {
                text.append(cell.toUtf8());
            }
        }
        // Every record ends with line_end, the last one included: "\r\n" for csv and "\n" for tsv.
        text.append(line_end);
    }
    return text;
}

QByteArray json_array(const QStringList& texts)
{
    QByteArray out("[");
    for (int i = 0; i < texts.size(); ++i)
        out.append(i > 0 ? ", " : "").append(json_quoted(texts.at(i)));
    return out.append(']');
}

QByteArray json_table(const std::vector<QStringList>& lines)
{
    // lines is never empty, because table_lines always puts the headers first; the headers become
    // "columns".
    QByteArray text = "{\n  \"columns\": " + json_array(lines.front()) + ",\n  \"rows\": [";
    for (size_t i = 1; i < lines.size(); ++i)
        text.append(i > 1 ? ",\n    " : "\n    ").append(json_array(lines[i]));
    // With no rows the array closes right after its bracket, giving "rows": [].
    text.append(lines.size() > 1 ? "\n  ]\n}\n" : "]\n}\n");
    return text;
}

// Each of these characters gets a backslash before it. read_markdown_table takes any character
// after a backslash literally, so a literal "<br>" in a cell is written as \<br\> and reads back
// as text rather than as a line break.
const QString MARKDOWN_ESCAPED = QStringLiteral("\\|*_`[]<>~&");

QByteArray markdown_cell(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // CRLF, a lone CR and a lone LF each become one <br>. The reader turns <br> back into LF,
        // so a CR in a cell comes back as LF.
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out.append(QLatin1String("<br>"));
            continue;
        }
        if (MARKDOWN_ESCAPED.contains(c))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out.toUtf8();
}

QByteArray markdown_table(const std::vector<QStringList>& lines)
{
    QByteArray text;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Each row is written as "| a | b |". The header row is followed by one " --- |" per
        // column, which the reader skips.
        text.append('|');
        for (const QString& cell : lines[i])
            text.append(' ').append(markdown_cell(cell)).append(" |");
        text.append('\n');
        if (i == 0) {
            text.append('|');
            for (int column = 0; column < lines[i].size(); ++column)
                text.append(" --- |");
            text.append('\n');
        }
    }
    return text;
}

// Separated values: fields split at the separator outside quotes, records at a line break outside quotes.
std::optional<std::vector<QStringList>> parse_separated(const QString& text, QChar separator, QString* reason)
{
    // A field opens in quoted mode only with a quote at its very start. In that mode a doubled
    // quote is one literal quote and a single quote closes the field.
    std::vector<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    bool was_quoted = false;
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                    field.append(c);
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field.append(c);
            }
            continue;
        }
        // A quote after other text, or after a closing quote, is kept as text: the input "x"y
        // reads as the field xy, and ab"c keeps its quote.
        if (c == QLatin1Char('"') && field.isEmpty() && !was_quoted) {
            quoted = true;
            was_quoted = true;
        } else if (c == separator) {
            record.append(field);
            field.clear();
            was_quoted = false;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CRLF counts as one record break.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            record.append(field);
            field.clear();
            was_quoted = false;
            records.push_back(record);
            record.clear();
            // The header record counts toward the limit, so the headers plus
            // FORMAT_MAX_ARTICULATIONS rows are accepted. The check runs at each line break.
            if (static_cast<int>(records.size()) > FORMAT_MAX_ARTICULATIONS + 1) {
                *reason = QStringLiteral("more than %1 rows").arg(FORMAT_MAX_ARTICULATIONS);
                return std::nullopt;
            }
        } else {
            field.append(c);
        }
    }
    // A quote still open at the end of the text refuses the whole table.
    if (quoted) {
        *reason = QStringLiteral("a quoted field is not closed");
        return std::nullopt;
    }
    // A last record without a trailing line break is kept. After a trailing break both field and
    // record are empty, so no empty record is added.
    if (!field.isEmpty() || !record.isEmpty()) {
        record.append(field);
        records.push_back(record);
    }
    return records;
}

// The map of the set the Save writes from these cells; the first record must be the fifteen headers.
// What a save does to a cell it cannot keep as the table shows it, or an empty text.
QString cell_change(const RowTexts& row, int column, const QString& text)
{
    // The cell is read as a number once; the channel, integer and selector cases all use it.
    const std::optional<qint64> number = read_int(text);
    switch (COLUMNS[static_cast<size_t>(column)].form) {
    case CellForm::status:
        break; // a status the editor does not offer is named by the set's reader
    case CellForm::channel:
        if (!number)
            return QStringLiteral("%1 is not a number, left out").arg(quoted_name(text));
        // A channel cell of 0 or 17 is reported, for example "channel 0 is not 1-16".
        if (*number < 1 || *number > 16)
            return QStringLiteral("channel %1 is not 1-16").arg(*number);
        break;
    case CellForm::integer:
        if (!number)
            return QStringLiteral("%1 is not a number, left out").arg(quoted_name(text));
        // The 0-127 range is checked only for columns whose batch_rule is value; other integer
        // columns take any whole number.
        if (batch_rule(column) == BatchRule::value && (*number < 0 || *number > 127))
            return QStringLiteral("%1 is outside 0-127").arg(*number);
        break;
    case CellForm::selector: {
        // The meaning of a selector depends on the status cell that type_column_for names for this
        // column. Under a note status, a note name or a number is accepted.
        const QString status = row[static_cast<size_t>(type_column_for(column))].value_or(QString());
        if (is_note_status(status) && note_index(text) < 0 && !number)
            return QStringLiteral("%1 is not a note name, left out").arg(quoted_name(text));
        if (is_controller_status(status) && !number)
            return QStringLiteral("%1 is not a controller number, left out").arg(quoted_name(text));
        if ((is_note_status(status) || is_controller_status(status)) && number && (*number < 0 || *number > 127))
            return QStringLiteral("%1 is outside 0-127").arg(*number);
        // Under any other status, an empty one included, the selector text is reported as left
        // out.
        if (!is_note_status(status) && !is_controller_status(status))
            return QStringLiteral("%1 is left out: status %2 takes no selector")
                .arg(quoted_name(text), quoted_name(status));
        break;
    }
    case CellForm::text:
        // An unknown mode is reported but still kept as it is.
        if (column == columns::SWITCH_MODE && !SWITCH_MODE_OPTIONS.contains(text))
            return QStringLiteral("mode %1 is not one the editor offers, kept as it is").arg(quoted_name(text));
        // the apostrophe export --safe puts before a cell a spreadsheet would run
        if (text.size() > 1 && text.at(0) == QLatin1Char('\'') && QStringLiteral("=+-@\t\r").contains(text.at(1)))
            return QStringLiteral("the apostrophe before %1 (export --safe) is kept as part of the text")
                .arg(quoted_name(text.mid(1)));
        break;
    }
    // An empty text means the save keeps the cell as the table shows it.
    return QString();
}

// A line for every cell the save drops or changes, with its row and column.
void report_cells(const std::vector<RowTexts>& rows, QStringList* warnings)
{
    // Absent cells, the empty ones in the table, have nothing to report.
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < COLUMN_COUNT; ++c) {
            const std::optional<QString>& text = rows[r][static_cast<size_t>(c)];
            if (!text)
                continue;
            const QString change = cell_change(rows[r], c, *text);
            if (!change.isEmpty())
                warnings->append(row_label(static_cast<int>(r), rows[r][columns::ART_NAME].value_or(QString())) +
                                 QStringLiteral(", column %1: ").arg(quoted_name(COLUMN_HEADERS.at(c))) + change);
        }
}

ReadOutcome map_of_records(const std::vector<QStringList>& records)
{
    ReadOutcome outcome;
    // The first record must equal the headers exactly, in order and spelling; anything else,
    // including no records at all, is refused.
    if (records.empty() || records.front() != COLUMN_HEADERS) {
        outcome.refusal = QStringLiteral("the first row is not the fifteen column headers of the editor's table");
        return outcome;
    }
    std::vector<RowTexts> rows;
    rows.reserve(records.size() - 1);
    for (size_t r = 1; r < records.size(); ++r) {
        const QStringList& cells = records[r];
        // Every row must have exactly COLUMN_COUNT cells. A blank line inside separated text
        // parses as a one-cell record and refuses the table here.
        if (cells.size() != COLUMN_COUNT) {
            outcome.refusal = QStringLiteral("row %1 has %2 cells, not %3").arg(r).arg(cells.size()).arg(COLUMN_COUNT);
            return outcome;
        }
        RowTexts row;
        for (int c = 0; c < COLUMN_COUNT; ++c) {
            if (cells.at(c).size() > FORMAT_MAX_TEXT) {
                outcome.refusal =
                    QStringLiteral("row %1: a cell longer than %2 characters").arg(r).arg(FORMAT_MAX_TEXT);
                return outcome;
            }
            // Empty cells stay nullopt, which is how the RowTexts format marks an absent cell.
            if (!cells.at(c).isEmpty())
                row[static_cast<size_t>(c)] = cells.at(c);
        }
        rows.push_back(row);
    }
    // Cell warnings are added before the set reader runs, so they come before its warnings in the
    // list.
    report_cells(rows, &outcome.warnings);
    QString reason;
    const std::optional<PlistValue> document = document_from_rows(rows, &reason);
    if (!document) {
        outcome.refusal = reason;
        return outcome;
    }
    ArticulationMap map = map_from_set_document(*document, &outcome.warnings);
    // The rows are read as a set document, so the map is marked from_set and a later write keeps
    // its IDs.
    map.from_set = true;
    outcome.maps.push_back(std::move(map));
    return outcome;
}

ReadOutcome read_separated(const QByteArray& content, QChar separator)
{
    ReadOutcome outcome;
    // The checks run in order: size, UTF-8 validity with the byte order mark removed, then
    // parsing.
    if (const std::optional<QString> refusal = size_refusal(content)) {
        outcome.refusal = *refusal;
        return outcome;
    }
    // a spreadsheet's legacy encoding is refused at its line, never read with replacement characters
    if (const std::optional<QString> fault = utf8_fault(without_bom(content))) {
        outcome.refusal = *fault;
        return outcome;
    }
    const std::optional<std::vector<QStringList>> records =
        parse_separated(QString::fromUtf8(without_bom(content)), separator, &outcome.refusal);
    // On a parse failure, outcome already holds the reason parse_separated wrote through its
    // pointer.
    return records ? map_of_records(*records) : outcome;
}

// The rows a load shows of the set this map becomes; what the table cannot show is reported.
WriteOutcome write_table(const ArticulationMap& map, const WriteOptions& options, TableText form)
{
    WriteOutcome outcome;
    LossReport losses;
    report_foreign_extras(map, "table", &losses);
    const PlistValue document = set_document(map, options, &losses);
    // The map's name is reported as lost unless it is empty or was only taken from the file name.
    if (!map.name.isEmpty() && !map.named_after_file)
        losses.map_line(QStringLiteral("the map's name %1 is not kept: a table holds none").arg(quoted_name(map.name)));
    for (size_t i = 0; i < map.articulations.size(); ++i) {
        const size_t count = map.articulations[i].events.size();
        // the table's selector cell always names a note or controller: a missing one is shown as the first
        if (count > 0) {
            const MapEvent& first = map.articulations[i].events.front();
            // Only the first event is checked, since the next check reports any events past the
            // first as not kept.
            if (!first.data1 && (is_note_kind(first.kind) || first.kind == EventKind::controller))
                losses.row(static_cast<int>(i), map.articulations[i].name,
                           QStringLiteral("%1 without a number, shown as 0").arg(kind_word(first.kind)));
        }
        // Three events give "3 output events, the target keeps 1".
        if (count > 1)
            losses.row(static_cast<int>(i), map.articulations[i].name,
                       QStringLiteral("%1 output events, the target keeps 1").arg(count));
    }
    // The rows come from the set document this map becomes, so the table shows what that set would
    // load.
    outcome.bytes = table_text(shown_rows(document), form);
    outcome.losses = losses.lines();
    return outcome;
}

} // namespace

// safe changes only csv and tsv output; json and markdown ignore it.
QByteArray table_text(const std::vector<RowTexts>& rows, TableText form, bool safe)
{
    const std::vector<QStringList> lines = table_lines(rows);
    switch (form) {
    case TableText::csv:
        return separated_values(lines, QLatin1Char(','), "\r\n", safe);
    case TableText::tsv:
        return separated_values(lines, QLatin1Char('\t'), "\n", safe);
    case TableText::json:
        return json_table(lines);
    case TableText::markdown:
        // markdown leaves the switch and is written by the final return, as is any form the switch
        // does not list.
        break;
    }
    return markdown_table(lines);
}

ReadOutcome read_csv_table(const QByteArray& content)
{
    return read_separated(content, QLatin1Char(','));
}

ReadOutcome read_tsv_table(const QByteArray& content)
{
    return read_separated(content, QLatin1Char('\t'));
}

ReadOutcome read_json_table(const QByteArray& content)
{
    ReadOutcome outcome;
    if (const std::optional<QString> refusal = size_refusal(content)) {
        outcome.refusal = *refusal;
        return outcome;
    }
    const QByteArray text = without_bom(content);
    // Repeated keys are refused before parsing, because a parsed QJsonObject keeps only one value
    // for each key.
    if (const std::optional<RepeatedJsonKey> repeated = find_repeated_json_key(text)) {
        outcome.refusal = repeated_json_key_reason(*repeated);
        return outcome;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        outcome.refusal = QStringLiteral("not valid JSON at offset %1: %2").arg(error.offset).arg(error.errorString());
        return outcome;
    }
    std::vector<QStringList> records;
    // The lambda clears ok for a value that is not an array or for any cell that is not a string.
    // It never sets ok back, so one bad row refuses the whole table.
    const auto texts = [](const QJsonValue& value, bool* ok) {
        QStringList out;
        if (!value.isArray())
            *ok = false;
        for (const QJsonValue& cell : value.toArray()) {
            *ok = *ok && cell.isString();
            out.append(cell.toString());
        }
        return out;
    };
    bool ok = true;
    // A missing "columns", or a document whose root is not an object, gives a value that is not an
    // array, so the table is refused. A missing "rows" gives no rows.
    records.push_back(texts(document.object().value(QStringLiteral("columns")), &ok));
    for (const QJsonValue& row : document.object().value(QStringLiteral("rows")).toArray())
        records.push_back(texts(row, &ok));
    if (!ok) {
        outcome.refusal = QStringLiteral("\"columns\" and every row must be lists of texts");
        return outcome;
    }
    return map_of_records(records);
}

ReadOutcome read_markdown_table(const QByteArray& content)
{
    ReadOutcome outcome;
    if (const std::optional<QString> refusal = size_refusal(content)) {
        outcome.refusal = *refusal;
        return outcome;
    }
    if (const std::optional<QString> fault = utf8_fault(without_bom(content))) {
        outcome.refusal = *fault;
        return outcome;
    }
    std::vector<QStringList> records;
    // Lines that do not start with '|' are skipped, so text around the table is ignored.
    const QStringList lines = QString::fromUtf8(without_bom(content)).split(QLatin1Char('\n'));
    for (int l = 0; l < lines.size(); ++l) {
        QString line = lines.at(l);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.startsWith(QLatin1Char('|')))
            continue;
        QStringList cells;
        QString cell;
        // Reading starts after the leading '|'. A cell is stored only when its closing '|' is
        // reached, so any text after the last '|' is dropped.
        for (int i = 1; i < line.size(); ++i) {
            const QChar c = line.at(i);
            // A backslash takes the next character literally. A backslash at the end of a line is
            // kept as text.
            if (c == QLatin1Char('\\') && i + 1 < line.size()) {
                cell.append(line.at(++i));
            } else if (c == QLatin1Char('|')) {
                cells.append(cell);
                cell.clear();
            } else if (QStringView(line).mid(i, 4) == QLatin1String("<br>")) {
                cell.append(QLatin1Char('\n'));
                i += 3;
            } else {
                cell.append(c);
            }
        }
        for (QString& text : cells) {
            // the writer puts one space on each side of a cell
            if (text.startsWith(QLatin1Char(' ')))
                text.remove(0, 1);
            if (text.endsWith(QLatin1Char(' ')))
                text.chop(1);
        }
        // the delimiter row under the headers
        if (records.size() == 1 &&
            std::all_of(cells.begin(), cells.end(), [](const QString& text) { return text == QLatin1String("---"); }))
            continue;
        records.push_back(cells);
        // As in parse_separated, the headers count toward the limit.
        if (static_cast<int>(records.size()) > FORMAT_MAX_ARTICULATIONS + 1) {
            outcome.refusal = QStringLiteral("more than %1 rows").arg(FORMAT_MAX_ARTICULATIONS);
            return outcome;
        }
    }
    return map_of_records(records);
}

// Each writer only chooses the text form; all four go through write_table and report the same
// losses.
WriteOutcome write_csv_table(const ArticulationMap& map, const WriteOptions& options)
{
    return write_table(map, options, TableText::csv);
}

WriteOutcome write_tsv_table(const ArticulationMap& map, const WriteOptions& options)
{
    return write_table(map, options, TableText::tsv);
}

WriteOutcome write_json_table(const ArticulationMap& map, const WriteOptions& options)
{
    return write_table(map, options, TableText::json);
}

WriteOutcome write_markdown_table(const ArticulationMap& map, const WriteOptions& options)
{
    return write_table(map, options, TableText::markdown);
}

} // namespace velmora::formats
