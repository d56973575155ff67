// The diff of two maps and the listing show prints, in the library: one change per kind, the pairing rules,
// the fewest moves, what is compared between formats, a set's root keys and loose switches, and the listing
// of every real set the same in its XML and binary forms.
#include "formats/format_table.h"
#include "formats/map_diff.h"
#include "formats/map_listing.h"
#include "formats/map_side.h"
#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace velmora::formats;

// Registered so MapSide can be a QTest data column in the data-driven tests.
Q_DECLARE_METATYPE(velmora::formats::MapSide)

namespace {

// Fields not passed stay nullopt, and the other MapEvent fields keep their defaults.
MapEvent make_event(EventKind kind, std::optional<qint64> data1, std::optional<qint64> data2 = std::nullopt,
                    std::optional<qint64> channel = std::nullopt)
{
    MapEvent e;
    e.kind = kind;
    e.data1 = data1;
    e.data2 = data2;
    e.channel = channel;
    return e;
}

// Key 24 lists as C0 and 36 as C1. The channel is 0-based and listed 1 to 16, so note(36, 100, 1)
// reads "Note On C1 vel 100 ch 2".
MapEvent note(qint64 key, std::optional<qint64> velocity = std::nullopt, std::optional<qint64> channel = std::nullopt)
{
    return make_event(EventKind::note_on, key, velocity, channel);
}

// number is optional. Without one the listing shows "-" and pairing falls back to name, then
// position.
MapArticulation art(const QString& name, std::optional<qint64> number, std::vector<MapEvent> events = {})
{
    MapArticulation a;
    a.name = name;
    a.number = number;
    a.events = std::move(events);
    return a;
}

// Sets the trigger to a Note On of that key and the given mode. Its value range is left unset, so
// the listing shows no "values".
MapArticulation with_trigger(MapArticulation a, qint64 key, const QString& mode = QString())
{
    MapTrigger trigger;
    trigger.event = note(key);
    trigger.mode = mode;
    a.trigger = trigger;
    return a;
}

// vocabulary names the format a side came from. The defaults give a plist-format map called
// "Strings", with is_set left at its default.
MapSide side(std::vector<MapArticulation> articulations, const QString& name = QStringLiteral("Strings"),
             const QString& vocabulary = QStringLiteral("plist"))
{
    MapSide s;
    s.map.name = name;
    s.map.vocabulary = vocabulary;
    s.map.articulations = std::move(articulations);
    return s;
}

// The standard four: Legato 1, Staccato 2, Pizz 3, Tremolo 4, each a note from C0 (24) up.
std::vector<MapArticulation> four()
{
    return {art(QStringLiteral("Legato"), 1, {note(24)}), art(QStringLiteral("Staccato"), 2, {note(25)}),
            art(QStringLiteral("Pizz"), 3, {note(26)}), art(QStringLiteral("Tremolo"), 4, {note(27)})};
}

// A change as "kind old>new what: old -> new [pairing]", rows from 1 and "-" where none.
QString describe(const MapChange& c)
{
    // Row indexes are 0-based with -1 for none, so a change with no new row, such as a removal,
    // prints "2>-".
    const auto row = [](int r) { return r >= 0 ? QString::number(r + 1) : QStringLiteral("-"); };
    QString text = c.change + QLatin1Char(' ') + row(c.old_row) + QLatin1Char('>') + row(c.new_row);
    // what is empty for most changes and names the part for others, e.g. "output 2" or an
    // attribute's key.
    if (!c.what.isEmpty())
        text += QLatin1Char(' ') + c.what;
    text += QStringLiteral(": ") + c.old_text + QStringLiteral(" -> ") + c.new_text;
    // Only changes between a paired old and new articulation carry a pairing. Added, removed and
    // map-level lines have none.
    if (c.paired_by)
        text += QStringLiteral(" [") + pairing_name(*c.paired_by) + QLatin1Char(']');
    return text;
}

QStringList describe(const std::vector<MapChange>& changes)
{
    QStringList lines;
    for (const MapChange& c : changes)
        lines.append(describe(c));
    return lines;
}

// With ignore_order set, changes of position are not reported.
QStringList diff(const MapSide& a, const MapSide& b, bool ignore_order = false)
{
    DiffOptions options;
    options.ignore_order = ignore_order;
    return describe(diff_maps(a, b, options));
}

// A small XML set: `articulations` and `switches` are the arrays' inner XML; `extra` more root keys.
QByteArray set_xml(const QByteArray& articulations, const QByteArray& switches, const QByteArray& extra = {})
{
    // Extra root keys go between the name and the arrays, so each test's keys sit beside "Name".
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>Name</key>"
           "<string>Brass</string>" +
           extra + "<key>Articulations</key><array>" + articulations + "</array><key>Switches</key><array>" + switches +
           "</array></dict></plist>\n";
}

// The format argument is passed on to read_sides unchanged. When no side comes back, an empty
// MapSide is returned, and the caller's comparisons then fail instead of crashing on
// sides.front().
MapSide read_one(const QByteArray& content, const MapFormat* format = nullptr)
{
    SidesRead read = read_sides(content, format);
    if (!read.ok() || read.sides.size() != 1)
        qWarning() << "not read:" << read.refusal;
    return read.sides.empty() ? MapSide() : read.sides.front();
}

} // namespace

// GUI-less tests of diff_maps and map_listing, built from hand-made sides or small XML sets. Rows
// show 1-based and "-" marks the side a change lacks.
class TestMapDiff : public QObject {
    Q_OBJECT

private slots:
    void changes_of_each_kind_data();
    void changes_of_each_kind();
    void pairing_rules_data();
    void pairing_rules();
    void fewest_moves_explain_the_new_order();
    void fields_compared_between_formats();
    void root_keys_and_loose_switches_of_sets();
    void what_a_set_holds_beyond_the_map();
    void listing_is_pinned();
    void listing_ignores_key_order_and_form();
    void texts_are_quoted_and_bounded();
    void real_sets_list_the_same_in_both_forms();
};

void TestMapDiff::changes_of_each_kind_data()
{
    QTest::addColumn<MapSide>("old_side");
    QTest::addColumn<MapSide>("new_side");
    QTest::addColumn<QStringList>("expected");

    // Identical sides give an empty list, not a list of unchanged rows.
    QTest::newRow("the same map: nothing") << side(four()) << side(four()) << QStringList();

    MapSide renamed = side(four());
    renamed.map.articulations[1].name = QStringLiteral("Staccatissimo");
    // The number stays 2, so pairing uses it and the new name is reported as a rename, not as a
    // removal and an addition.
    QTest::newRow("renamed, paired by its number")
        << side(four()) << renamed << QStringList{QStringLiteral("renamed 2>2: Staccato -> Staccatissimo [number]")};

    MapSide added = side(four());
    // Inserting at index 2 shifts Pizz and Tremolo down one, yet only the addition is reported: a
    // shift caused by an insertion is not a move.
    added.map.articulations.insert(added.map.articulations.begin() + 2, art(QStringLiteral("Col legno"), 9));
    QTest::newRow("added in the middle: nothing after it moved")
        << side(four()) << added << QStringList{QStringLiteral("added ->3:  -> 9 \"Col legno\"")};

    MapSide removed = side(four());
    removed.map.articulations.erase(removed.map.articulations.begin() + 1);
    // A removed articulation carries its whole listing as old text: number, quoted name and
    // outputs.
    QTest::newRow("removed: listed where it stood")
        << side(four()) << removed << QStringList{QStringLiteral("removed 2>-: 2 \"Staccato\": out Note On C#0 -> ")};

    MapSide output = side(four());
    // Key 24 becomes 36 with velocity 100 on channel index 1. An appended controller is a second
    // change, for output 2, with empty old text.
    output.map.articulations[0].events[0] = note(36, 100, 1);
    output.map.articulations[0].events.push_back(make_event(EventKind::controller, 1, 64));
    QTest::newRow("an output event changed and one added")
        << side(four()) << output
        << QStringList{QStringLiteral("output 1>1 output 1: Note On C0 -> Note On C1 vel 100 ch 2 [number]"),
                       QStringLiteral("output 1>1 output 2:  -> Controller 1 value 64 [number]")};

    MapSide fewer = side(four());
    // Pizz loses its only event, so output 1 changes from its text to empty.
    fewer.map.articulations[2].events.clear();
    QTest::newRow("an output event removed")
        << side(four()) << fewer << QStringList{QStringLiteral("output 3>3 output 1: Note On D0 ->  [number]")};

    MapSide number = side(four());
    // 4 and 40 differ, so pairing falls to the name, which is unchanged.
    number.map.articulations[3].number = 40;
    QTest::newRow("number changed, paired by its name")
        << side(four()) << number << QStringList{QStringLiteral("number 4>4: 4 -> 40 [name]")};

    MapSide trigger = side(four());
    // Key 0 lists as C-2, and the mode is quoted.
    trigger.map.articulations[0] = with_trigger(trigger.map.articulations[0], 0, QStringLiteral("Toggle"));
    MapSide retriggered = trigger;
    // Setting the event's data2 to 1 and value_high to 100 lists the range as "values 1..100".
    retriggered.map.articulations[0].trigger->value_high = 100;
    retriggered.map.articulations[0].trigger->event.data2 = 1;
    QTest::newRow("trigger added") << side(four()) << trigger
                                   << QStringList{
                                          QStringLiteral("trigger 1>1:  -> Note On C-2 mode \"Toggle\" [number]")};
    QTest::newRow("trigger's value range changed")
        << trigger << retriggered
        << QStringList{QStringLiteral(
               "trigger 1>1: Note On C-2 mode \"Toggle\" -> Note On C-2 values 1..100 mode \"Toggle\" [number]")};

    MapSide channel = side(four());
    // Channel 3 is listed as 4, as output channels are.
    channel.map.articulations[1].channel = 3;
    QTest::newRow("articulation channel shown 1-16")
        << side(four()) << channel << QStringList{QStringLiteral("channel 2>2:  -> 4 [number]")};

    MapSide words = side(four());
    // Two changes on one pair are listed colour first, then symbol.
    words.map.articulations[2].symbol = QStringLiteral("Pizzicato");
    words.map.articulations[2].colour = QStringLiteral("red");
    QTest::newRow("colour and symbol within one format")
        << side(four()) << words
        << QStringList{QStringLiteral("colour 3>3:  -> red [number]"),
                       QStringLiteral("symbol 3>3:  -> Pizzicato [number]")};

    // what a format holds beyond the shared fields: the map's and each articulation's own attributes
    MapSide bank_old = side(four(), QStringLiteral("Strings"), QStringLiteral("reabank"));
    // Map-level attributes carry no row ("->-") and no pairing. Each key that changed, vanished or
    // appeared gets its own line, here in key order: Bank MSB, g, n.
    bank_old.map.extras = {{"Bank MSB", "1"}, {"g", "Lib"}};
    bank_old.map.articulations[0].extras = {{"spacer", "1"}};
    MapSide bank_new = bank_old;
    bank_new.map.extras = {{"Bank MSB", "2"}, {"n", "Str"}};
    bank_new.map.articulations[0].extras = {{"spacer", "2"}, {"transpose", "-12"}};
    QTest::newRow("a bank's own attributes")
        << bank_old << bank_new
        << QStringList{QStringLiteral("map attribute ->- Bank MSB: 1 -> 2"),
                       QStringLiteral("map attribute ->- g: Lib -> "), QStringLiteral("map attribute ->- n:  -> Str"),
                       QStringLiteral("attribute 1>1 spacer: 1 -> 2 [number]"),
                       QStringLiteral("attribute 1>1 transpose:  -> -12 [number]")};

    QTest::newRow("the map's name") << side(four()) << side(four(), QStringLiteral("Strings 2"))
                                    << QStringList{QStringLiteral("map name ->-: Strings -> Strings 2")};

    MapSide ids_old = side(four());
    // Only a side marked as a set has its IDs compared. Here set_id changes 1001 to 2001 while
    // switch_id stays 1001, so one "id" line comes out.
    ids_old.is_set = true;
    ids_old.map.articulations[0].set_id = 1001;
    ids_old.map.articulations[0].switch_id = 1001;
    MapSide ids_new = ids_old;
    ids_new.map.articulations[0].set_id = 2001;
    QTest::newRow("a set's ID") << ids_old << ids_new << QStringList{QStringLiteral("id 1>1: 1001 -> 2001 [number]")};
}

void TestMapDiff::changes_of_each_kind()
{
    QFETCH(MapSide, old_side);
    QFETCH(MapSide, new_side);
    QFETCH(QStringList, expected);
    // Compares whole lists, so the number of changes and their order count as well as their text.
    QCOMPARE(diff(old_side, new_side), expected);
}

void TestMapDiff::pairing_rules_data()
{
    QTest::addColumn<MapSide>("old_side");
    QTest::addColumn<MapSide>("new_side");
    QTest::addColumn<QStringList>("expected");

    // numbers first: a renamed articulation that also moved stays itself
    QTest::newRow("number over name and position")
        << side({art(QStringLiteral("A"), 1), art(QStringLiteral("B"), 2)})
        << side({art(QStringLiteral("B"), 2), art(QStringLiteral("A2"), 1)})
        << QStringList{QStringLiteral("renamed 1>2: A -> A2 [number]"), QStringLiteral("moved 1>2: 1 -> 2 [number]")};

    // a number that repeats on one side pairs by name instead
    QTest::newRow("a repeated number falls back to the name")
        << side({art(QStringLiteral("A"), 5), art(QStringLiteral("B"), 6)})
        << side({art(QStringLiteral("A"), 5), art(QStringLiteral("B"), 5)})
        << QStringList{QStringLiteral("number 2>2: 6 -> 5 [name]")};

    // Without numbers, A pairs by name across positions 1 and 2. Only A is reported as moved, and
    // its output change follows the move on the same pair.
    QTest::newRow("no numbers: by name")
        << side({art(QStringLiteral("A"), std::nullopt, {note(1)}), art(QStringLiteral("B"), std::nullopt)})
        << side({art(QStringLiteral("B"), std::nullopt), art(QStringLiteral("A"), std::nullopt, {note(2)})})
        << QStringList{QStringLiteral("moved 1>2: 1 -> 2 [name]"),
                       QStringLiteral("output 1>2 output 1: Note On C#-2 -> Note On D-2 [name]")};

    // the k-th "Long" of the old map with the k-th of the new: said to be unsure
    QTest::newRow("a repeated name pairs in order, unsure")
        << side({art(QStringLiteral("Long"), std::nullopt, {note(1)}),
                 art(QStringLiteral("Long"), std::nullopt, {note(2)})})
        << side({art(QStringLiteral("Long"), std::nullopt, {note(1)}),
                 art(QStringLiteral("Long"), std::nullopt, {note(3)})})
        << QStringList{QStringLiteral("output 2>2 output 1: Note On D-2 -> Note On D#-2 [repeated name]")};

    // B and C have no numbers and different names, so the remaining slot pairs them by position
    // and reports a rename.
    QTest::newRow("neither number nor name: by position")
        << side({art(QStringLiteral("A"), 1), art(QStringLiteral("B"), std::nullopt)})
        << side({art(QStringLiteral("A"), 1), art(QStringLiteral("C"), std::nullopt)})
        << QStringList{QStringLiteral("renamed 2>2: B -> C [position]")};
    // a number stated on both sides that differs is another articulation, whatever its position
    QTest::newRow("different numbers at one position: removed and added")
        << side({art(QStringLiteral("A"), 1), art(QStringLiteral("B"), 2)})
        << side({art(QStringLiteral("A"), 1), art(QStringLiteral("C"), 3)})
        << QStringList{QStringLiteral("removed 2>-: 2 \"B\" -> "), QStringLiteral("added ->2:  -> 3 \"C\"")};

    // A pairs by its number. C and B keep different numbers, so nothing else pairs: C is added at
    // row 1 and B is removed from row 2.
    QTest::newRow("no partner left: removed and added")
        << side({art(QStringLiteral("A"), 1), art(QStringLiteral("B"), 2)})
        << side({art(QStringLiteral("C"), 3), art(QStringLiteral("A"), 1)})
        << QStringList{QStringLiteral("added ->1:  -> 3 \"C\""), QStringLiteral("removed 2>-: 2 \"B\" -> ")};
}

void TestMapDiff::pairing_rules()
{
    QFETCH(MapSide, old_side);
    QFETCH(MapSide, new_side);
    QFETCH(QStringList, expected);
    QCOMPARE(diff(old_side, new_side), expected);
}

void TestMapDiff::fewest_moves_explain_the_new_order()
{
    std::vector<MapArticulation> rows;
    // Eight articulations R0 to R7 numbered 0 to 7, so every pair is made by number.
    for (int i = 0; i < 8; ++i)
        rows.push_back(art(QStringLiteral("R%1").arg(i), i));
    // the last row brought to the front: one move, not eight
    std::vector<MapArticulation> front = rows;
    // After the rotation R7 leads and the other seven keep their relative order, so the single
    // move explains the new order.
    std::rotate(front.begin(), front.end() - 1, front.end());
    QCOMPARE(diff(side(rows), side(front)), QStringList{QStringLiteral("moved 8>1: 8 -> 1 [number]")});
    // With order ignored, the rotation leaves nothing to report.
    QCOMPARE(diff(side(rows), side(front), true), QStringList());
    // two neighbours swapped: one of them moved
    std::vector<MapArticulation> swapped = rows;
    std::swap(swapped[3], swapped[4]);
    QCOMPARE(diff(side(rows), side(swapped)).size(), 1);
    // reversed: all but one moved
    std::vector<MapArticulation> reversed(rows.rbegin(), rows.rend());
    QCOMPARE(diff(side(rows), side(reversed)).size(), 7);
}

void TestMapDiff::fields_compared_between_formats()
{
    // an expression map states no numbers and no channels of its own: the set's are no change
    MapSide set = side({art(QStringLiteral("Legato"), 1, {note(24, 100, 0)}), art(QStringLiteral("Pizz"), 2)});
    // The set's Legato has symbol "Legato" and channel index 0, and the expression map's has
    // symbol "12" and no channel. Only the move is reported, so across these two vocabularies
    // neither symbols nor a missing channel count.
    set.map.articulations[0].symbol = QStringLiteral("Legato");
    MapSide expression =
        side({art(QStringLiteral("Pizz"), std::nullopt), art(QStringLiteral("Legato"), std::nullopt, {note(24, 100)})},
             QStringLiteral("Strings"), QStringLiteral("expressionmap"));
    expression.map.articulations[1].symbol = QStringLiteral("12");
    QCOMPARE(diff(set, expression), QStringList{QStringLiteral("moved 1>2: 1 -> 2 [name]")});
    // where both state channels, they are compared
    expression.map.articulations[1].events[0].channel = 2;
    QCOMPARE(
        diff(set, expression, true),
        QStringList{QStringLiteral("output 1>2 output 1: Note On C0 vel 100 ch 1 -> Note On C0 vel 100 ch 3 [name]")});
    // within one format, a number given up is a change
    MapSide unnumbered = set;
    // Within one vocabulary, losing a number is a change, and the pair is then made by name.
    unnumbered.map.articulations[1].number.reset();
    QCOMPARE(diff(set, unnumbered), QStringList{QStringLiteral("number 2>2: 2 ->  [name]")});
}

void TestMapDiff::root_keys_and_loose_switches_of_sets()
{
    // The articulation's ID 1001 matches the first switch, which becomes its trigger. The switch
    // with ID 77 matches no articulation and is kept as a loose switch.
    const QByteArray articulation = "<dict><key>ArticulationID</key><integer>1</integer><key>ID</key><integer>1001"
                                    "</integer><key>Name</key><string>Legato</string></dict>";
    const QByteArray own = "<dict><key>ID</key><integer>1001</integer><key>MB1</key><integer>24</integer>"
                           "<key>Status</key><string>Note On</string></dict>";
    const QByteArray loose = "<dict><key>ID</key><integer>77</integer><key>MB1</key><integer>30</integer></dict>";
    // Old has OctaveOffset 0 and SwitchingEnabled as true. New drops OctaveOffset, writes
    // SwitchingEnabled as integer 1 and adds Tags, so true and 1 are reported as different.
    const MapSide old_side = read_one(set_xml(articulation, own + loose,
                                              "<key>OctaveOffset</key><integer>0</integer>"
                                              "<key>SwitchingEnabled</key><true/>"));
    const MapSide new_side = read_one(set_xml(articulation, own,
                                              "<key>SwitchingEnabled</key><integer>1</integer>"
                                              "<key>Tags</key><array><string>a</string></array>"));
    // A loose switch is kept as compact text of its keys and values, which is what the diff
    // compares.
    QCOMPARE(old_side.loose_switches, QStringList{QStringLiteral("{\"ID\": 77, \"MB1\": 30}")});
    QCOMPARE(diff(old_side, new_side),
             (QStringList{QStringLiteral("root key ->-: 0 -> "), QStringLiteral("root key ->-: true -> 1"),
                          QStringLiteral("root key ->-:  -> [\"a\"]"),
                          QStringLiteral("loose switch ->-: {\"ID\": 77, \"MB1\": 30} -> ")}));
}

// A key the editor does not know, or an "MB1" written as a text, changed nothing a listing showed: git's
// textconv hid the change.
void TestMapDiff::what_a_set_holds_beyond_the_map()
{
    const auto one = [](const QByteArray& colour, const QByteArray& mb1) {
        // Colour and MB1 are spliced in as raw XML, and the output array ends with a bare <true/>
        // that is not an event.
        return set_xml("<dict><key>ArticulationID</key><integer>1</integer><key>Color</key>" + colour +
                           "<key>Name</key><string>A</string><key>Output</key><array><dict><key>MB1</key>" + mb1 +
                           "<key>Status</key><string>Note On</string></dict><true/></array></dict>",
                       {});
    };
    const MapSide old_side = read_one(one("<integer>3</integer>", "<string>24</string>"));
    const MapSide new_side = read_one(one("<integer>4</integer>", "<integer>24</integer>"));
    // With MB1 as text "24" the event still lists as C0, but the text form is also kept under
    // "other", next to the unknown Color and the non-event second output.
    QCOMPARE(
        map_listing(old_side).at(1),
        QStringLiteral("1 \"A\": out Note On C0; other {\"Color\": 3, \"output 1: MB1\": \"24\", \"output 2\": true}"));
    // Writing MB1 as an integer and changing Color changes only the "other" record, and the diff
    // reports that as one change.
    QCOMPARE(diff(old_side, new_side),
             QStringList{QStringLiteral("other 1>1: {\"Color\": 3, \"output 1: MB1\": \"24\", \"output 2\": true} -> "
                                        "{\"Color\": 4, \"output 2\": true} [number]")});
}

void TestMapDiff::listing_is_pinned()
{
    const QByteArray articulations =
        "<dict><key>ArticulationID</key><integer>7</integer><key>ID</key><integer>1001</integer><key>Name</key>"
        "<string>Sul \"pont\"</string><key>Symbol</key><string>x</string><key>MidiChannel</key><integer>2</integer>"
        "<key>Output</key><array><dict><key>MB1</key><integer>60</integer><key>Status</key><string>Note On</string>"
        "<key>ValueLow</key><integer>100</integer><key>MidiChannel</key><integer>15</integer></dict>"
        "<dict><key>MB1</key><integer>64</integer><key>Status</key><string>Controller</string></dict>"
        "<dict><key>Status</key><string>Program</string><key>ValueLow</key><integer>5</integer></dict></array></dict>"
        "<dict><key>Name</key><string>bare</string></dict>";
    const QByteArray switches = "<dict><key>ID</key><integer>1001</integer><key>MB1</key><integer>24</integer>"
                                "<key>Status</key><string>Note On</string><key>ValueLow</key><integer>0</integer>"
                                "<key>ValueHigh</key><integer>63</integer><key>Mode</key><string>Momentary</string>"
                                "</dict>";
    // The listing pins the number, escaped name, outputs (60 is C3, ValueLow 100 is vel 100,
    // channel 15 is ch 16), the trigger from the switch of ID 1001, channel 3 for MidiChannel 2,
    // and "-" for the unnumbered articulation.
    const MapSide set = read_one(set_xml(articulations, switches, "<key>OctaveOffset</key><integer>-1</integer>"));
    QCOMPARE(map_listing(set),
             (QStringList{QStringLiteral("map \"Brass\""), QStringLiteral("key \"OctaveOffset\" -1"),
                          QStringLiteral("7 \"Sul \\\"pont\\\"\": out Note On C3 vel 100 ch 16, Controller 64, "
                                         "Program 5; trigger Note On C0 values 0..63 mode \"Momentary\"; channel 3; "
                                         "symbol \"x\"; id 1001; switch id 1001"),
                          QStringLiteral("- \"bare\"")}));
}

void TestMapDiff::listing_ignores_key_order_and_form()
{
    // Here Output is one dict instead of an array of one, and the keys come in another order. Root
    // keys B and A are swapped in the second set.
    const QByteArray one = "<dict><key>Name</key><string>A</string><key>ArticulationID</key><integer>1</integer>"
                           "<key>Output</key><dict><key>Status</key><string>Note On</string><key>MB1</key>"
                           "<integer>3</integer></dict></dict>";
    const QByteArray other = "<dict><key>Output</key><array><dict><key>MB1</key><integer>3</integer><key>Status</key>"
                             "<string>Note On</string></dict></array><key>ArticulationID</key><integer>1</integer>"
                             "<key>Name</key><string>A</string></dict>";
    const MapSide a = read_one(set_xml(one, {}, "<key>B</key><integer>1</integer><key>A</key><integer>2</integer>"));
    const MapSide b = read_one(set_xml(other, {}, "<key>A</key><integer>2</integer><key>B</key><integer>1</integer>"));
    QCOMPARE(map_listing(a), map_listing(b));
    // The root keys are listed sorted, so "A" comes right after the map line whichever order the
    // file wrote them in.
    QCOMPARE(map_listing(a).at(1), QStringLiteral("key \"A\" 2"));
    QCOMPARE(diff(a, b), QStringList());
}

void TestMapDiff::texts_are_quoted_and_bounded()
{
    // Backslash, double quote and line feed are escaped, and the whole text is wrapped in quotes.
    QCOMPARE(quoted_text(QStringLiteral("a\\b\"c\nd")), QStringLiteral("\"a\\\\b\\\"c\\nd\""));
    // control characters other than line breaks are left for the output to escape, as check's messages are
    QCOMPARE(quoted_text(QStringLiteral("\x1b[31m")), QStringLiteral("\"\x1b[31m\""));
    const QString huge(100000, QLatin1Char('x'));
    // A 100000-character text comes out at FORMAT_MAX_TEXT + 3 characters, a bound that does not
    // grow with the input.
    QCOMPARE(quoted_text(huge).size(), FORMAT_MAX_TEXT + 3);
    MapSide big = side({art(huge, 1)});
    MapSide bigger = side({art(huge + QLatin1Char('y'), 1)});
    // The two names differ only past the bound, yet one change is reported, so the comparison sees
    // the full texts, not the shortened ones.
    const std::vector<MapChange> changes = diff_maps(big, bigger, DiffOptions());
    QCOMPARE(changes.size(), size_t(1));
    // The listing line stays within the bound plus a few characters for number and quotes.
    QVERIFY(map_listing(bigger).at(1).size() < FORMAT_MAX_TEXT + 16);
}

void TestMapDiff::real_sets_list_the_same_in_both_forms()
{
    const QDir xml(QStringLiteral(VELMORA_CORPUS_DIR "/real"));
    const QDir binary(QStringLiteral(VELMORA_CORPUS_DIR "/real-binary"));
    // Skips instead of failing when the corpus folders are not present.
    if (!xml.exists() || !binary.exists())
        QSKIP("the real sets (../shared/corpus) are not there");
    const QStringList names = xml.entryList({QStringLiteral("*.plist")}, QDir::Files, QDir::Name);
    // Sixty or more files keep a nearly empty folder from passing without testing anything.
    QVERIFY(names.size() >= 60);
    // Each XML file is read next to the binary file of the same name in the other folder.
    for (const QString& name : names) {
        QFile a(xml.filePath(name));
        QFile b(binary.filePath(name));
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const SidesRead from_xml = read_sides(a.readAll(), nullptr);
        const SidesRead from_binary = read_sides(b.readAll(), nullptr);
        QVERIFY2(from_xml.ok() && from_binary.ok(), qPrintable(name));
        // Both forms must give the same listing and an empty diff, so reading the binary form
        // loses or adds nothing that the listing or the diff would show.
        QCOMPARE(map_listing(from_xml.sides.front()), map_listing(from_binary.sides.front()));
        QVERIFY2(diff_maps(from_xml.sides.front(), from_binary.sides.front(), DiffOptions()).empty(), qPrintable(name));
    }
}

// No widgets are used, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestMapDiff)
#include "test_map_diff.moc"
