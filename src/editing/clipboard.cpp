// Copy and paste of table cells through the system clipboard: the internal format first, then plain text.
#include "clipboard.h"

#include "editing/clipboard_format.h"
#include "table/columns.h"
#include "table/int_text.h"
#include "table/table_item.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTableWidget>

namespace velmora::editing {

namespace {

// Rows are appended with default values, and those exist only for the 128 notes.
constexpr int ADDED_ROW_LIMIT = 128;

// Clipboard row k goes to table row start + k. Cells keep their column offsets from their row's
// first cell. Copied columns 3 and 5 pasted at column 1 land in columns 1 and 3.
void paste_internal(QTableWidget& table, const ClipboardRows& rows, const std::function<void()>& add_row)
{
    const QList<QTableWidgetSelectionRange> ranges = table.selectedRanges();
    if (ranges.isEmpty())
        return;
    const qint64 start_row = ranges.first().topRow();
    const qint64 start_column = ranges.first().leftColumn();
    for (int k = 0; k < rows.size(); ++k) {
        const QList<ClipboardCell>& cells = rows.at(k);
        const qint64 row = start_row + k;
        for (const ClipboardCell& cell : cells) {
            // each row is aligned by its own first object
            const qint64 column = start_column + (qint64{cell.column} - cells.first().column);
            if (column < 0 || column >= table.columnCount())
                continue;
            // Rows are added only while the table is under the limit, and at most one per cell
            // that reaches past the end.
            if (row >= table.rowCount() && table.rowCount() < ADDED_ROW_LIMIT)
                add_row();
            // If add_row did not reach this row, the cell is skipped rather than written out of
            // range.
            if (row >= table.rowCount())
                continue;
            const QTableWidgetItem* target = table.item(static_cast<int>(row), static_cast<int>(column));
            // A cell is written only over an existing item of the same kind tag. For example, an
            // "int" cell never lands on a "str" or "NoneType" cell, and a cell without an item is
            // never written.
            if (target && value_kind_tag(target->data(Qt::EditRole)) == cell.type)
                table.setItem(static_cast<int>(row), static_cast<int>(column), new TableItem(cell.text));
        }
    }
}

// Line by line into Art Name, adding rows while the table has fewer than 128.
void paste_names(QTableWidget& table, int start_row, const QString& text, const std::function<void()>& add_row)
{
    // Each line goes into one row, starting at start_row.
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const int row = start_row + i;
        if (row >= table.rowCount()) {
            // Pasting stops at the limit, and the lines that remain are dropped.
            if (table.rowCount() >= ADDED_ROW_LIMIT)
                return;
            add_row();
            // This guards against add_row not growing the table.
            if (row >= table.rowCount())
                return;
        }
        table.setItem(row, columns::ART_NAME, new TableItem(lines.at(i)));
    }
}

// One value, converted to the top-left cell's kind, into every selected cell.
void paste_value(QTableWidget& table, const QList<QTableWidgetSelectionRange>& ranges, const QString& text)
{
    // The top-left cell of the first range decides the value's kind. Without an item there, or
    // with an invalid value, nothing is pasted.
    const QTableWidgetItem* top_left = table.item(ranges.first().topRow(), ranges.first().leftColumn());
    if (!top_left || !top_left->data(Qt::EditRole).isValid())
        return;
    QString value = text;
    // For an integer cell, the text must read as integer digits, or nothing is written. The digits
    // read replace the text.
    if (value_kind_tag(top_left->data(Qt::EditRole)) == QLatin1String("int")) {
        const std::optional<QString> digits = read_int_digits(text);
        if (!digits)
            return;
        value = *digits;
    }
    // Every range gets the value, not only the first.
    for (const QTableWidgetSelectionRange& range : ranges)
        for (int row = range.topRow(); row <= range.bottomRow(); ++row)
            for (int column = range.leftColumn(); column <= range.rightColumn(); ++column)
                table.setItem(row, column, new TableItem(value));
}

void paste_text(QTableWidget& table, const QString& text, const std::function<void()>& add_row)
{
    const QList<QTableWidgetSelectionRange> ranges = table.selectedRanges();
    if (ranges.isEmpty())
        return;
    // Only the first range's left column decides between the name paste and the value paste.
    if (ranges.first().leftColumn() == columns::ART_NAME)
        paste_names(table, ranges.first().topRow(), text, add_row);
    else
        paste_value(table, ranges, text);
}

} // namespace

void copy_to_clipboard(QTableWidget& table)
{
    const QList<QTableWidgetSelectionRange> ranges = table.selectedRanges();
    if (ranges.isEmpty())
        return;
    // Each range adds its own rows, so two ranges over the same rows give separate clipboard rows.
    // Cells without an item are left out, which is why each cell carries its column.
    QList<QList<CopiedCell>> rows;
    for (const QTableWidgetSelectionRange& range : ranges) {
        for (int row = range.topRow(); row <= range.bottomRow(); ++row) {
            QList<CopiedCell> cells;
            for (int column = range.leftColumn(); column <= range.rightColumn(); ++column)
                if (const QTableWidgetItem* item = table.item(row, column))
                    cells.append({item->data(Qt::EditRole), column});
            rows.append(cells);
        }
    }
    // only the internal format: other programs find no plain text
    auto* mime = new QMimeData();
    // QClipboard takes ownership of the QMimeData it is given.
    mime->setData(CLIPBOARD_MIME_TYPE, encode_clipboard(rows));
    QApplication::clipboard()->setMimeData(mime);
}

void copy_paste_handler(QTableWidget& table, const std::function<void()>& add_row)
{
    // mimeData may be null, and both branches below check for that.
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    // data under the internal type that does not read back counts as absent
    const std::optional<ClipboardRows> rows =
        mime && mime->hasFormat(CLIPBOARD_MIME_TYPE) ? decode_clipboard(mime->data(CLIPBOARD_MIME_TYPE)) : std::nullopt;
    // The internal format is preferred, and plain text is used only when it is absent or
    // unreadable.
    if (rows)
        paste_internal(table, *rows, add_row);
    else if (mime && mime->hasText())
        paste_text(table, mime->text(), add_row);
    // The repaint happens whether or not anything was pasted.
    table.viewport()->update();
}

} // namespace velmora::editing
