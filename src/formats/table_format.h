// The editor's table as text (CSV, TSV, JSON, Markdown), written as "velmora-cli export" writes it and read
// back with the window's Save rules for those cells.
#ifndef VELMORA_FORMATS_TABLE_FORMAT_H
#define VELMORA_FORMATS_TABLE_FORMAT_H

#include "files/articulation_document.h"
#include "formats/map_model.h"

namespace velmora::formats {

enum class TableText { csv, tsv, json, markdown };

// The table's text: the headers, then one line of fifteen cells per row. With `safe`, CSV and TSV cells that a
// spreadsheet would run as a formula are written after a ' (a cell that is a number stays as it is).
QByteArray table_text(const std::vector<RowTexts>& rows, TableText form, bool safe = false);

ReadOutcome read_csv_table(const QByteArray& content);
ReadOutcome read_tsv_table(const QByteArray& content);
ReadOutcome read_json_table(const QByteArray& content);
ReadOutcome read_markdown_table(const QByteArray& content);
WriteOutcome write_csv_table(const ArticulationMap& map, const WriteOptions& options);
WriteOutcome write_tsv_table(const ArticulationMap& map, const WriteOptions& options);
WriteOutcome write_json_table(const ArticulationMap& map, const WriteOptions& options);
WriteOutcome write_markdown_table(const ArticulationMap& map, const WriteOptions& options);

} // namespace velmora::formats

#endif
