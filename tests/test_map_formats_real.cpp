// The map formats on real files: every file of ../shared/hosts read (or refused with its reason), converted to
// a set and back; the files of one publisher in a pairs/ folder agreeing apart from the known differences;
// every real set of ../shared/corpus through each format and back, with a loss line for what did not come back.
#include "files/articulation_set.h"
#include "formats/expression_map.h"
#include "formats/format_table.h"
#include "formats/set_format.h"
#include "formats/table_format.h"
#include "formats_test_support.h"
#include "plist/plist_xml_writer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QtTest>

using namespace velmora;
using namespace velmora::formats;

namespace {

QByteArray read_all(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const MapFormat* format_of(const QString& path)
{
    return path.endsWith(QLatin1String(".txt")) ? format_named(QStringLiteral("reabank")) : format_of_path(path);
}

// The one host file that is not well-formed XML.
bool is_broken(const QString& path)
{
    return path.endsWith(QLatin1String("alvsvartr/VHG Mono (Main).expressionmap"));
}

// An event as the pair comparison sees it: velocity only where both sides state one, a held note as a note.
QString plain(const MapEvent& source, bool with_value)
{
    MapEvent event = source;
    event.hold = false;
    if (!with_value)
        event.data2.reset();
    return describe(event);
}

QString plain(const MapArticulation& articulation, bool numbers, bool triggers, bool values = true)
{
    QStringList events;
    for (const MapEvent& event : articulation.events)
        events.append(plain(event, values));
    QString text = articulation.name + QStringLiteral(": ") + events.join(QStringLiteral(", "));
    if (numbers)
        text.prepend(QStringLiteral("#%1 ").arg(number_text(articulation.number)));
    if (triggers && articulation.trigger)
        text += QStringLiteral(" <- ") + describe(articulation.trigger->event);
    return text;
}

QStringList plain(const ArticulationMap& map, bool numbers, bool triggers, bool values = true)
{
    QStringList lines;
    for (const MapArticulation& articulation : map.articulations)
        lines.append(plain(articulation, numbers, triggers, values));
    return lines;
}

// The articulations merged by name into the first of each name, their events joined: what the expression-map
// generator of the pairs writes.
ArticulationMap merged_by_name(const ArticulationMap& map)
{
    ArticulationMap merged;
    merged.name = map.name;
    for (const MapArticulation& articulation : map.articulations) {
        auto same = std::find_if(merged.articulations.begin(), merged.articulations.end(),
                                 [&](const MapArticulation& kept) { return kept.name == articulation.name; });
        if (same == merged.articulations.end())
            merged.articulations.push_back(articulation);
        else
            same->events.insert(same->events.end(), articulation.events.begin(), articulation.events.end());
    }
    return merged;
}

ArticulationMap without_idle(const ArticulationMap& map)
{
    ArticulationMap kept = map;
    kept.articulations.erase(std::remove_if(kept.articulations.begin(), kept.articulations.end(),
                                            [](const MapArticulation& a) { return a.name == QLatin1String("IDLE"); }),
                             kept.articulations.end());
    return kept;
}

bool holds_numbers(const QString& format)
{
    return format == QLatin1String("plist") || format == QLatin1String("reabank") || format == QLatin1String("csv") ||
           format == QLatin1String("tsv") || format == QLatin1String("json") || format == QLatin1String("markdown");
}

bool holds_triggers(const QString& format)
{
    return format != QLatin1String("artmap") && format != QLatin1String("reabank") &&
           format != QLatin1String("keyswitch");
}

// Whether every note and controller of the map states its second byte (the older key-switch layout states no
// velocity, which a writer makes up).
bool states_values(const ArticulationMap& map)
{
    for (const MapArticulation& articulation : map.articulations)
        for (const MapEvent& event : articulation.events)
            if (!event.data2 && (event.kind == EventKind::note_on || event.kind == EventKind::controller))
                return false;
    return true;
}

// Whether the events came back: the same kinds, channels and stated bytes (a byte the source leaves out is
// made up by a writer that needs one).
bool events_came_back(const MapArticulation& before, const MapArticulation& after)
{
    if (before.events.size() != after.events.size())
        return false;
    for (size_t e = 0; e < before.events.size(); ++e) {
        const MapEvent& a = before.events[e];
        const MapEvent& b = after.events[e];
        if (a.kind != b.kind || a.channel != b.channel || (a.data1 && a.data1 != b.data1) ||
            (a.data2 && a.data2 != b.data2))
            return false;
    }
    return true;
}

// The first difference between two readings of one content, or an empty text when they agree in every field.
QString reading_difference(const ReadOutcome& a, const ReadOutcome& b)
{
    if (a.refusal != b.refusal)
        return QStringLiteral("refusal \"%1\" against \"%2\"").arg(a.refusal, b.refusal);
    if (a.warnings != b.warnings)
        return QStringLiteral("warnings \"%1\" against \"%2\"")
            .arg(a.warnings.join(QLatin1Char(';')), b.warnings.join(QLatin1Char(';')));
    if (a.maps.size() != b.maps.size())
        return QStringLiteral("%1 maps against %2").arg(a.maps.size()).arg(b.maps.size());
    for (size_t m = 0; m < a.maps.size(); ++m) {
        const ArticulationMap& x = a.maps[m];
        const ArticulationMap& y = b.maps[m];
        if (x.name != y.name || x.vocabulary != y.vocabulary || x.from_set != y.from_set || x.extras != y.extras)
            return QStringLiteral("map \"%1\" against \"%2\"").arg(x.name, y.name);
        if (x.articulations.size() != y.articulations.size())
            return QStringLiteral("%1 articulations against %2")
                .arg(x.articulations.size())
                .arg(y.articulations.size());
        for (size_t i = 0; i < x.articulations.size(); ++i)
            if (!(x.articulations[i] == y.articulations[i]))
                return describe(x.articulations[i]) + QStringLiteral(" against ") + describe(y.articulations[i]);
    }
    return QString();
}

} // namespace

class TestMapFormatsReal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void every_host_file_converts_to_a_set_and_back();
    void host_files_keep_what_they_hold_in_their_own_format_data();
    void host_files_keep_what_they_hold_in_their_own_format();
    void corpus_sets_come_back_from_artmap_and_keyswitch_data();
    void corpus_sets_come_back_from_artmap_and_keyswitch();
    void publishers_pairs_agree();
    void corpus_sets_through_each_format_data();
    void corpus_sets_through_each_format();
    void exported_tables_read_back_as_the_save_writes();
    void host_expression_maps_convert_to_themselves();
    void corpus_sets_come_back_from_expression_maps_without_false_lines();
    void expression_map_scanner_reads_real_maps_as_the_stream_reader();
    void expression_map_writer_keeps_its_bytes_on_every_set();
};

void TestMapFormatsReal::initTestCase()
{
    if (host_files().isEmpty())
        QSKIP("../shared/hosts is absent: the real host files are not checked");
}

void TestMapFormatsReal::every_host_file_converts_to_a_set_and_back()
{
    const QStringList files = host_files();
    int maps = 0;
    for (const QString& path : files) {
        if (path.contains(QLatin1String("/licences/")) || path.endsWith(QLatin1String(".md")))
            continue;
        const MapFormat* format = format_of(path);
        QVERIFY2(format, qPrintable(path));
        const QString own = QLatin1String(format->name);
        const ReadOutcome read = format->read(read_all(path));
        if (is_broken(path)) {
            QVERIFY2(!read.ok() && read.refusal.contains(QLatin1String("not well-formed XML: line")), qPrintable(path));
            continue;
        }
        QVERIFY2(read.ok(), qPrintable(path + QStringLiteral(": ") + read.refusal));
        for (const ArticulationMap& map : read.maps) {
            WriteOptions options;
            options.file_name = QStringLiteral("map.plist");
            const WriteOutcome set = write_set(map, options);
            QVERIFY2(set.ok(), qPrintable(path + QStringLiteral(": ") + set.refusal));
            const ReadOutcome set_read = read_set(set.bytes);
            QVERIFY2(set_read.ok(), qPrintable(path + QStringLiteral(": ") + set_read.refusal));
            const WriteOutcome back = format->write(set_read.maps.front(), options);
            QVERIFY2(back.ok(), qPrintable(path + QStringLiteral(": ") + back.refusal));
            const ReadOutcome again = format->read(back.bytes);
            QVERIFY2(again.ok() && again.maps.size() == 1, qPrintable(path + QStringLiteral(": ") + again.refusal));
            const ArticulationMap& last = again.maps.front();
            QCOMPARE(last.name, map.name);
            QCOMPARE(plain(last, holds_numbers(own), holds_triggers(own), states_values(map)),
                     plain(map, holds_numbers(own), holds_triggers(own), states_values(map)));
            ++maps;
        }
    }
    QVERIFY(maps > 500);
}

void TestMapFormatsReal::host_files_keep_what_they_hold_in_their_own_format_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("artmap") << "artmap";
    QTest::newRow("keyswitch") << "keyswitch";
}

// Every real file of a format written in that format and read back gives the same maps, extras included, and
// no line; only the older key-switch layout, which states no velocity, gets its made-up 127 and the note.
void TestMapFormatsReal::host_files_keep_what_they_hold_in_their_own_format()
{
    QFETCH(QString, format);
    const MapFormat* own = format_named(format);
    int maps = 0;
    for (const QString& path : host_files()) {
        if (format_of(path) != own)
            continue;
        const ReadOutcome read = own->read(read_all(path));
        QVERIFY2(read.ok(), qPrintable(path + QStringLiteral(": ") + read.refusal));
        QVERIFY2(read.warnings.isEmpty(), qPrintable(path + QStringLiteral(": ") + read.warnings.join('\n')));
        for (const ArticulationMap& map : read.maps) {
            WriteOptions options;
            options.file_name = QFileInfo(path).fileName();
            const WriteOutcome written = own->write(map, options);
            QVERIFY2(written.losses.isEmpty(), qPrintable(path + QStringLiteral(": ") + written.losses.join('\n')));
            ArticulationMap expected = map;
            bool made_up = false;
            for (MapArticulation& articulation : expected.articulations)
                for (MapEvent& event : articulation.events)
                    if (event.kind == EventKind::note_on && !event.data2) {
                        event.data2 = 127;
                        made_up = true;
                    }
            QCOMPARE(written.notes.size(), made_up ? 1 : 0);
            if (made_up)
                QVERIFY2(written.notes.front().startsWith(QLatin1String("velocity not stated, written as 127")),
                         qPrintable(written.notes.front()));
            const ReadOutcome again = own->read(written.bytes);
            QVERIFY2(again.ok() && again.warnings.isEmpty() && again.maps.size() == 1, qPrintable(path));
            const ArticulationMap& back = again.maps.front();
            QCOMPARE(back.name, expected.name);
            QCOMPARE(back.vocabulary, expected.vocabulary);
            QCOMPARE(back.extras, expected.extras);
            QVERIFY2(back.articulations == expected.articulations, qPrintable(path + QStringLiteral(": ") + map.name));
            ++maps;
        }
    }
    QVERIFY(maps >= 30);
}

void TestMapFormatsReal::corpus_sets_come_back_from_artmap_and_keyswitch_data()
{
    host_files_keep_what_they_hold_in_their_own_format_data();
}

// Every real set written as an articulation map or key-switch list and back as a set: the way back says
// nothing (what the writer made up, a colour or a velocity, is no loss), and the way there names each field
// that did not come back, and is silent when everything did.
void TestMapFormatsReal::corpus_sets_come_back_from_artmap_and_keyswitch()
{
    QFETCH(QString, format);
    const QDir corpus(QStringLiteral(VELMORA_CORPUS_DIR "/real"));
    const QStringList sets = corpus.entryList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name);
    if (sets.isEmpty())
        QSKIP("../shared/corpus is absent");
    const MapFormat* target = format_named(format);
    int silent = 0;
    for (const QString& name : sets) {
        const ArticulationMap source = read_set(read_all(corpus.filePath(name))).maps.front();
        WriteOptions options;
        options.file_name = name;
        options.renumber = true;
        const WriteOutcome there = target->write(source, options);
        const ReadOutcome read = target->read(there.bytes);
        QVERIFY2(read.ok() && read.warnings.isEmpty(), qPrintable(name));
        const WriteOutcome back = write_set(read.maps.front(), options);
        QVERIFY2(back.losses.isEmpty(), qPrintable(name + QStringLiteral(": ") + back.losses.join('\n')));
        const ArticulationMap result = read_set(back.bytes).maps.front();
        QCOMPARE(result.articulations.size(), source.articulations.size());
        const QString lines = there.losses.join('\n');
        bool changed = false;
        for (size_t i = 0; i < source.articulations.size(); ++i) {
            const MapArticulation& before = source.articulations[i];
            const MapArticulation& after = result.articulations[i];
            QCOMPARE(after.name, before.name);
            // the field that did not come back, and the word its loss line says
            const std::pair<bool, QString> fields[] = {
                {before.symbol != after.symbol, QStringLiteral("symbol dropped")},
                {before.trigger.has_value() && !after.trigger, QStringLiteral("input trigger dropped")},
                {before.channel != after.channel, QStringLiteral("articulation channel dropped")},
                {!events_came_back(before, after), row_label(static_cast<int>(i), before.name)}};
            for (const auto& [lost, word] : fields) {
                changed = changed || lost;
                if (lost)
                    QVERIFY2(lines.contains(word), qPrintable(name + QStringLiteral(": ") + describe(before) +
                                                              QStringLiteral(" came back as ") + describe(after) +
                                                              QStringLiteral(" without a line")));
            }
        }
        if (!changed) {
            QVERIFY2(there.losses.isEmpty(), qPrintable(name + QStringLiteral(": ") + lines));
            ++silent;
        }
    }
    QVERIFY(silent > 0);
}

void TestMapFormatsReal::publishers_pairs_agree()
{
    // each publisher's folder (and each dated generation in it) holds maps of the same library; the maps are
    // matched by the file's stem, a key-switch folder by its name
    QMap<QString, QMap<QString, std::vector<std::pair<QString, ArticulationMap>>>> groups;
    for (const QString& path : host_files(QStringLiteral("/pairs/"))) {
        const QFileInfo info(path);
        const MapFormat* format = format_of(path);
        if (!format || QLatin1String(format->name) == QLatin1String("reabank") || is_broken(path))
            continue;
        const ReadOutcome read = format->read(read_all(path));
        QVERIFY2(read.ok(), qPrintable(path));
        const QString folder = info.path();
        const bool keyswitch = QLatin1String(format->name) == QLatin1String("keyswitch");
        for (const ArticulationMap& map : read.maps) {
            const QString key =
                keyswitch ? (read.maps.size() == 1 ? QStringLiteral("*") : map.name) : info.completeBaseName();
            groups[folder][key].emplace_back(QLatin1String(format->name), map);
        }
    }
    int compared = 0;
    for (auto folder = groups.begin(); folder != groups.end(); ++folder) {
        auto& keyed = folder.value();
        // a key-switch list without folders describes the folder's one map
        if (keyed.contains(QStringLiteral("*")) && keyed.size() == 2) {
            const auto loose = keyed.take(QStringLiteral("*"));
            auto& other = keyed.first();
            other.insert(other.end(), loose.begin(), loose.end());
        }
        for (auto group = keyed.begin(); group != keyed.end(); ++group) {
            const auto& members = group.value();
            for (size_t i = 0; i < members.size(); ++i)
                for (size_t j = i + 1; j < members.size(); ++j) {
                    const auto& [format_a, map_a] = members[i];
                    const auto& [format_b, map_b] = members[j];
                    ArticulationMap a = map_a;
                    ArticulationMap b = map_b;
                    const bool keyswitch =
                        format_a == QLatin1String("keyswitch") || format_b == QLatin1String("keyswitch");
                    // known: two key-switch folders are empty where the other formats hold articulations
                    if (keyswitch && (a.articulations.empty() || b.articulations.empty()))
                        continue;
                    // known: most key-switch lists leave out the IDLE articulation
                    if (keyswitch) {
                        a = without_idle(a);
                        b = without_idle(b);
                    }
                    // known: the expression maps merge articulations of one name into one slot
                    if (format_a == QLatin1String("expressionmap") || format_b == QLatin1String("expressionmap")) {
                        a = merged_by_name(a);
                        b = merged_by_name(b);
                    }
                    // the older key-switch layout (in the dated generation folders) states no velocity
                    static const QRegularExpression dated(QStringLiteral("/\\d{4}-\\d{2}-\\d{2}_[0-9a-f]+$"));
                    const bool values = !(keyswitch && dated.match(folder.key()).hasMatch());
                    QCOMPARE(plain(a, false, false, values).join(QLatin1Char('\n')),
                             plain(b, false, false, values).join(QLatin1Char('\n')));
                    ++compared;
                }
        }
    }
    QVERIFY(compared >= 30);
}

void TestMapFormatsReal::corpus_sets_through_each_format_data()
{
    QTest::addColumn<QString>("format");
    for (const MapFormat& format : map_formats())
        QTest::newRow(format.name) << QString::fromLatin1(format.name);
}

void TestMapFormatsReal::corpus_sets_through_each_format()
{
    QFETCH(QString, format);
    const QDir corpus(QStringLiteral(VELMORA_CORPUS_DIR "/real"));
    const QStringList sets = corpus.entryList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name);
    if (sets.isEmpty())
        QSKIP("../shared/corpus is absent");
    const MapFormat* target = format_named(format);
    const bool table = !holds_triggers(format) ? false : format != QLatin1String("plist") && holds_numbers(format);
    for (const QString& name : sets) {
        const ReadOutcome read = read_set(read_all(corpus.filePath(name)));
        QVERIFY2(read.ok(), qPrintable(name + QStringLiteral(": ") + read.refusal));
        const ArticulationMap& map = read.maps.front();
        WriteOptions options;
        options.file_name = name;
        WriteOutcome written = target->write(map, options);
        bool renumbered = false;
        if (!written.ok()) {
            // only a number outside 0-127 stops a bank, and the refusal names it
            QCOMPARE(format, QStringLiteral("reabank"));
            QVERIFY2(written.refusal.contains(QLatin1String("outside 0-127")) ||
                         written.refusal.contains(QLatin1String("no number")),
                     qPrintable(written.refusal));
            options.renumber = renumbered = true;
            written = target->write(map, options);
            QVERIFY2(written.ok(), qPrintable(written.refusal));
        }
        const ReadOutcome back = target->read(written.bytes);
        QVERIFY2(back.ok(), qPrintable(name + QStringLiteral(": ") + back.refusal));
        const ArticulationMap& result = back.maps.front();
        QCOMPARE(result.articulations.size(), map.articulations.size());
        const QString losses = written.losses.join(QLatin1Char('\n'));
        for (size_t i = 0; i < map.articulations.size(); ++i) {
            const MapArticulation& before = map.articulations[i];
            const MapArticulation& after = result.articulations[i];
            QCOMPARE(after.name, before.name);
            if (holds_numbers(format) && !renumbered)
                QCOMPARE(after.number, before.number);
            // the events that did not come back whole are named in a loss line of their row
            const int kept = table ? std::min<int>(1, static_cast<int>(before.events.size()))
                                   : static_cast<int>(before.events.size());
            bool same = static_cast<int>(after.events.size()) >= kept;
            for (int e = 0; same && e < kept; ++e) {
                const MapEvent& a = before.events[static_cast<size_t>(e)];
                const MapEvent& b = after.events[static_cast<size_t>(e)];
                // a byte the set leaves out is made up by a writer that needs one, and said in a note
                same = a.kind == b.kind && (!a.data1 || a.data1 == b.data1) && (!a.data2 || a.data2 == b.data2) &&
                       (a.channel == b.channel || !b.channel);
            }
            const QString row = row_label(static_cast<int>(i), before.name);
            if (!same || static_cast<int>(after.events.size()) != static_cast<int>(before.events.size()))
                QVERIFY2(losses.contains(row) || (table && before.events.size() > 1),
                         qPrintable(name + QStringLiteral(" ") + format + QStringLiteral(": ") + describe(before) +
                                    QStringLiteral(" came back as ") + describe(after) +
                                    QStringLiteral(" without a loss line")));
        }
    }
}

void TestMapFormatsReal::exported_tables_read_back_as_the_save_writes()
{
    const QDir corpus(QStringLiteral(VELMORA_CORPUS_DIR "/real"));
    const QStringList sets = corpus.entryList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name);
    if (sets.isEmpty())
        QSKIP("../shared/corpus is absent");
    for (const QString& name : sets) {
        const ArticulationSetRead read = read_articulation_set(read_all(corpus.filePath(name)));
        QVERIFY(read.ok());
        const std::vector<RowTexts> rows = shown_rows(*read.document);
        QString reason;
        const std::optional<PlistValue> saved = saved_document(rows, QStringLiteral("out.plist"), &reason);
        QVERIFY(saved);
        QByteArray expected;
        QBuffer buffer(&expected);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(write_plist_xml(*saved, &buffer, &reason));
        for (const TableText form : {TableText::csv, TableText::tsv, TableText::json, TableText::markdown}) {
            const char* format_name = form == TableText::csv    ? "csv"
                                      : form == TableText::tsv  ? "tsv"
                                      : form == TableText::json ? "json"
                                                                : "markdown";
            const ReadOutcome table = format_named(QLatin1String(format_name))->read(table_text(rows, form));
            QVERIFY2(table.ok(), qPrintable(name + QStringLiteral(": ") + table.refusal));
            WriteOptions options;
            options.file_name = QStringLiteral("out.plist");
            const WriteOutcome set = write_set(table.maps.front(), options);
            QVERIFY2(set.bytes == expected, qPrintable(name + QStringLiteral(" as ") + QLatin1String(format_name)));
        }
    }
}

// Every real expression map converted to an expression map and read back is the same map, with everything
// the reader understood beyond the shared fields, and the trip prints no line.
void TestMapFormatsReal::host_expression_maps_convert_to_themselves()
{
    int maps = 0;
    int with_extras = 0;
    for (const QString& path : host_files()) {
        if (!path.endsWith(QLatin1String(".expressionmap"), Qt::CaseInsensitive) || is_broken(path))
            continue;
        const ReadOutcome read = read_expression_map(read_all(path));
        QVERIFY2(read.ok(), qPrintable(path + QStringLiteral(": ") + read.refusal));
        const ArticulationMap& map = read.maps.front();
        WriteOptions options;
        options.file_name = QFileInfo(path).fileName();
        const WriteOutcome written = write_expression_map(map, options);
        QVERIFY2(written.losses.isEmpty(), qPrintable(path + QStringLiteral(": ") + written.losses.join(u'\n')));
        const ReadOutcome again = read_expression_map(written.bytes);
        QVERIFY2(again.ok(), qPrintable(path + QStringLiteral(": ") + again.refusal));
        QCOMPARE(again.warnings, read.warnings);
        const ArticulationMap& back = again.maps.front();
        QCOMPARE(back.name, map.name);
        QVERIFY2(back.extras == map.extras, qPrintable(path));
        QCOMPARE(back.articulations.size(), map.articulations.size());
        for (size_t i = 0; i < map.articulations.size(); ++i)
            QVERIFY2(back.articulations[i] == map.articulations[i],
                     qPrintable(path + QStringLiteral(": ") + describe(map.articulations[i])));
        with_extras += !map.extras.empty() ||
                       std::any_of(map.articulations.begin(), map.articulations.end(),
                                   [](const MapArticulation& articulation) { return !articulation.extras.empty(); });
        ++maps;
    }
    QVERIFY(maps >= 45);
    // the host-written maps hold several visuals per slot, note changers on a channel and their own lists
    QVERIFY2(with_extras >= 15, qPrintable(QString::number(with_extras)));
}

// Every real set written as an expression map and read back gives its rows to a set without a line: what the
// expression-map writer made up (visuals, colour, symbol and group 0, the note changer's channel) is no loss.
void TestMapFormatsReal::corpus_sets_come_back_from_expression_maps_without_false_lines()
{
    const QDir corpus(QStringLiteral(VELMORA_CORPUS_DIR "/real"));
    const QStringList sets = corpus.entryList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name);
    if (sets.isEmpty())
        QSKIP("../shared/corpus is absent");
    for (const QString& name : sets) {
        const ReadOutcome read = read_set(read_all(corpus.filePath(name)));
        QVERIFY2(read.ok(), qPrintable(name + QStringLiteral(": ") + read.refusal));
        WriteOptions options;
        options.file_name = name;
        const WriteOutcome written = write_expression_map(read.maps.front(), options);
        const ReadOutcome back = read_expression_map(written.bytes);
        QVERIFY2(back.ok(), qPrintable(name + QStringLiteral(": ") + back.refusal));
        const WriteOutcome set = write_set(back.maps.front(), options);
        QVERIFY2(set.losses.isEmpty(), qPrintable(name + QStringLiteral(": ") + set.losses.join(u'\n')));
        QCOMPARE(back.maps.front().articulations.size(), read.maps.front().articulations.size());
    }
}

// The quick scanner on every real expression map and on our writer's map of every real set: where it reads the
// file itself, it gives exactly the stream reader's map; our own maps it always reads itself.
void TestMapFormatsReal::expression_map_scanner_reads_real_maps_as_the_stream_reader()
{
    int scanned_hosts = 0;
    for (const QString& path : host_files()) {
        if (!path.endsWith(QLatin1String(".expressionmap"), Qt::CaseInsensitive))
            continue;
        const QByteArray content = read_all(path);
        const ReadOutcome full = read_expression_map_fully(content);
        const std::optional<ReadOutcome> scanned = scan_expression_map_only(content);
        if (scanned) {
            ++scanned_hosts;
            QVERIFY2(full.ok(), qPrintable(path + QStringLiteral(": scanned, yet refused: ") + full.refusal));
            const QString difference = reading_difference(*scanned, full);
            QVERIFY2(difference.isEmpty(), qPrintable(path + QStringLiteral(": ") + difference));
        }
        const QString difference = reading_difference(read_expression_map(content), full);
        QVERIFY2(difference.isEmpty(), qPrintable(path + QStringLiteral(": ") + difference));
    }
    const QDir corpus(QStringLiteral(VELMORA_CORPUS_DIR "/real"));
    const QStringList sets = corpus.entryList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name);
    if (sets.isEmpty())
        QSKIP("../shared/corpus is absent");
    for (const QString& name : sets) {
        const ReadOutcome read = read_set(read_all(corpus.filePath(name)));
        QVERIFY2(read.ok(), qPrintable(name + QStringLiteral(": ") + read.refusal));
        WriteOptions options;
        options.file_name = name;
        const QByteArray written = write_expression_map(read.maps.front(), options).bytes;
        const std::optional<ReadOutcome> scanned = scan_expression_map_only(written);
        QVERIFY2(scanned, qPrintable(name + QStringLiteral(": the scanner declined our own map")));
        const QString difference = reading_difference(*scanned, read_expression_map_fully(written));
        QVERIFY2(difference.isEmpty(), qPrintable(name + QStringLiteral(": ") + difference));
    }
    // most host maps are in the plain shape (a few carry comments)
    QVERIFY2(scanned_hosts >= 40, qPrintable(QString::number(scanned_hosts)));
}

// The writer's maps of every real set, with their loss lines, keep their checksum: the writer's bytes are
// those of before it was tuned for speed (the tuning must not move a byte); the sum last moved when a loss that
// only one row has came to name that row.
void TestMapFormatsReal::expression_map_writer_keeps_its_bytes_on_every_set()
{
    const QDir corpus(QStringLiteral(VELMORA_CORPUS_DIR "/real"));
    const QStringList sets = corpus.entryList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name);
    if (sets.isEmpty())
        QSKIP("../shared/corpus is absent");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& name : sets) {
        const ReadOutcome read = read_set(read_all(corpus.filePath(name)));
        QVERIFY2(read.ok(), qPrintable(name + QStringLiteral(": ") + read.refusal));
        WriteOptions options;
        options.file_name = name;
        const WriteOutcome written = write_expression_map(read.maps.front(), options);
        hash.addData(written.bytes);
        hash.addData(written.losses.join(QLatin1Char('\n')).toUtf8());
    }
    QCOMPARE(QString::fromLatin1(hash.result().toHex()),
             QStringLiteral("7c868b828d8c4b74008412aeb589c3fcdf4fdc83b593a2fd75f6b8b8bb073f75"));
}

QTEST_GUILESS_MAIN(TestMapFormatsReal)
#include "test_map_formats_real.moc"
