// Saving the table as an XML articulation set. The whole text is made first; then a temporary file beside the
// target replaces it only once the whole document was written, so a failed save leaves the old file whole.
// Where that cannot be done (a folder that takes no new file, a sticky folder, a name too long for the
// temporary one), the file is written in place; a pipe or a device is written into, never replaced
// (base/file_access.h).
#include "save.h"

#include "base/dialogs.h"
#include "base/file_access.h"
#include "files/articulation_document.h"
#include "files/articulation_set.h"
#include "plist/plist_xml_writer.h"
#include "files/success_dialog.h"

#include <QBuffer>
#include <QTableWidget>

namespace velmora::files {

namespace {

// The cells as the save reads them: through the text each one shows, nullopt for no item.
std::vector<RowTexts> get_data_from_table(const QTableWidget& table)
{
    std::vector<RowTexts> rows(static_cast<size_t>(table.rowCount()));
    for (int row = 0; row < table.rowCount(); ++row) {
        for (int column = 0; column < COLUMN_COUNT; ++column) {
            if (const QTableWidgetItem* item = table.item(row, column))
                rows[static_cast<size_t>(row)][static_cast<size_t>(column)] = item->text();
        }
    }
    return rows;
}

// The document as XML, written as a whole: a text the writer refuses leaves the file as it was.
bool write_file(const QString& path, const PlistValue& document, QString* reason)
{
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    if (!write_plist_xml(document, &text, reason))
        return false;
    // a pipe that nothing reads from is refused at once: the window must not hang on it
    return write_whole_file(path, text.data(), PipeWait::no_wait, reason);
}

} // namespace

std::optional<QString> save_to_plist(const QTableWidget& table, QWidget* parent)
{
    const QString path =
        dialogs::save_file_name(parent, QStringLiteral("Save File As"), QStringLiteral("Plist Files (*.plist)"));
    if (path.isEmpty())
        return std::nullopt;
    QString reason;
    const std::optional<PlistValue> document = saved_document(get_data_from_table(table), file_name_of(path), &reason);
    if (!document || !write_file(path, *document, &reason)) {
        dialogs::critical(parent, QStringLiteral("Error"), QStringLiteral("Failed to save file: ") + reason);
        return std::nullopt;
    }
    SuccessDialog dialog(parent);
    dialogs::exec(dialog);
    return path;
}

} // namespace velmora::files
