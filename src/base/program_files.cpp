// Finds the directory of the program's own files in a build tree and in an installed layout.
#include "program_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace velmora {

namespace {
QString override_dir;
}

QString program_files_dir()
{
    if (!override_dir.isEmpty())
        return override_dir;
    const QString app_dir = QCoreApplication::applicationDirPath();
    if (QFileInfo(app_dir + QStringLiteral("/resources")).isDir())
        return app_dir;
    const QString installed = QDir::cleanPath(app_dir + QStringLiteral("/../share/velmora"));
    if (QFileInfo(installed).isDir())
        return installed;
    return app_dir;
}

void set_program_files_dir(const QString& dir)
{
    override_dir = dir;
}

} // namespace velmora
