// velmora-cli keymap run as a process: small sets and the real corpus drawn as SVG and read back, keys laid out
// as a piano has them, every note output and switch named on its own key, conflicts marked, HTML and errors.
#include "test_paths.h"

#include "files/articulation_set.h"
#include "plist/plist_value.h"
#include "plist/plist_xml_writer.h"
#include "keymap/keymap_model.h"
#include "keymap/svg_writer.h"
#include "table/midi_vocabulary.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QRectF>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

using velmora::PlistValue;

namespace {

// exit_code stays -1 when the process did not end normally within the wait, and out and err then
// stay empty, so any test comparing the exit code fails.
struct RunResult {
    int exit_code = -1;
    QByteArray out;
    QByteArray err;
};

// Starts the program at VELMORA_CLI_PATH and waits up to 60 seconds; a timeout or crash returns
// the default RunResult, and both streams are read only after the process has finished.
RunResult run_cli(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VELMORA_CLI_PATH), arguments);
    RunResult result;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return result;
    result.exit_code = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    return result;
}

// Every keymap run is the CLI with the keymap subcommand put before the test's own arguments.
RunResult run_keymap(const QStringList& arguments)
{
    return run_cli(QStringList{QStringLiteral("keymap")} + arguments);
}

PlistValue integer(qint64 value)
{
    return PlistValue::make_integer(value);
}

// Builds one event dict with Status and only the keys whose values are given, so a test can leave
// MB1, the value or the channel out entirely; the value goes into ValueLow.
PlistValue midi_event(const QString& status, std::optional<qint64> mb1, std::optional<qint64> value = std::nullopt,
                      std::optional<qint64> channel = std::nullopt)
{
    PlistValue dict = PlistValue::make_dict();
    dict.insert(QStringLiteral("Status"), PlistValue::make_string(status));
    if (mb1)
        dict.insert(QStringLiteral("MB1"), integer(*mb1));
    if (value)
        dict.insert(QStringLiteral("ValueLow"), integer(*value));
    if (channel)
        dict.insert(QStringLiteral("MidiChannel"), integer(*channel));
    return dict;
}

// Output is always written as an array, empty when no events are given, so an articulation without
// output events is still well formed; the channel is set on the articulation only when given.
PlistValue articulation(qint64 id, const QString& name, const std::vector<PlistValue>& outputs,
                        std::optional<qint64> channel = std::nullopt)
{
    PlistValue dict = PlistValue::make_dict();
    dict.insert(QStringLiteral("ID"), integer(id));
    dict.insert(QStringLiteral("Name"), PlistValue::make_string(name));
    if (channel)
        dict.insert(QStringLiteral("MidiChannel"), integer(*channel));
    PlistValue list = PlistValue::make_array();
    for (const PlistValue& output : outputs)
        list.append(output);
    dict.insert(QStringLiteral("Output"), list);
    return dict;
}

// A switch is an event dict with an ID and an optional ValueLow and ValueHigh; a missing bound is
// left out of the dict, and the fixtures treat it as 0 or 127.
PlistValue switch_of(qint64 id, const QString& status, qint64 mb1, std::optional<qint64> low = std::nullopt,
                     std::optional<qint64> high = std::nullopt)
{
    PlistValue dict = midi_event(status, mb1);
    dict.insert(QStringLiteral("ID"), integer(id));
    if (low)
        dict.insert(QStringLiteral("ValueLow"), integer(*low));
    if (high)
        dict.insert(QStringLiteral("ValueHigh"), integer(*high));
    return dict;
}

// The root always holds Name, Articulations and Switches, even when both lists are empty, so a
// fixture differs from another only in its rows.
PlistValue set_of(const std::vector<PlistValue>& articulations, const std::vector<PlistValue>& switches = {})
{
    PlistValue root = PlistValue::make_dict();
    root.insert(QStringLiteral("Name"), PlistValue::make_string(QStringLiteral("Fixture")));
    PlistValue list = PlistValue::make_array();
    for (const PlistValue& a : articulations)
        list.append(a);
    root.insert(QStringLiteral("Articulations"), list);
    PlistValue switch_list = PlistValue::make_array();
    for (const PlistValue& s : switches)
        switch_list.append(s);
    root.insert(QStringLiteral("Switches"), switch_list);
    return root;
}

// What a test reads back from a map's SVG.
struct ParsedMap {
    // Holds the reader's error text with its line number, empty when the SVG parsed.
    QString error;
    // Set when any attribute name contains href, any attribute value holds a url( reference
    // starting with h, or an image, script or foreignObject element appears.
    bool external_reference = false;
    // Each key's rectangle by MIDI note, split by the key group's class ending in black or not.
    QMap<int, QRectF> white_keys;
    QMap<int, QRectF> black_keys;
    // Counts the g elements whose class starts with "key ", one per drawn key.
    int key_groups = 0;
    // The data-conflict attribute of each key group that has one, by note.
    QMap<int, QString> key_conflicts;
    QMap<QString, QMap<int, QString>> labels; // side -> note -> text
    QMap<QString, QList<double>> label_x;     // side -> x of every label
    QMap<int, QString> footnotes;             // note -> whole text
    std::set<QString> conflicts;              // "rule #n"
    // The attributes of every element with class event-row, one per row of the event table.
    QList<QXmlStreamAttributes> event_rows;
    bool no_keys_text = false;
    QString without_output;
};

QRectF rect_of(const QXmlStreamAttributes& a)
{
    return QRectF(a.value(QLatin1String("x")).toDouble(), a.value(QLatin1String("y")).toDouble(),
                  a.value(QLatin1String("width")).toDouble(), a.value(QLatin1String("height")).toDouble());
}

// Walks the start elements once; key_note holds the note of the last key group until the next rect
// is read as that key's shape, then goes back to -1 so later rects, such as label backgrounds, are
// not taken for keys.
ParsedMap parse_map(const QByteArray& svg)
{
    ParsedMap map;
    QXmlStreamReader xml(svg);
    int key_note = -1;
    bool key_black = false;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const QString cls = a.value(QLatin1String("class")).toString();
        for (const QXmlStreamAttribute& attribute : a) {
            // Any href, in any namespace, or a url( pointing outside the document would make the
            // picture fetch something when shown, and the tests require it to stand alone.
            if (attribute.name().contains(QLatin1String("href")) || attribute.value().contains(QLatin1String("url(h")))
                map.external_reference = true;
        }
        if (xml.name() == QLatin1String("image") || xml.name() == QLatin1String("script") ||
            xml.name() == QLatin1String("foreignObject"))
            map.external_reference = true;
        if (xml.name() == QLatin1String("g") && cls.startsWith(QLatin1String("key "))) {
            ++map.key_groups;
            key_note = a.value(QLatin1String("data-note")).toInt();
            key_black = cls.endsWith(QLatin1String("black"));
            if (a.hasAttribute(QLatin1String("data-conflict")))
                map.key_conflicts[key_note] = a.value(QLatin1String("data-conflict")).toString();
        } else if (xml.name() == QLatin1String("rect") && key_note >= 0) {
            (key_black ? map.black_keys : map.white_keys)[key_note] = rect_of(a);
            key_note = -1;
        } else if (cls == QLatin1String("output-label") || cls == QLatin1String("switch-label")) {
            // The side is the class up to its dash, so labels are filed under output or switch.
            const QString side = cls.left(cls.indexOf(QLatin1Char('-')));
            map.label_x[side].append(a.value(QLatin1String("x")).toDouble());
            // readElementText reads up to the element's end and stops with an error on a child
            // element, so a label holding nested markup shows up in map.error.
            map.labels[side][a.value(QLatin1String("data-note")).toInt()] = xml.readElementText();
        } else if (cls == QLatin1String("footnote")) {
            // Footnotes sharing a note are joined with one space, so a footnote split over several
            // text elements reads as one text.
            QString& text = map.footnotes[a.value(QLatin1String("data-note")).toInt()];
            text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + xml.readElementText();
        } else if (cls == QLatin1String("conflict-item")) {
            // Stored as "rule #n" in a set, so an item that appears twice counts once.
            map.conflicts.insert(a.value(QLatin1String("data-rule")).toString() + QStringLiteral(" #") +
                                 a.value(QLatin1String("data-conflict")).toString());
        } else if (cls == QLatin1String("event-row")) {
            map.event_rows.append(a);
        } else if (cls == QLatin1String("without-output")) {
            map.without_output += xml.readElementText();
        } else if (cls == QLatin1String("no-keys")) {
            map.no_keys_text = true;
        }
    }
    if (xml.hasError())
        map.error = xml.errorString() + QStringLiteral(" at line ") + QString::number(xml.lineNumber());
    return map;
}

// Keys as a piano has them: one key per shown note, the white keys side by side without gaps, each black key
// over the line between its two white neighbours and shorter than them.
void verify_keyboard(const ParsedMap& map, int first, int last)
{
    // The shown range must hold exactly one key group and one key rect per note; first must be a
    // white key, and the last shown note is the higher of the last white and the last black key.
    QCOMPARE(map.key_groups, last - first + 1);
    QCOMPARE(map.white_keys.size() + map.black_keys.size(), last - first + 1);
    QCOMPARE(map.white_keys.firstKey(), first);
    QCOMPARE(map.white_keys.lastKey() > map.black_keys.lastKey() ? map.white_keys.lastKey() : map.black_keys.lastKey(),
             last);
    const QList<int> whites = map.white_keys.keys();
    // whites lists the white notes in ascending order, so neighbouring entries are neighbouring
    // white keys; they must touch within 0.11 and share one height.
    for (int i = 1; i < whites.size(); ++i) {
        const QRectF left = map.white_keys[whites[i - 1]];
        const QRectF right = map.white_keys[whites[i]];
        QVERIFY2(qAbs(left.right() - right.left()) < 0.11, qPrintable(QStringLiteral("gap at %1").arg(whites[i])));
        QCOMPARE(left.height(), right.height());
    }
    for (auto it = map.black_keys.cbegin(); it != map.black_keys.cend(); ++it) {
        const int note = it.key();
        // A black key needs white keys on both sides, so the range can neither start nor end on
        // one; it must straddle the right edge of its lower neighbour, be shorter, and share its
        // top.
        QVERIFY2(map.white_keys.contains(note - 1) && map.white_keys.contains(note + 1),
                 qPrintable(QStringLiteral("black key %1 lacks a white neighbour").arg(note)));
        const double line = map.white_keys[note - 1].right();
        QVERIFY(it->left() < line && it->right() > line);
        QVERIFY(it->height() < map.white_keys[note - 1].height());
        QCOMPARE(it->top(), map.white_keys[note - 1].top());
    }
}

// Labels stand in their own columns, so no two of one side come closer than a line of their text.
void verify_label_columns(const ParsedMap& map)
{
    // Each side is checked on its own, so an output label and a switch label may stand at the same
    // x.
    for (const QList<double>& xs : map.label_x) {
        QList<double> sorted = xs;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 1; i < sorted.size(); ++i)
            QVERIFY2(sorted[i] - sorted[i - 1] >= 11.0, "two labels share a column");
    }
}

// The name stands in its key's label, or, when the label was cut short, in the label's footnote.
void verify_named(const ParsedMap& map, const QString& side, int note, const QString& name)
{
    // The label is taken as cut when it holds U+2026; the failure message names the note through
    // MIDI_NOTES.
    const QString label = map.labels.value(side).value(note);
    const bool cut = label.contains(QChar(0x2026));
    QVERIFY2(
        cut ? map.footnotes.value(note).contains(name) : label.contains(name),
        qPrintable(QStringLiteral("%1 \"%2\" not on %3: \"%4\"").arg(side, name, velmora::MIDI_NOTES.at(note), label)));
}

// One name expected on one key; side is output or switch, matching the label classes, and the name
// only has to be contained in the label or footnote.
struct OnKey {
    QString side;
    int note;
    QString name;
};

// One keymap fixture: the set, extra arguments, the expected shown range from first to last, and
// counts compared exactly against what parse_map reads.
struct MapCase {
    PlistValue document;
    QStringList arguments;
    int first = 0;
    int last = 0;
    std::vector<OnKey> on_keys;
    // Compared as a whole map, so a key marked without being listed here fails the test.
    QMap<int, QString> conflict_keys;
    // The number of distinct "rule #n" conflict items.
    int conflicts = 0;
    int event_rows = 0;
    // The number of notes with footnotes, which is the number of keys whose label was cut.
    int cut_labels = 0;
    // The exact text of the without-output line, empty when every articulation has an output
    // event.
    QString without_output;
    QMap<int, QString> exact_labels; // output labels that must read exactly so
};

// Calls make with 0 to count - 1 in order and keeps the results in that order.
std::vector<PlistValue> numbered(int count, const std::function<PlistValue(int)>& make)
{
    std::vector<PlistValue> list;
    for (int i = 0; i < count; ++i)
        list.push_back(make(i));
    return list;
}

// The conflicts check reports, as groups of linked places: each switch-conflict or duplicate-output problem
// links its switch or row with the earlier one its message names. "rule a,b,c", positions from 1.
QStringList check_groups(const QByteArray& json)
{
    // Per rule, a union-find forest over places counted from 1; a place missing from the map is
    // its own root.
    QMap<QString, QMap<int, int>> parent; // rule -> place -> linked place (a tree by union)
    const auto root_of = [](QMap<int, int>& links, int place) {
        while (links.value(place, place) != place)
            place = links.value(place);
        return place;
    };
    // Reads files[].problems[] from check's JSON output; only switch-conflict and duplicate-output
    // problems take part.
    const QJsonArray files = QJsonDocument::fromJson(json).object().value(QLatin1String("files")).toArray();
    const QRegularExpression named(QStringLiteral("(?:switch|row) (\\d+)"));
    for (const QJsonValue file : files) {
        for (const QJsonValue problem : file.toObject().value(QLatin1String("problems")).toArray()) {
            const QJsonObject p = problem.toObject();
            const QString rule = p.value(QLatin1String("rule")).toString();
            if (rule != QLatin1String("switch-conflict") && rule != QLatin1String("duplicate-output"))
                continue;
            // The problem's switch or articulation index counts from 0, while the message names
            // its partner as "switch N" or "row N" counting from 1, hence the + 1 below.
            const QJsonValue index =
                p.value(QLatin1String(rule == QLatin1String("switch-conflict") ? "switch" : "articulation"));
            const QRegularExpressionMatch match = named.match(p.value(QLatin1String("message")).toString());
            if (!match.hasMatch())
                return {QStringLiteral("unnamed partner: ") + p.value(QLatin1String("message")).toString()};
            QMap<int, int>& links = parent[rule];
            const int a = root_of(links, index.toInt() + 1);
            const int b = root_of(links, match.captured(1).toInt());
            // Both roots are inserted as keys so they appear in the groups, then the larger root
            // points to the smaller; each group's root is its lowest place. Example: index 2 with
            // message "switch 1" links 3 to 1 and gives "switch-conflict 1,3".
            links[a] = a;
            links[b] = b;
            links[std::max(a, b)] = std::min(a, b);
        }
    }
    QStringList groups;
    for (auto rule = parent.begin(); rule != parent.end(); ++rule) {
        QMap<int, QStringList> members;
        // The keys come out in ascending order, so each group lists its places in ascending order.
        for (const int place : rule->keys())
            members[root_of(*rule, place)].append(QString::number(place));
        for (const QStringList& group : members)
            groups.append(rule.key() + QLatin1Char(' ') + group.join(QLatin1Char(',')));
    }
    // Sorted so the list can be compared with map_groups without depending on rule or group order.
    groups.sort();
    return groups;
}

// The conflicts the map lists in its HTML page, in the same form.
QStringList map_groups(const QByteArray& html)
{
    QStringList groups;
    // Takes each conflict item of the HTML page, its rule and its list of rows or switches, and
    // drops the spaces so "1, 2, 3" becomes "1,2,3", the form check_groups gives.
    const QRegularExpression item(
        QStringLiteral("<li class=\"conflict\" data-rule=\"([a-z-]+)\">! (?:rows|switches) ([0-9, ]+) \\("));
    for (QRegularExpressionMatchIterator it = item.globalMatch(QString::fromUtf8(html)); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        groups.append(match.captured(1) + QLatin1Char(' ') + match.captured(2).remove(QLatin1Char(' ')));
    }
    groups.sort();
    return groups;
}

// Builds a dict from free entries, for events midi_event cannot make, such as one without MB1 or
// with a text MB1 or bound.
PlistValue dict_of(std::initializer_list<std::pair<QString, PlistValue>> entries)
{
    PlistValue dict = PlistValue::make_dict();
    for (const auto& entry : entries)
        dict.insert(entry.first, entry.second);
    return dict;
}

} // namespace

// The QTest data tables need these types registered as metatypes to use them as columns.
Q_DECLARE_METATYPE(MapCase)
Q_DECLARE_METATYPE(std::vector<PlistValue>)

class TestKeymap : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fixtures_data();
    void fixtures();
    void corpus_data();
    void corpus();
    void html_page();
    void agrees_with_check_data();
    void agrees_with_check();
    void unsafe_names();
    void titles_wrap_inside_the_picture();
    void long_words_wrap_whole();
    void shared_long_names_stay_short();
    void lists_show_their_first_entries_data();
    void lists_show_their_first_entries();
    void exit_statuses_data();
    void exit_statuses();

private:
    QString write_set(const QString& name, const PlistValue& document);
    // One temporary directory for the whole run; write_set reuses file names, so a later write
    // replaces an earlier fixture.
    QTemporaryDir dir;
};

void TestKeymap::initTestCase()
{
    // Every write_set and output path lives in dir, so nothing can run without it.
    QVERIFY(dir.isValid());
}

// qFatal stops the whole run, because QVERIFY cannot be used in a function that returns a value.
QString TestKeymap::write_set(const QString& name, const PlistValue& document)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    QString reason;
    if (!file.open(QIODevice::WriteOnly) || !velmora::write_plist_xml(document, &file, &reason))
        qFatal("cannot write %s: %s", qPrintable(path), qPrintable(reason));
    return path;
}

void TestKeymap::fixtures_data()
{
    QTest::addColumn<MapCase>("fixture");
    const QString note_on = QStringLiteral("Note On");
    const QString controller = QStringLiteral("Controller");

    // With no note to show, the keyboard falls back to notes 60 to 83, two octaves from C3, and
    // the no-keys text appears since no label is expected.
    MapCase empty;
    empty.document = set_of({});
    empty.first = 60;
    empty.last = 83;
    QTest::newRow("no notes: C3 and the octave above, no labels") << empty;

    // Each of the 128 articulations plays its own note, so every key from 0 to 127 carries exactly
    // one output label.
    MapCase every;
    every.document = set_of(numbered(
        128, [&](int i) { return articulation(1000 + i, QStringLiteral("Art %1").arg(i), {midi_event(note_on, i)}); }));
    every.last = 127;
    for (int i = 0; i < 128; ++i)
        every.on_keys.push_back({QStringLiteral("output"), i, QStringLiteral("Art %1").arg(i)});
    QTest::newRow("every note: all 128 keys, each named") << every;

    // Soft and Loud share note 36 but differ in ValueLow, so they share a key without conflict;
    // Echo A and Echo B are equal in every field, so key 40 is marked duplicate-output.
    MapCase one_key;
    one_key.document = set_of({articulation(1, QStringLiteral("Soft"), {midi_event(note_on, 36, 40)}),
                               articulation(2, QStringLiteral("Loud"), {midi_event(note_on, 36, 120)}),
                               articulation(3, QStringLiteral("Echo A"), {midi_event(note_on, 40, 100)}),
                               articulation(4, QStringLiteral("Echo B"), {midi_event(note_on, 40, 100)})});
    // The shown range runs from the C of the lowest note, 36, to 59, two full octaves.
    one_key.first = 36;
    one_key.last = 59;
    one_key.on_keys = {{QStringLiteral("output"), 36, QStringLiteral("Soft")},
                       {QStringLiteral("output"), 36, QStringLiteral("Loud")},
                       {QStringLiteral("output"), 40, QStringLiteral("Echo A")},
                       {QStringLiteral("output"), 40, QStringLiteral("Echo B")}};
    one_key.conflict_keys = {{40, QStringLiteral("duplicate-output")}};
    one_key.conflicts = 1;
    // articulations sharing a key showed the same names with nothing to tell them apart
    one_key.exact_labels = {{36, QStringLiteral("Soft [value 40] \u00b7 Loud [value 120]")},
                            {40, QStringLiteral("! Echo A [value 100] \u00b7 ! Echo B [value 100]")}};
    QTest::newRow("two on one key: other values share it, equal outputs conflict") << one_key;

    // Three outputs on notes 24 to 26 and switches on 48 to 53, so the range runs from 24 to 59;
    // switch ID 9 matches no articulation, and its label says so.
    MapCase switches;
    switches.document =
        set_of({articulation(1, QStringLiteral("Legato"), {midi_event(note_on, 24)}),
                articulation(2, QStringLiteral("Staccato"), {midi_event(note_on, 25)}),
                articulation(3, QStringLiteral("Pizz"), {midi_event(note_on, 26)})},
               {switch_of(1, note_on, 48, 0, 63), switch_of(2, note_on, 48, 60, 127), switch_of(3, note_on, 50, 0, 63),
                switch_of(1, note_on, 50, 64, 127), switch_of(3, note_on, 52), switch_of(2, note_on, 52, 100, 110),
                switch_of(9, note_on, 53)});
    switches.first = 24;
    switches.last = 59;
    switches.on_keys = {{QStringLiteral("switch"), 48, QStringLiteral("Legato")},
                        {QStringLiteral("switch"), 48, QStringLiteral("Staccato")},
                        {QStringLiteral("switch"), 50, QStringLiteral("Pizz")},
                        {QStringLiteral("switch"), 50, QStringLiteral("Legato")},
                        {QStringLiteral("switch"), 53, QStringLiteral("no articulation has ID 9")},
                        {QStringLiteral("output"), 24, QStringLiteral("Legato")}};
    // 0-63 and 60-127 overlap; 0-63 and 64-127 do not; missing bounds (0-127) cover 100-110
    switches.conflict_keys = {{48, QStringLiteral("switch-conflict")}, {52, QStringLiteral("switch-conflict")}};
    switches.conflicts = 2;
    QTest::newRow("switch conflicts: overlapping ranges, missing bounds 0 and 127") << switches;

    // No note output or note switch exists, so the keyboard falls back to 60 to 83 with no labels;
    // the two CC 20 switches overlap at 64, which counts as a conflict without marking any key.
    MapCase controllers;
    controllers.document =
        set_of({articulation(1, QStringLiteral("Mute"), {midi_event(controller, 1, 0)}),
                articulation(2, QStringLiteral("Open"), {midi_event(controller, 1, 127)}),
                articulation(3, QStringLiteral("Bend"), {midi_event(QStringLiteral("Pitch Bend"), {})}),
                articulation(4, QStringLiteral("Idle"), {})},
               {switch_of(1, controller, 20, 0, 64), switch_of(2, controller, 20, 64, 127)});
    controllers.first = 60;
    controllers.last = 83;
    controllers.conflicts = 1;
    // Five table rows: the three non-note outputs and the two controller switches. Idle has no
    // output event, so it is named on the without-output line by its row, 4, counting from 1.
    controllers.event_rows = 5;
    controllers.without_output = QStringLiteral("Without an output event: Idle (row 4)");
    QTest::newRow("controller-only: a table below an empty keyboard, CC switch conflict") << controllers;

    // An MB1 of 200 lies outside every key; a missing MB1 is drawn on note 0; a note output beside
    // a controller event is drawn on its key while the controller event goes to the table.
    MapCase odd_notes;
    odd_notes.document =
        set_of({articulation(1, QStringLiteral("Too high"), {midi_event(note_on, 200)}),
                articulation(2, QStringLiteral("No MB1"), {midi_event(note_on, {})}),
                articulation(3, QStringLiteral("Both"), {midi_event(note_on, 127), midi_event(controller, 7)}),
                articulation(4, QStringLiteral("Own channel"), {midi_event(note_on, 5, {}, 3)}, 0),
                articulation(5, QStringLiteral("Release"), {midi_event(QStringLiteral("Note Off"), 7)}),
                articulation(6, QStringLiteral("Same channel"), {midi_event(note_on, 9, {}, 2)}, 2)});
    // --range all shows every note from 0 to 127 whatever the outputs need.
    odd_notes.arguments = QStringList{QStringLiteral("--range"), QStringLiteral("all")};
    odd_notes.last = 127;
    // An event channel of 3 against an articulation channel of 0 is shown as ch 4, channels being
    // shown counted from 1.
    odd_notes.on_keys = {{QStringLiteral("output"), 0, QStringLiteral("No MB1")},
                         {QStringLiteral("output"), 127, QStringLiteral("Both")},
                         {QStringLiteral("output"), 5, QStringLiteral("Own channel [ch 4]")},
                         {QStringLiteral("output"), 7, QStringLiteral("Release [Note Off]")}};
    // the channel shows only where it differs from the articulation's own
    odd_notes.exact_labels = {{9, QStringLiteral("Same channel")}};
    odd_notes.event_rows = 2;
    QTest::newRow("range all; MB1 200 beside the keys, a missing one on C-2, every output") << odd_notes;

    // a keyswitch written "Note ON" or "NoteOn" was moved to the table instead of being drawn on its key
    MapCase loose;
    loose.document = set_of({articulation(1, QStringLiteral("Hard"), {midi_event(QStringLiteral("Note ON"), 30)}),
                             articulation(2, QStringLiteral("Soft"), {midi_event(QStringLiteral("NoteOn"), 31)}),
                             articulation(3, QStringLiteral("Swell"), {midi_event(QStringLiteral("Note Up"), 32)})},
                            {switch_of(1, QStringLiteral("note on"), 50)});
    loose.first = 24;
    loose.last = 59;
    loose.on_keys = {{QStringLiteral("switch"), 50, QStringLiteral("Hard [note on: unknown status]")}};
    loose.exact_labels = {{30, QStringLiteral("Hard [Note ON: unknown status]")},
                          {31, QStringLiteral("Soft [NoteOn: unknown status]")}};
    loose.event_rows = 1; // "Note Up" names no note status: it stays in the table
    QTest::newRow("note statuses in another case or without a space: on their keys, marked") << loose;

    // 128 long names over the eight notes 120 to 127, 16 per key; ValueLow i keeps every output
    // distinct, so no conflict is expected.
    MapCase many;
    const QString long_name = QStringLiteral("Sustain with a rather long name number %1");
    many.document = set_of(numbered(
        128, [&](int i) { return articulation(1000 + i, long_name.arg(i), {midi_event(note_on, 120 + i % 8, i)}); }));
    many.first = 108;
    many.last = 127;
    for (int i = 0; i < 128; ++i)
        many.on_keys.push_back({QStringLiteral("output"), 120 + i % 8, long_name.arg(i)});
    // All eight labels are too long and get cut, and each name must then be found whole in its
    // key's footnote.
    many.cut_labels = 8;
    QTest::newRow("128 rows on the top eight keys: labels cut, names listed whole") << many;
}

// Every row writes fixture.plist anew, runs keymap with the row's arguments and checks the SVG on
// standard output against each expectation of the MapCase.
void TestKeymap::fixtures()
{
    QFETCH(MapCase, fixture);
    const QString path = write_set(QStringLiteral("fixture.plist"), fixture.document);
    const RunResult result = run_keymap(QStringList{path} + fixture.arguments);
    QCOMPARE(result.exit_code, 0);
    // A successful run must write nothing to standard error.
    QVERIFY(result.err.isEmpty());
    const ParsedMap map = parse_map(result.out);
    QVERIFY2(map.error.isEmpty(), qPrintable(map.error));
    QVERIFY(!map.external_reference);
    verify_keyboard(map, fixture.first, fixture.last);
    verify_label_columns(map);
    int labels = 0;
    for (const QMap<int, QString>& side : map.labels)
        labels += side.size();
    // The no-keys text appears exactly when the fixture expects no name on any key.
    QCOMPARE(map.no_keys_text, fixture.on_keys.empty());
    for (const OnKey& expected : fixture.on_keys)
        verify_named(map, expected.side, expected.note, expected.name);
    for (auto it = fixture.exact_labels.cbegin(); it != fixture.exact_labels.cend(); ++it)
        QCOMPARE(map.labels.value(QStringLiteral("output")).value(it.key()), it.value());
    QCOMPARE(map.key_conflicts, fixture.conflict_keys);
    QCOMPARE(static_cast<int>(map.conflicts.size()), fixture.conflicts);
    QCOMPARE(map.event_rows.size(), fixture.event_rows);
    QCOMPARE(map.footnotes.size(), fixture.cut_labels);
    QCOMPARE(map.without_output, fixture.without_output);
}

void TestKeymap::corpus_data()
{
    // One row per XML set in the corpus's real directory, named after the file; the whole test is
    // skipped when the corpus is absent.
    QTest::addColumn<QString>("path");
    const QDir corpus(QStringLiteral(VELMORA_CORPUS_DIR));
    if (!corpus.exists(QStringLiteral("real")))
        QSKIP("the corpus of real sets (../shared/corpus) is not here");
    for (const QString& name : QDir(corpus.filePath(QStringLiteral("real"))).entryList({QStringLiteral("*.plist")}))
        QTest::newRow(qPrintable(name)) << corpus.filePath(QStringLiteral("real/") + name);
}

// Every real set draws; its binary twin draws the very same picture; every note output is named on its key.
void TestKeymap::corpus()
{
    QFETCH(QString, path);
    // The real sets give no expected range, so the range is read from the picture: it must start
    // on a C, a note that is a multiple of 12, and span at least two octaves.
    const RunResult result = run_keymap({path});
    QCOMPARE(result.exit_code, 0);
    const ParsedMap map = parse_map(result.out);
    QVERIFY2(map.error.isEmpty(), qPrintable(map.error));
    QVERIFY(!map.external_reference);
    const int first = map.white_keys.firstKey();
    const int last = std::max(map.white_keys.lastKey(), map.black_keys.isEmpty() ? 0 : map.black_keys.lastKey());
    QCOMPARE(first % 12, 0);
    QVERIFY(last - first + 1 >= 24);
    verify_keyboard(map, first, last);
    verify_label_columns(map);

    // A binary copy of the set under real-binary, where one exists, must give the same bytes on
    // standard output.
    const QString twin = QString(path).replace(QStringLiteral("/real/"), QStringLiteral("/real-binary/"));
    if (QFile::exists(twin))
        QCOMPARE(run_keymap({twin}).out, result.out);

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The set is read again in-process to know, for each articulation, which note its first output
    // event names.
    const velmora::ArticulationSetRead read = velmora::read_articulation_set(file.readAll());
    QVERIFY(read.ok());
    const PlistValue* articulations = read.document->find(QStringLiteral("Articulations"));
    for (int i = 0; articulations && i < articulations->size(); ++i) {
        const PlistValue& a = articulations->at(i);
        const PlistValue* output = a.find(QStringLiteral("Output"));
        // Output may be an array, whose first event is used, or a single dict; an empty array or a
        // non-dict leaves the articulation out.
        if (output && output->is_array())
            output = output->size() > 0 ? &output->at(0) : nullptr;
        if (!output || !output->is_dict() || !output->find(QStringLiteral("Status")))
            continue;
        if (!velmora::is_note_status(output->find(QStringLiteral("Status"))->text()))
            continue;
        const PlistValue* mb1 = output->find(QStringLiteral("MB1"));
        // A missing MB1 means note 0, as in the fixtures, while an MB1 that yields no integer
        // becomes -1 and is left out along with notes outside 0 to 127.
        const int note = mb1 ? static_cast<int>(mb1->to_int64().value_or(-1)) : 0;
        const PlistValue* name = a.find(QStringLiteral("Name"));
        // Blank names are skipped, and names are compared after simplified() collapses their
        // whitespace.
        if (note >= 0 && note < 128 && name && !name->text().trimmed().isEmpty())
            verify_named(map, QStringLiteral("output"), note, name->text().simplified());
    }
}

// The page holds the picture and the tables in one file and runs nothing.
void TestKeymap::html_page()
{
    // The name with an ampersand and angle brackets must be escaped in the page, yet read back
    // unchanged from the SVG, whose reader decodes the entities.
    const PlistValue document =
        set_of({articulation(1, QStringLiteral("Fast & <loud>"), {midi_event(QStringLiteral("Note On"), 24)}),
                articulation(2, QStringLiteral("Wah"), {midi_event(QStringLiteral("Controller"), 11, 64)})},
               {switch_of(1, QStringLiteral("Note On"), 36)});
    const QString out = dir.filePath(QStringLiteral("map.html"));
    // The .html extension of the -o path makes keymap write a page instead of an SVG.
    const RunResult result = run_keymap({write_set(QStringLiteral("page.plist"), document), QStringLiteral("-o"), out});
    QCOMPARE(result.exit_code, 0);
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    QVERIFY(html.startsWith(QLatin1String("<!DOCTYPE html>")));
    QCOMPARE(html.count(QLatin1String("<svg")), 1);
    QVERIFY(!html.contains(QLatin1String("<script")));
    QVERIFY(!html.contains(QLatin1String("src=")));
    QVERIFY(!html.contains(QLatin1String("href=")));
    const int svg_start = static_cast<int>(html.indexOf(QLatin1String("<svg")));
    // The SVG is cut out of the page from its opening tag through the six characters of </svg> so
    // parse_map reads only the picture.
    const int svg_end = static_cast<int>(html.indexOf(QLatin1String("</svg>"))) + 6;
    const ParsedMap map = parse_map(html.mid(svg_start, svg_end - svg_start).toUtf8());
    QVERIFY2(map.error.isEmpty(), qPrintable(map.error));
    verify_named(map, QStringLiteral("output"), 24, QStringLiteral("Fast & <loud>"));
    verify_named(map, QStringLiteral("switch"), 36, QStringLiteral("Fast & <loud>"));
    QVERIFY(html.contains(QLatin1String("<td>Fast &amp; &lt;loud&gt;</td>")));
    QVERIFY(html.contains(QLatin1String("<td>Wah</td>")));
    // Two tables are expected, which with the picture makes up the single file.
    QCOMPARE(html.count(QLatin1String("<table>")), 2);
}

// Names holding characters that XML cannot carry (read from a binary set) still give a valid picture.
// The map marks what check reports as switch-conflict and duplicate-output, and nothing else: both list the
// same groups, and those are the expected ones.
void TestKeymap::agrees_with_check_data()
{
    // Each row gives the set as two arrays, or as a literal XML file in the xml column, plus the
    // groups check must report; map_only holds the map's groups only where they differ.
    QTest::addColumn<std::vector<PlistValue>>("articulations");
    QTest::addColumn<std::vector<PlistValue>>("switches");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QByteArray>("xml");       // the file as it stands, instead of the two arrays
    QTest::addColumn<QStringList>("map_only"); // the map's groups where they differ from check's
    const QString note_on = QStringLiteral("Note On");
    const QString controller = QStringLiteral("Controller");
    const PlistValue on = PlistValue::make_string(note_on);
    const auto plain = [&](int count) {
        return numbered(count, [&](int i) {
            return articulation(i + 1, QStringLiteral("Art %1").arg(i + 1), {midi_event(note_on, 24 + i)});
        });
    };
    const auto ranged = [&](qint64 id, qint64 low, qint64 high) { return switch_of(id, note_on, 48, low, high); };

    // A switch without MB1 conflicts with a switch on MB1 0, but an output without MB1 is no
    // duplicate of an output on MB1 0.
    QTest::newRow("a missing MB1 counts as 0, for switches; outputs compare exactly")
        << std::vector<PlistValue>{articulation(1, QStringLiteral("No MB1"),
                                                {dict_of({{QStringLiteral("Status"), on}})}),
                                   articulation(2, QStringLiteral("MB1 0"), {midi_event(note_on, 0)}),
                                   articulation(3, QStringLiteral("MB1 1"), {midi_event(note_on, 1)})}
        << std::vector<PlistValue>{dict_of({{QStringLiteral("Status"), on}, {QStringLiteral("ID"), integer(1)}}),
                                   switch_of(2, note_on, 0), switch_of(3, note_on, 1)}
        << QStringList{QStringLiteral("switch-conflict 1,2")} << QByteArray() << QStringList{};
    // our writer sorts keys, so this set is written out by hand
    QTest::newRow("key order tells output events apart")
        << std::vector<PlistValue>{} << std::vector<PlistValue>{} << QStringList{QStringLiteral("duplicate-output 1,3")}
        << QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Name</key><string>Order</string><key>Articulations</key><array>
<dict><key>ID</key><integer>1</integer><key>Name</key><string>A</string><key>Output</key><array>
<dict><key>Status</key><string>Note On</string><key>MB1</key><integer>36</integer></dict></array></dict>
<dict><key>ID</key><integer>2</integer><key>Name</key><string>B</string><key>Output</key><array>
<dict><key>MB1</key><integer>36</integer><key>Status</key><string>Note On</string></dict></array></dict>
<dict><key>ID</key><integer>3</integer><key>Name</key><string>C</string><key>Output</key><array>
<dict><key>Status</key><string>Note On</string><key>MB1</key><integer>36</integer></dict></array></dict>
</array><key>Switches</key><array/></dict></plist>
)") << QStringList{};
    // A and B hold the same two events in the same order; C holds them reversed and D only one of
    // them, so neither duplicates anything.
    QTest::newRow("several output events: the same events in the same order")
        << std::vector<PlistValue>{articulation(1, QStringLiteral("A"),
                                                {midi_event(note_on, 36), midi_event(controller, 1, 5)}),
                                   articulation(2, QStringLiteral("B"),
                                                {midi_event(note_on, 36), midi_event(controller, 1, 5)}),
                                   articulation(3, QStringLiteral("C"),
                                                {midi_event(controller, 1, 5), midi_event(note_on, 36)}),
                                   articulation(4, QStringLiteral("D"), {midi_event(note_on, 36)})}
        << std::vector<PlistValue>{} << QStringList{QStringLiteral("duplicate-output 1,2")} << QByteArray()
        << QStringList{};
    // Switches 1 and 3 meet at 63 while 2 starts at 64; switches 4 and 6 are both Controller 48,
    // and 6's missing high bound counts as 127, so they meet there; switch 1 and 4 differ in
    // status, and switch 5 is alone on 49.
    QTest::newRow("overlapping ranges of one status and MB1")
        << plain(6)
        << std::vector<PlistValue>{ranged(1, 0, 63),
                                   ranged(2, 64, 127),
                                   ranged(3, 63, 63),
                                   switch_of(4, controller, 48, 0, 127),
                                   switch_of(5, note_on, 49, 0, 127),
                                   switch_of(6, controller, 48, 127)}
        << QStringList{QStringLiteral("switch-conflict 1,3"), QStringLiteral("switch-conflict 4,6")} << QByteArray()
        << QStringList{};
    // Switch 2's MB1 is the text 48, which matches no integer MB1; switch 3's text bound 64 counts
    // as 64, and with its missing high bound 127 it overlaps switch 1's 0 to 127.
    QTest::newRow("a text MB1 is not the integer; a text bound counts as its number")
        << plain(3)
        << std::vector<PlistValue>{switch_of(1, note_on, 48),
                                   dict_of({{QStringLiteral("Status"), on},
                                            {QStringLiteral("MB1"), PlistValue::make_string(QStringLiteral("48"))},
                                            {QStringLiteral("ID"), integer(2)}}),
                                   dict_of({{QStringLiteral("Status"), on},
                                            {QStringLiteral("MB1"), integer(48)},
                                            {QStringLiteral("ValueLow"), PlistValue::make_string(QStringLiteral("64"))},
                                            {QStringLiteral("ID"), integer(3)}})}
        << QStringList{QStringLiteral("switch-conflict 1,3")} << QByteArray() << QStringList{};
    // The ranges 0-10, 10-20 and 20-30 share endpoints pairwise, and the union joins them into one
    // group; 31-40 touches none.
    QTest::newRow("a chain of overlaps makes one conflict")
        << plain(4)
        << std::vector<PlistValue>{ranged(1, 0, 10), ranged(2, 10, 20), ranged(3, 20, 30), ranged(4, 31, 40)}
        << QStringList{QStringLiteral("switch-conflict 1,2,3")} << QByteArray() << QStringList{};
    // check names the first earlier switch a later one meets: switch 3 is reported against 1, never against 2
    // check names switch 1 for switch 3; the map also marks switch 2, which answers 20-25 with switch 3
    QTest::newRow("every overlapping pair is linked on the map")
        << plain(3) << std::vector<PlistValue>{ranged(1, 0, 10), ranged(2, 20, 30), ranged(3, 5, 25)}
        << QStringList{QStringLiteral("switch-conflict 1,3")} << QByteArray()
        << QStringList{QStringLiteral("switch-conflict 1,2,3")};
    // Ranges 0-63 and 64-127 do not meet, and switch 3 is alone on MB1 50.
    QTest::newRow("no conflict") << plain(3)
                                 << std::vector<PlistValue>{ranged(1, 0, 63), ranged(2, 64, 127),
                                                            switch_of(3, note_on, 50)}
                                 << QStringList{} << QByteArray() << QStringList{};
}

// Runs check with JSON output and keymap with HTML output on the same file and compares both group
// lists with the expected ones.
void TestKeymap::agrees_with_check()
{
    QFETCH(std::vector<PlistValue>, articulations);
    QFETCH(std::vector<PlistValue>, switches);
    QFETCH(QStringList, groups);
    QFETCH(QByteArray, xml);
    QString path = dir.filePath(QStringLiteral("agree.plist"));
    // An empty xml column means the set is built from the arrays; otherwise the literal text is
    // written byte for byte, keeping its key order.
    if (xml.isEmpty()) {
        path = write_set(QStringLiteral("agree.plist"), set_of(articulations, switches));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(xml) == xml.size());
    }
    const RunResult check =
        run_cli({QStringLiteral("check"), QStringLiteral("--format"), QStringLiteral("json"), path});
    // Both exit codes are accepted, since some rows have conflicts and some have none; anything
    // else fails and shows standard error.
    QVERIFY2(check.exit_code == 0 || check.exit_code == 1, check.err.constData());
    const RunResult map = run_keymap({path, QStringLiteral("--format"), QStringLiteral("html")});
    QCOMPARE(map.exit_code, 0);
    QCOMPARE(check_groups(check.out), groups);
    QFETCH(QStringList, map_only);
    // An empty map_only means the map must list exactly the groups check reports.
    QCOMPARE(map_groups(map.out), map_only.isEmpty() ? groups : map_only);
}

void TestKeymap::unsafe_names()
{
    // The set comes from the test data directory; the expected names hold U+FFFD where the picture
    // must show a replacement character.
    const QString set = QStringLiteral(VELMORA_TEST_DATA_DIR "/keymap/unsafe_names.plist");
    const RunResult svg = run_keymap({set});
    QCOMPARE(svg.exit_code, 0);
    const ParsedMap map = parse_map(svg.out);
    QVERIFY2(map.error.isEmpty(), qPrintable(map.error));
    const QChar replaced(QChar::ReplacementCharacter);
    verify_named(map, QStringLiteral("output"), 60, QStringLiteral("Bell") + replaced + QStringLiteral("tone"));
    verify_named(map, QStringLiteral("output"), 61, QStringLiteral("Two lines tab"));
    verify_named(map, QStringLiteral("output"), 62,
                 QStringLiteral("Rub") + replaced + QStringLiteral("out") + replaced);
    const QString html = dir.filePath(QStringLiteral("unsafe.html"));
    QCOMPARE(run_keymap({set, QStringLiteral("-o"), html}).exit_code, 0);
    QFile page(html);
    QVERIFY(page.open(QIODevice::ReadOnly));
    // Every byte of the page is checked: bytes from 0x80 up pass through the unsigned cast, while
    // any control byte other than newline, including tab and return, fails.
    for (const char c : page.readAll())
        QVERIFY2(static_cast<unsigned char>(c) >= 0x20 || c == '\n', "a control character in the page");
}

// Titles and subtitles ran past the picture's right edge.
void TestKeymap::titles_wrap_inside_the_picture()
{
    PlistValue document =
        set_of({articulation(1, QStringLiteral("Legato"), {midi_event(QStringLiteral("Note On"), 24)})});
    // A long title ending in 120 wide W characters and an 80-character file name force both the
    // title and the subtitle to wrap.
    const QString title = QStringLiteral("Spitfire Symphonic Strings Evolutions Violins I and II Long Phrase Set ") +
                          QString(120, QLatin1Char('W'));
    document.insert(QStringLiteral("Name"), PlistValue::make_string(title));
    const QString path = write_set(QStringLiteral("a-file-name-that-is-long-too-") + QString(80, QLatin1Char('x')) +
                                       QStringLiteral(".plist"),
                                   document);
    const RunResult result = run_keymap({path});
    QCOMPARE(result.exit_code, 0);
    QXmlStreamReader xml(result.out);
    double width = 0;
    QString title_lines;
    QStringList subtitle_lines;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("svg"))
            width = a.value(QLatin1String("width")).toDouble();
        const QString cls = a.value(QLatin1String("class")).toString();
        if (cls != QLatin1String("title") && cls != QLatin1String("file-name"))
            continue;
        const double x = a.value(QLatin1String("x")).toDouble();
        const double font = a.value(QLatin1String("font-size")).toDouble();
        const QString text = xml.readElementText();
        const bool bold = cls == QLatin1String("title");
        // The title is measured 1.1 times larger since it is drawn bold, and each line must end at
        // least x short of the right edge, the same margin it has on the left.
        QVERIFY2(x + velmora::keymap::text_width(text, bold ? font * 1.1 : font) <= width - x,
                 qPrintable(QStringLiteral("runs past the edge: ") + text));
        if (bold)
            title_lines += (title_lines.isEmpty() ? QString() : QStringLiteral(" ")) + text;
        else
            subtitle_lines << text;
    }
    QVERIFY(width > 0);
    // Spaces are dropped on both sides before comparing, so the title may break at a space or
    // inside the W run, but no character may be lost or added.
    QCOMPARE(title_lines.remove(QLatin1Char(' ')), QString(title).remove(QLatin1Char(' ')));
    QVERIFY(subtitle_lines.size() >= 2);
    // one of each, counted in the singular
    QVERIFY2(subtitle_lines.join(QLatin1Char(' ')).endsWith(QStringLiteral("\u2014 1 articulation, 0 switches")),
             qPrintable(subtitle_lines.join(QLatin1Char('|'))));
}

// A long word was measured again after every cut: a 1 MB name without spaces took 20 s.
void TestKeymap::long_words_wrap_whole()
{
    // A single word of 2^20 letters, then a character outside the BMP, then more letters, after a
    // short first word.
    const QString word =
        QString(1 << 20, QLatin1Char('m')) + QString::fromUtf8("\xf0\x9d\x84\x9e") + QStringLiteral("end");
    const QStringList lines = velmora::keymap::wrapped_lines(QStringLiteral("a ") + word, 300, 12);
    QVERIFY(lines.size() > 1000);
    // The long word cannot fit beside "a", so "a" stands alone on the first line and the rest
    // rejoins exactly to the word.
    QCOMPARE(lines.first(), QStringLiteral("a"));
    QCOMPARE(lines.mid(1).join(QString()), word);
    for (const QString& line : lines) {
        // 0.01 is allowed above the 300 width for rounding in the measurement.
        QVERIFY(velmora::keymap::text_width(line, 12) <= 300.01);
        QVERIFY(!line.at(0).isLowSurrogate()); // a surrogate pair is never split
    }
}

// regression: 60,000 rows sharing one 1,000-character name (a 60 KB binary file) made a 459 MB picture, each
// label, tooltip and conflict repeating every name whole
void TestKeymap::shared_long_names_stay_short()
{
    const QString set = QStringLiteral(VELMORA_TEST_DATA_DIR "/keymap/shared_name.plist");
    const RunResult svg = run_keymap({set});
    QCOMPARE(svg.exit_code, 0);
    // The picture must stay below 4 MiB, and no long run of the shared name may appear whole.
    QVERIFY2(svg.out.size() < 4 * 1024 * 1024, qPrintable(QString::number(svg.out.size())));
    const ParsedMap map = parse_map(svg.out);
    QVERIFY2(map.error.isEmpty(), qPrintable(map.error));
    const QString out = QString::fromUtf8(svg.out);
    QVERIFY(!out.contains(QStringLiteral("Long").repeated(20)));
    QVERIFY(!out.contains(QStringLiteral("Shared ").repeated(40)));
    // the lists say how many they stand for
    QVERIFY(out.contains(QStringLiteral("! rows 1, 2, 3, ")));
    QVERIFY(out.contains(QStringLiteral(", 127, 128, \u2026 (60000 in all)")));
    QVERIFY(out.contains(QStringLiteral(" / \u2026 (60000 in all)")));
}

void TestKeymap::lists_show_their_first_entries_data()
{
    // listed joins at most the given number of items with the separator and, when more exist, adds
    // the separator, an ellipsis and the total; no items give an empty string.
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("expected");
    QTest::newRow("none") << 0 << QString();
    QTest::newRow("one") << 1 << QStringLiteral("1");
    QTest::newRow("as many as are shown") << 3 << QStringLiteral("1, 2, 3");
    QTest::newRow("one more") << 4 << QStringLiteral("1, 2, 3, \u2026 (4 in all)");
}

void TestKeymap::lists_show_their_first_entries()
{
    QFETCH(int, count);
    QFETCH(QString, expected);
    QStringList items;
    for (int i = 1; i <= count; ++i)
        items << QString::number(i);
    // With a limit of 3, four items give "1, 2, 3, … (4 in all)".
    QCOMPARE(velmora::keymap::listed(items, QStringLiteral(", "), 3), expected);
}

void TestKeymap::exit_statuses_data()
{
    // Arguments hold @ placeholders replaced by real paths at run time; exit code 2 is expected
    // for errors in the arguments or paths, 1 for a file that cannot be loaded as a set, and
    // message must appear in standard error.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("message");
    const QString good = QStringLiteral("@good");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << QString();
    QTest::newRow("no input") << QStringList{} << 2 << QStringLiteral("no input file");
    QTest::newRow("missing file") << QStringList{QStringLiteral("@missing")} << 2 << QStringLiteral("@missing");
    QTest::newRow("not a set") << QStringList{QStringLiteral("@text")} << 1
                               << QStringLiteral("Failed to load file: Invalid file");
    // A plist whose root is an array loads, but the run then fails with an unexpected error.
    QTest::newRow("root not a dictionary")
        << QStringList{QStringLiteral("@array")} << 1 << QStringLiteral("Unexpected error: ");
    QTest::newRow("bad range") << QStringList{good, QStringLiteral("--range"), QStringLiteral("some")} << 2
                               << QStringLiteral("--range");
    QTest::newRow("unknown extension") << QStringList{good, QStringLiteral("-o"), QStringLiteral("@dir/map.pdf")} << 2
                                       << QStringLiteral("extension");
    // The directory no does not exist inside dir, so the output cannot be written and the message
    // names the file.
    QTest::newRow("unwritable output") << QStringList{good, QStringLiteral("-o"), QStringLiteral("@dir/no/map.svg")}
                                       << 2 << QStringLiteral("map.svg");
    QTest::newRow("two inputs") << QStringList{good, good} << 2 << QStringLiteral("one input file");
}

void TestKeymap::exit_statuses()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(QString, message);
    // text.plist holds plain words, so it exists but is no property list.
    QFile text(dir.filePath(QStringLiteral("text.plist")));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("just some words\n");
    text.close();
    // No placeholder is a prefix of another, so the replacement order does not matter.
    const QMap<QString, QString> paths = {
        {QStringLiteral("@good"), write_set(QStringLiteral("good.plist"), set_of({}))},
        {QStringLiteral("@array"), write_set(QStringLiteral("array.plist"), PlistValue::make_array())},
        {QStringLiteral("@text"), text.fileName()},
        {QStringLiteral("@missing"), dir.filePath(QStringLiteral("missing.plist"))},
        {QStringLiteral("@dir"), dir.path()}};
    for (QString& argument : arguments) {
        for (auto it = paths.cbegin(); it != paths.cend(); ++it)
            argument.replace(it.key(), it.value());
    }
    for (auto it = paths.cbegin(); it != paths.cend(); ++it)
        message.replace(it.key(), it.value());
    const RunResult result = run_keymap(arguments);
    QCOMPARE(result.exit_code, exit_code);
    // Only the help row expects 0, and then the usage line must be on standard output.
    if (exit_code == 0)
        QVERIFY(result.out.contains("Usage: velmora-cli keymap"));
    else
        QVERIFY2(QString::fromUtf8(result.err).contains(message), result.err.constData());
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestKeymap)
#include "test_keymap.moc"
