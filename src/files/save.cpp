// Saving the table as an XML articulation set. The text goes to a temporary file beside the target that
// replaces it only once the whole document was written, so a failed save leaves the old file whole.
#include "save.h"

#include "base/dialogs.h"
#include "files/articulation_document.h"
#include "files/articulation_set.h"
#include "plist/plist_xml_writer.h"
#include "files/success_dialog.h"

#include <QSaveFile>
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

bool write_file(const QString& path, const PlistValue& document, QString* reason)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *reason = file.errorString();
        return false;
    }
    if (!write_plist_xml(document, &file, reason)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        *reason = file.errorString();
        return false;
    }
    return true;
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
