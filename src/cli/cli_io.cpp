// Files, standard output and standard error for the commands of velmora-cli.
#include "cli_io.h"
#include "base/platform_console.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace velmora::cli {

std::optional<QByteArray> read_input(const QString& path)
{
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray content = file.readAll();
        if (file.error() == QFileDevice::NoError)
            return content;
    }
    print_error(path + QStringLiteral(": ") + file.errorString());
    return std::nullopt;
}

bool write_output(const QString& path, const QByteArray& bytes, QString* reason)
{
    if (path.isEmpty() || path == QLatin1String("-")) {
        write_stdout(bytes);
        if (std::fflush(stdout) != 0) {
            *reason = QStringLiteral("cannot write to standard output");
            return false;
        }
        return true;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *reason = file.errorString();
        return false;
    }
    return true;
}

void write_stdout(const QByteArray& bytes)
{
    prepare_stdout(); // the bytes go out as they are, a line feed included
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

void print_error(const QString& text)
{
    const QByteArray line = "velmora-cli: " + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

} // namespace velmora::cli
