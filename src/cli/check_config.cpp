// Finding and reading the configuration file of velmora-cli check.
#include "check_config.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace velmora::cli {

namespace {

const QStringList KNOWN_KEYS = {QStringLiteral("select"), QStringLiteral("ignore"), QStringLiteral("exclude"),
                                QStringLiteral("strict")};

// A list as INI files write it: "a, b" reads as two entries already; one text is split at commas too.
QStringList list_value(const QSettings& settings, const QString& key)
{
    QStringList out;
    for (const QString& part : settings.value(key).toStringList()) {
        for (const QString& entry : part.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (!entry.trimmed().isEmpty())
                out << entry.trimmed();
        }
    }
    return out;
}

} // namespace

QString find_check_config(const QString& path)
{
    const QFileInfo info(path);
    QDir dir(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    while (true) {
        const QString candidate = dir.filePath(CHECK_CONFIG_NAME);
        if (QFileInfo(candidate).isFile())
            return candidate;
        if (!dir.cdUp())
            return QString();
    }
}

std::optional<CheckConfig> read_check_config(const QString& file, QString* reason)
{
    if (!QFileInfo(file).isFile() || !QFileInfo(file).isReadable()) {
        *reason = QStringLiteral("%1: cannot read the configuration file").arg(file);
        return std::nullopt;
    }
    QSettings settings(file, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        *reason = QStringLiteral("%1: not an INI file").arg(file);
        return std::nullopt;
    }
    // the keys may stand in a [check] section or at the top
    if (settings.childGroups().contains(QStringLiteral("check")))
        settings.beginGroup(QStringLiteral("check"));
    for (const QString& key : settings.childKeys()) {
        if (!KNOWN_KEYS.contains(key)) {
            *reason = QStringLiteral("%1: unknown key '%2' (select, ignore, strict or exclude)").arg(file, key);
            return std::nullopt;
        }
    }
    CheckConfig config;
    config.file = file;
    config.select = list_value(settings, QStringLiteral("select"));
    config.ignore = list_value(settings, QStringLiteral("ignore"));
    config.exclude = list_value(settings, QStringLiteral("exclude"));
    const QString strict = settings.value(QStringLiteral("strict"), QStringLiteral("false")).toString().toLower();
    if (strict != QLatin1String("true") && strict != QLatin1String("false")) {
        *reason = QStringLiteral("%1: strict is '%2' (true or false)").arg(file, strict);
        return std::nullopt;
    }
    config.strict = strict == QLatin1String("true");
    return config;
}

} // namespace velmora::cli
