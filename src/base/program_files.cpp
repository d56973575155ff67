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
    return program_files_dir_of(QCoreApplication::applicationDirPath());
}

QString program_files_dir_of(const QString& app_dir)
{
    if (QFileInfo(app_dir + QStringLiteral("/resources")).isDir())
        return app_dir;
    const QString installed = QDir::cleanPath(app_dir + QStringLiteral("/../share/velmora"));
    if (QFileInfo(installed).isDir())
        return installed;
    // a macOS application bundle: the executable in Contents/MacOS, its files in Contents/Resources
    const QString bundle = QDir::cleanPath(app_dir + QStringLiteral("/../Resources"));
    if (QFileInfo(bundle + QStringLiteral("/resources")).isDir())
        return bundle;
    return app_dir;
}

void set_program_files_dir(const QString& dir)
{
    override_dir = dir;
}

} // namespace velmora
