// Finding and reading the configuration file of velmora-cli check. The file is read by a small reader of our
// own, so that every fault names its line: a configuration that is misspelt must never switch a check off.
#include "check_config.h"

#include "check_rules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace velmora::cli {

namespace {

// A configuration holds a few lines; anything far larger is no configuration.
constexpr qint64 MAX_CONFIG_BYTES = 256 * 1024;

const QStringList KNOWN_KEYS = {QStringLiteral("select"), QStringLiteral("ignore"), QStringLiteral("exclude"),
                                QStringLiteral("strict")};

// A list as INI files write it: entries separated by commas, each trimmed, empty ones skipped.
QStringList list_value(const QString& value)
{
    QStringList out;
    for (const QString& entry : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (!entry.trimmed().isEmpty())
            out << entry.trimmed();
    }
    return out;
}

// The value without one pair of double quotes around it.
QString unquoted(const QString& value)
{
    if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
        return value.mid(1, value.size() - 2);
    return value;
}

std::optional<bool> boolean_value(const QString& value)
{
    const QString lower = value.toLower();
    if (lower == QLatin1String("true") || lower == QLatin1String("yes") || lower == QLatin1String("on") ||
        lower == QLatin1String("1"))
        return true;
    if (lower == QLatin1String("false") || lower == QLatin1String("no") || lower == QLatin1String("off") ||
        lower == QLatin1String("0"))
        return false;
    return std::nullopt;
}

// " (did you mean 'select'?)" for a word close to one of `candidates`, else " (" + `otherwise` + ")".
QString did_you_mean(const QString& word, const QStringList& candidates, const QString& otherwise)
{
    const QString near = nearest_word(word.toLower(), candidates);
    return QStringLiteral(" (%1)").arg(near.isEmpty() ? otherwise : QStringLiteral("did you mean '%1'?").arg(near));
}

// Reads one "key = value" line into `config`; gives the fault, or "" when the line is good.
QString read_setting(const QString& line, CheckConfig& config, QStringList& seen)
{
    const int equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return QStringLiteral("'%1' is neither a section nor 'key = value'").arg(line);
    const QString key = line.left(equals).trimmed().toLower();
    const QString value = unquoted(line.mid(equals + 1).trimmed());
    if (!KNOWN_KEYS.contains(key))
        return QStringLiteral("unknown key '%1'").arg(line.left(equals).trimmed()) +
               did_you_mean(key, KNOWN_KEYS, QStringLiteral("select, ignore, strict or exclude"));
    if (seen.contains(key))
        return QStringLiteral("'%1' is given twice").arg(key);
    seen << key;
    if (key == QLatin1String("strict")) {
        const std::optional<bool> strict = boolean_value(value);
        if (!strict)
            return QStringLiteral("strict is '%1' (true, false, yes, no, on, off, 1 or 0)").arg(value);
        config.strict = *strict;
        return QString();
    }
    const QStringList entries = list_value(value);
    if (key == QLatin1String("exclude")) {
        config.exclude = entries;
        return QString();
    }
    QSet<QString> chosen;
    QString reason;
    if (!choose_rules(entries, {}, &chosen, &reason))
        return key + QStringLiteral(": ") + reason;
    (key == QLatin1String("select") ? config.select : config.ignore) = entries;
    return QString();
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
    QFile input(file);
    if (!QFileInfo(file).isFile() || !input.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("%1: cannot read the configuration file").arg(file);
        return std::nullopt;
    }
    QByteArray bytes = input.read(MAX_CONFIG_BYTES + 1);
    if (bytes.size() > MAX_CONFIG_BYTES) {
        *reason = QStringLiteral("%1: larger than any configuration file").arg(file);
        return std::nullopt;
    }
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    CheckConfig config;
    config.file = file;
    QStringList seen;
    // keys stand at the top or in the one section [check]
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        QString fault;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const QString section = line.mid(1, line.size() - 2).trimmed();
            if (!line.endsWith(QLatin1Char(']')))
                fault = QStringLiteral("'%1' is no section: it lacks its ']'").arg(line);
            else if (section.compare(QLatin1String("check"), Qt::CaseInsensitive) != 0)
                fault = QStringLiteral("unknown section '[%1]'").arg(section) +
                        did_you_mean(QLatin1Char('[') + section + QLatin1Char(']'), {QStringLiteral("[check]")},
                                     QStringLiteral("the keys stand in [check]"));
        } else {
            fault = read_setting(line, config, seen);
        }
        if (!fault.isEmpty()) {
            *reason = QStringLiteral("%1:%2: %3").arg(file, QString::number(i + 1), fault);
            return std::nullopt;
        }
    }
    return config;
}

} // namespace velmora::cli
