// File names for the maps of a folder, unique among themselves and the folder's entries.
#include "map_file_names.h"

#include <QHash>
#include <QSet>

namespace velmora::formats {

namespace {

// How a file system that ignores case and Unicode normal forms tells two names apart.
QString folded(const QString& name)
{
    return name.normalized(QString::NormalizationForm_C).toCaseFolded();
}

QString stem_of(const QString& name, int position)
{
    QString stem = name.trimmed();
    for (QChar& c : stem)
        if (QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char('_');
    if (stem.startsWith(QLatin1Char('.')))
        stem[0] = QLatin1Char('_');
    if (stem.isEmpty())
        stem = QStringLiteral("map %1").arg(position);
    return stem;
}

// `stem` + `suffix`, the stem cut (never inside a character) until the whole name fits the byte limit.
QString fitted(const QString& stem, const QString& suffix)
{
    const int room = MAP_FILE_NAME_MAX_BYTES - static_cast<int>(suffix.toUtf8().size());
    if (static_cast<int>(stem.toUtf8().size()) <= room)
        return stem + suffix;
    int bytes = 0;
    int end = 0;
    while (end < stem.size()) {
        const int width = stem.at(end).isHighSurrogate() && end + 1 < stem.size() ? 2 : 1;
        const int length = static_cast<int>(stem.mid(end, width).toUtf8().size());
        if (bytes + length > room)
            break;
        bytes += length;
        end += width;
    }
    QString cut = stem.left(end);
    while (cut.endsWith(QLatin1Char(' ')))
        cut.chop(1);
    return (cut.isEmpty() ? QStringLiteral("_") : cut) + suffix;
}

} // namespace

QStringList map_file_names(const std::vector<QString>& map_names, const QStringList& taken, const QString& extension)
{
    QSet<QString> used;
    for (const QString& entry : taken)
        used.insert(folded(entry));
    const QString dot_extension = QLatin1Char('.') + extension;
    // the next number to try for each stem, so a thousand maps of one name take a thousand steps, not a million
    QHash<QString, int> next;
    QStringList names;
    names.reserve(static_cast<int>(map_names.size()));
    for (size_t i = 0; i < map_names.size(); ++i) {
        const QString stem = stem_of(map_names[i], static_cast<int>(i) + 1);
        int& number = next[folded(stem)];
        QString name;
        do {
            name = fitted(stem, (number < 2 ? QString() : QStringLiteral(" (%1)").arg(number)) + dot_extension);
            number = number < 2 ? 2 : number + 1;
        } while (used.contains(folded(name)));
        used.insert(folded(name));
        names.append(name);
    }
    return names;
}

} // namespace velmora::formats
