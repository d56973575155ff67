// Saving the table as an XML articulation set. The text goes to a temporary file beside the target that
// replaces it only once the whole document was written, so a failed save leaves the old file whole; where the
// folder takes no new file, an existing file is written over in place.
#include "save.h"

#include "base/dialogs.h"
#include "files/articulation_document.h"
#include "files/articulation_set.h"
#include "plist/plist_xml_writer.h"
#include "files/success_dialog.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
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

// The file's own error text, or a plain one where the device gave none.
QString device_reason(const QFileDevice& file)
{
    return file.error() == QFileDevice::NoError || file.errorString().isEmpty()
               ? QStringLiteral("The file refused a write")
               : file.errorString();
}

// Opens the file at `path` (through a symbolic link to its target), empties it and writes `bytes`, checking
// every write and the close. After a fault the file holds what was written before it.
bool write_in_place(const QString& path, const QByteArray& bytes, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        *reason = file.errorString();
        return false;
    }
    // a short write (a disk filling up) is retried; the write that takes nothing more tells why
    qint64 done = 0;
    qint64 written = 0;
    while (done < bytes.size() && (written = file.write(bytes.constData() + done, bytes.size() - done)) > 0)
        done += written;
    if (done < bytes.size()) {
        *reason = device_reason(file);
        return false;
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        *reason = device_reason(file);
        return false;
    }
    return true;
}

bool write_file(const QString& path, const PlistValue& document, QString* reason)
{
    // QSaveFile follows a symbolic link and replaces its target, so the link stays a link
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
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
    // No temporary file beside the target (a folder without write access, no free inode): an existing file
    // is written over itself. The text is made first, so a text the writer refuses leaves the file whole.
    if (!QFileInfo(path).isFile()) {
        *reason = file.errorString();
        return false;
    }
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    if (!write_plist_xml(document, &text, reason))
        return false;
    return write_in_place(path, text.data(), reason);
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
