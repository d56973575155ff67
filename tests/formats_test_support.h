// What the map-format suites share: a map as one line of text for comparisons, and the real files' folders.
#ifndef VELMORA_TESTS_FORMATS_TEST_SUPPORT_H
#define VELMORA_TESTS_FORMATS_TEST_SUPPORT_H

#include "formats/map_model.h"
#include "test_paths.h"

#include <QDir>
#include <QStringList>

namespace velmora::formats {

// An unset value prints as "-" so it never reads like zero: 0 gives "0", std::nullopt gives "-".
inline QString number_text(const std::optional<qint64>& value)
{
    return value ? QString::number(*value) : QStringLiteral("-");
}

// An event as "note 24 100 @2" (channel shown 1-16, "-" for an unset byte).
inline MapEvent make_event(EventKind kind, std::optional<qint64> data1, std::optional<qint64> data2 = std::nullopt,
                           std::optional<qint64> channel = std::nullopt)
{
    // Only kind, the two data bytes and channel are set; every other field keeps what a
    // default-built MapEvent holds.
    MapEvent made;
    made.kind = kind;
    made.data1 = data1;
    made.data2 = data2;
    made.channel = channel;
    return made;
}

inline QString describe(const MapEvent& event)
{
    // An event of the other kind is named by its quoted status text, and any other kind by its
    // word with spaces turned into hyphens, so the name stays one token before the space-separated
    // bytes.
    QString text = event.kind == EventKind::other ? QStringLiteral("\"%1\"").arg(event.status_text)
                                                  : kind_word(event.kind).replace(QLatin1Char(' '), QLatin1Char('-'));
    if (event.hold)
        text += QStringLiteral("-hold");
    // A channel-only event shows no data bytes, only its name and channel.
    if (event.kind != EventKind::channel_only)
        text += QLatin1Char(' ') + number_text(event.data1) + QLatin1Char(' ') + number_text(event.data2);
    // The channel is held from 0 and shown from 1: channel 0 prints " @1", channel 15 prints "
    // @16".
    if (event.channel)
        text += QStringLiteral(" @%1").arg(*event.channel + 1);
    return text;
}

// An articulation as "#3 Legato: note 24 100, cc 1 64 <- note 36", the number only where there is one.
inline QString describe(const MapArticulation& articulation)
{
    QStringList events;
    for (const MapEvent& event : articulation.events)
        events.append(describe(event));
    QString text = (articulation.number ? QStringLiteral("#%1 ").arg(*articulation.number) : QString()) +
                   articulation.name + QStringLiteral(": ") + events.join(QStringLiteral(", "));
    if (articulation.trigger)
        text += QStringLiteral(" <- ") + describe(articulation.trigger->event);
    return text;
}

inline QString describe(const ArticulationMap& map)
{
    // The map's name leads, then each articulation in order, all joined by " | ", so two maps
    // compare equal only when their whole text matches.
    QStringList parts{map.name};
    for (const MapArticulation& articulation : map.articulations)
        parts.append(describe(articulation));
    return parts.join(QStringLiteral(" | "));
}

inline QString hosts_dir()
{
    // The corpus folder comes from a build-time string literal; cleanPath folds the ".." so the
    // path names the hosts folder beside it.
    return QDir::cleanPath(QStringLiteral(VELMORA_CORPUS_DIR "/../hosts"));
}

// Every file of the hosts folder below `under` (licences and notes left out), sorted.
inline QStringList host_files(const QString& under = QString())
{
    QStringList files;
    const QDir root(hosts_dir());
    for (const QString& top : {QStringLiteral("pairs"), QStringLiteral("single")}) {
        QDir dir(root.filePath(top));
        if (!dir.exists())
            continue;
        // The walk keeps a stack of folders instead of recursing; the visiting order does not
        // matter because the list is sorted before it is returned.
        QStringList stack{dir.path()};
        while (!stack.isEmpty()) {
            const QDir current(stack.takeLast());
            for (const QFileInfo& info : current.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
                // Folders go on the stack; files are kept when `under` is empty or appears
                // anywhere in the full path, not only as a prefix.
                if (info.isDir())
                    stack.append(info.filePath());
                else if (under.isEmpty() || info.filePath().contains(under))
                    files.append(info.filePath());
            }
        }
    }
    files.sort();
    return files;
}

} // namespace velmora::formats

#endif
