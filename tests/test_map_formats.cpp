// The map formats in the library: each reader on small fixtures per feature, each writer's layout and what it
// reports lost, the round trips, and hostile input.
#include "formats/expression_map.h"
#include "formats/format_table.h"
#include "formats/set_format.h"
#include "formats_test_support.h"

#include <QtTest>

using namespace velmora::formats;

// Tests every map format the library offers: each reader against small fixtures built by the
// helpers below, each writer's layout and the loss and note lines it reports, round trips through
// one or two formats, and input that must be refused. Most checks compare describe texts such as
// "Map | #1 Name: note 24 100 @2 <- note 36 -", which carry name, number, events, channel and
// trigger in one string. The expression map reader has a quick scanner and a stream reader, and
// several tests hold the two to one ReadOutcome. The metatype declarations let QFETCH carry maps,
// events and optional values as data columns.
Q_DECLARE_METATYPE(velmora::formats::ArticulationMap)
Q_DECLARE_METATYPE(std::vector<velmora::formats::MapEvent>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(velmora::formats::MapEvent)

namespace {

// Put in front of content to check that readers skip a leading byte-order mark. The keyswitch CRLF
// row writes the same three bytes inline.
const QByteArray BOM = "\xEF\xBB\xBF";

QByteArray set_xml(const QByteArray& articulations, const QByteArray& switches = QByteArray())
{
    // The map is always named "Set", which is why every set row expects a describe text starting
    // "Set | ". Articulations and switches go into their own arrays, where readers pair them by
    // ID.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist "
           "version=\"1.0\"><dict><key>Name</key><string>Set</string>"
           "<key>Articulations</key><array>" +
           articulations + "</array><key>Switches</key><array>" + switches + "</array></dict></plist>\n";
}

// A slot; `in_action` and `in_slot` are further elements of its action and of the slot itself.
QByteArray slot(const QByteArray& name, const QByteArray& messages, int channel = -1, int remote = -1,
                const QByteArray& in_action = QByteArray(), const QByteArray& in_slot = QByteArray())
{
    // Channel and remote default to -1, which is written as it stands; for the channel it means
    // the track's. in_action goes inside the action right after its channel. in_slot goes after
    // the action and before the name, where the tests put a slot's visuals.
    return "<obj class=\"PSoundSlot\" ID=\"1\"><int name=\"color\" value=\"3\"/>"
           "<obj class=\"PSlotThruTrigger\" name=\"remote\" ID=\"2\"><int name=\"status\" value=\"144\"/>"
           "<int name=\"data1\" value=\"" +
           QByteArray::number(remote) +
           "\"/></obj><obj class=\"PSlotMidiAction\" name=\"action\" ID=\"3\"><int name=\"channel\" value=\"" +
           QByteArray::number(channel) + "\"/>" + in_action +
           "<member name=\"midiMessages\"><list name=\"obj\" type=\"obj\">" + messages + "</list></member></obj>" +
           in_slot + "<member name=\"name\"><string name=\"s\" value=\"" + name + "\" wide=\"true\"/></member></obj>";
}

QByteArray visual(int display, int symbol, int group, const QByteArray& text, const QByteArray& description)
{
    // The articulationtype is always written as 1, which is why every expected extras line for a
    // visual reads "type 1".
    return "<obj class=\"USlotVisuals\" ID=\"5\"><int name=\"displaytype\" value=\"" + QByteArray::number(display) +
           "\"/><int name=\"articulationtype\" value=\"1\"/><int name=\"symbol\" value=\"" +
           QByteArray::number(symbol) + "\"/><string name=\"text\" value=\"" + text +
           "\" wide=\"true\"/><string name=\"description\" value=\"" + description +
           "\" wide=\"true\"/><int name=\"group\" value=\"" + QByteArray::number(group) + "\"/></obj>";
}

// A slot's visuals ("sv") or the map's own list ("slotvisuals").
QByteArray visuals(const char* member, const QByteArray& objects)
{
    return "<member name=\"" + QByteArray(member) +
           "\"><int name=\"ownership\" value=\"2\"/><list name=\"obj\" "
           "type=\"obj\">" +
           objects + "</list></member>";
}

QByteArray note_changer(const QByteArray& settings)
{
    // The result is passed as in_action, so the note changer sits inside the action next to the
    // action's own channel.
    return "<member name=\"noteChanger\"><int name=\"ownership\" value=\"1\"/><list name=\"obj\" type=\"obj\">"
           "<obj class=\"PSlotNoteChanger\" ID=\"8\">" +
           settings + "</obj></list></member>";
}

// "key=value; key=value": what a map or an articulation holds beyond the shared fields.
QString extras_text(const FormatExtras& extras)
{
    // Pairs come out in the container's order, and a repeated key such as visuals gives one part
    // per entry. The expected strings in expression_maps_keep_what_they_hold_data rely on both.
    QStringList parts;
    for (const auto& [key, value] : extras)
        parts.append(key + QLatin1Char('=') + value);
    return parts.join(QStringLiteral("; "));
}

QByteArray message(int status, int data1, int data2)
{
    // The status is written as a raw byte, so a channel sits in its low nibble: 144 is a note-on,
    // 176 a controller and 192 a program change, each on the first channel.
    return "<obj class=\"POutputEvent\" ID=\"9\"><int name=\"status\" value=\"" + QByteArray::number(status) +
           "\"/><int name=\"data1\" value=\"" + QByteArray::number(data1) + "\"/><int name=\"data2\" value=\"" +
           QByteArray::number(data2) + "\"/></obj>";
}

QByteArray expression_map(const QByteArray& slots_xml)
{
    // The declaration and its line feed take 39 bytes. The scanner tests cut them off with mid(39)
    // to get a document without a declaration.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<InstrumentMap><string name=\"name\" value=\"Strings\" "
           "wide=\"true\"/><member name=\"slots\"><int name=\"ownership\" value=\"1\"/><list name=\"obj\" "
           "type=\"obj\">" +
           slots_xml + "</list></member></InstrumentMap>\n";
}

QByteArray artmap_event(int b1, int b2, int b3, int follows)
{
    // follows fills allowTransposeMidiCh. With 1 the channel follows the track and b1's low nibble
    // is not read as a channel; with 0 the nibble is the channel. b4 is always 0.
    return "{\"b1\": " + QByteArray::number(b1) + ", \"b2\": " + QByteArray::number(b2) +
           ", \"b3\": " + QByteArray::number(b3) +
           ", \"b4\": 0, \"allowTransposeMidiCh\": " + QByteArray::number(follows) + "}";
}

// A map with what most formats hold: notes, a controller, a program, a channel, a trigger, a number.
ArticulationMap sample_map()
{
    // Legato keeps spaces at both ends, and the map name mixes non-ASCII, an ampersand and quotes,
    // so each writer's trimming and escaping show in a round trip. Legato alone has a trigger.
    // Pizz's program change has no second byte, which describe shows as "-".
    ArticulationMap map;
    map.name = QStringLiteral("Strings \u5f26 & \"A\"");
    MapArticulation legato;
    legato.name = QStringLiteral(" Legato ");
    legato.number = 1;
    legato.events = {make_event(EventKind::note_on, 24, 100)};
    legato.trigger = MapTrigger{make_event(EventKind::note_on, 36), std::nullopt, QString()};
    MapArticulation staccato;
    staccato.name = QStringLiteral("Staccato \u00e9");
    staccato.number = 2;
    staccato.events = {make_event(EventKind::controller, 32, 5)};
    MapArticulation pizz;
    pizz.name = QStringLiteral("Pizz");
    pizz.number = 3;
    pizz.events = {make_event(EventKind::program, 21)};
    map.articulations = {legato, staccato, pizz};
    return map;
}

WriteOutcome write_as(const char* format, const ArticulationMap& map, bool renumber = false)
{
    // Every test write uses file name "out", which is why a table read back is compared under the
    // name "out". The format name must be one format_named knows, because its result is
    // dereferenced here.
    WriteOptions options;
    options.file_name = QStringLiteral("out");
    options.renumber = renumber;
    return format_named(QLatin1String(format))->write(map, options);
}

// The first difference between two readings of one content, or an empty text when they agree in every field.
QString reading_difference(const ReadOutcome& a, const ReadOutcome& b)
{
    // Fields are compared in a fixed order: refusal, warnings, map count, then per map its name,
    // vocabulary and from_set, its extras, its articulation count and each articulation. The first
    // mismatch is returned, so a failure message names a single field.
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
        if (x.name != y.name || x.vocabulary != y.vocabulary || x.from_set != y.from_set)
            return QStringLiteral("map \"%1\" against \"%2\"").arg(x.name, y.name);
        if (x.extras != y.extras)
            return QStringLiteral("map extras \"%1\" against \"%2\"").arg(extras_text(x.extras), extras_text(y.extras));
        if (x.articulations.size() != y.articulations.size())
            return QStringLiteral("%1 articulations against %2")
                .arg(x.articulations.size())
                .arg(y.articulations.size());
        // Articulations are compared with operator== but shown through describe. A difference in a
        // field that describe leaves out still fails the check, even though both sides may print
        // alike.
        for (size_t i = 0; i < x.articulations.size(); ++i)
            if (!(x.articulations[i] == y.articulations[i]))
                return describe(x.articulations[i]) + QStringLiteral(" against ") + describe(y.articulations[i]);
    }
    return QString();
}

} // namespace

// Each slot ending in _data fills QTest rows for the slot of the same name without that suffix,
// which reads them with QFETCH. The other slots run once on their own.
class TestMapFormats : public QObject {
    Q_OBJECT

private slots:
    void reads_each_feature_data();
    void reads_each_feature();
    void round_trips_what_the_format_holds_data();
    void round_trips_what_the_format_holds();
    void reports_what_the_target_cannot_hold_data();
    void reports_what_the_target_cannot_hold();
    void program_numbers_outside_midi_fail_unless_renumbered();
    void a_loss_of_one_row_names_it();
    void writers_follow_the_host_layouts();
    void same_format_keeps_what_it_holds_data();
    void same_format_keeps_what_it_holds();
    void writers_clamp_and_make_up_bytes_data();
    void writers_clamp_and_make_up_bytes();
    void pitch_bend_is_two_bytes_lsb_first_data();
    void pitch_bend_is_two_bytes_lsb_first();
    void table_cells_the_save_changes_data();
    void table_cells_the_save_changes();
    void refuses_hostile_input_data();
    void refuses_hostile_input();
    void looks_formats_up_by_name_and_extension();
    void writers_spend_at_least_what_the_bound_counts();
    void expression_map_writer_keeps_its_bytes();
    void expression_maps_keep_what_they_hold_data();
    void expression_maps_keep_what_they_hold();
    void expression_map_writer_says_what_it_changes_data();
    void expression_map_writer_says_what_it_changes();
    void made_up_values_are_no_loss_on_the_way_back();
    void a_carriage_return_in_a_name_survives();
    void expression_map_scanner_reads_as_the_stream_reader_data();
    void expression_map_scanner_reads_as_the_stream_reader();
    void expression_map_scanner_declines_odd_xml_data();
    void expression_map_scanner_declines_odd_xml();
};

void TestMapFormats::reads_each_feature_data()
{
    // A row holds a format name, raw content and the expected describe text of every map read,
    // joined by " || ". Channels show as "@" plus 1-16: a set's MidiChannel 1 reads as @2, while a
    // table's Out Midi CH 2 also reads as @2.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    // sets: every output event, channels 0-15, the switch as trigger, the misspelt status
    QTest::newRow("set note, cc, program, channel")
        << "plist"
        << set_xml("<dict><key>ArticulationID</key><integer>5</integer><key>Name</key><string>Leg</string>"
                   "<key>Output</key><array><dict><key>Status</key><string>Note On</string><key>MB1</key><integer>24"
                   "</integer><key>ValueLow</key><integer>100</integer><key>MidiChannel</key><integer>1</integer>"
                   "</dict><dict><key>Status</key><string>Controller</string><key>MB1</key><integer>1</integer>"
                   "<key>ValueLow</key><integer>64</integer></dict><dict><key>Status</key><string>Program</string>"
                   "<key>ValueLow</key><integer>7</integer></dict></array></dict>")
        << "Set | #5 Leg: note 24 100 @2, controller 1 64, program-change 7 -";
    // The switch dict has the same ID 1001 as the articulation, which is how its Note On 36
    // becomes that articulation's trigger. Output here is a single dict rather than an array, and
    // the status "NoteOn" without a space is accepted.
    QTest::newRow("set switch and single output dict")
        << "plist"
        << set_xml("<dict><key>ID</key><integer>1001</integer><key>Name</key><string>A</string><key>Output</key>"
                   "<dict><key>Status</key><string>NoteOn</string><key>MB1</key><integer>12</integer></dict></dict>",
                   "<dict><key>ID</key><integer>1001</integer><key>Status</key><string>Note On</string>"
                   "<key>MB1</key><integer>36</integer></dict>")
        << "Set | A: note 12 - <- note 36 -";
    // An output with only a MidiChannel becomes a channel-change event; channel 3 shows as @4.
    QTest::newRow("set channel-only output")
        << "plist"
        << set_xml("<dict><key>Name</key><string>Ch</string><key>Output</key><array><dict><key>MidiChannel</key>"
                   "<integer>3</integer></dict></array></dict>")
        << "Set | Ch: channel-change @4";
    // expression maps: a channel of 0 or more is stated, -1 follows the track; the remote key is the trigger
    QTest::newRow("expressionmap several events")
        << "expressionmap"
        << expression_map(slot("Long", message(144, 24, 127) + message(176, 1, 100) + message(192, 34, 0)))
        << "Strings | Long: note 24 127, controller 1 100, program-change 34 -";
    // The action's channel 2 shows as @3, and remote 40 becomes the trigger note 40.
    QTest::newRow("expressionmap channel and remote")
        << "expressionmap" << expression_map(slot("Pizz", message(144, 25, 100), 2, 40))
        << "Strings | Pizz: note 25 100 @3 <- note 40 -";
    // The &amp; in the value is unescaped to "&". The UTF-8 bytes must come out as the characters
    // in the expected text, with the byte-order mark before the declaration skipped.
    QTest::newRow("expressionmap byte-order mark, non-ASCII")
        << "expressionmap" << BOM + expression_map(slot("\xe5\xbc\xa6 &amp; \xc3\xa9", message(144, 1, 2)))
        << "Strings | \u5f26 & \u00e9: note 1 2";
    // key-switch lists: both layouts, folders; pitch names the first note sent, never an input
    QTest::newRow("keyswitch activation and pitch")
        << "keyswitch"
        << QByteArray(
               "<?xml version=\"1.0\"?>\n<Music.KeySwitchList name=\"P\">\n"
               "<Attributes name=\"A\" id=\"0\" pitch=\"30\" momentary=\"0\" activation=\"note0.100|cc1.100|pc34\"/>"
               "<Attributes name=\"IDLE\" id=\"1\" momentary=\"0\" activation=\"\"/></Music.KeySwitchList>")
        << "P | A: note 0 100, controller 1 100, program-change 34 - | IDLE: ";
    // The old layout has only pitch and name, so pitch 24 becomes a note with no velocity, shown
    // as "-".
    QTest::newRow("keyswitch old layout, CRLF")
        << "keyswitch"
        << QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<Music.KeySwitchList name=\"Old\">\r\n"
                      "<Attributes pitch=\"24\" name=\"Sus\" />\r\n</Music.KeySwitchList>\r\n")
        << "Old | Sus: note 24 -";
    // Each folder becomes a map named after it. The empty folder F2 is still a map, just one with
    // no articulations.
    QTest::newRow("keyswitch folders")
        << "keyswitch"
        << QByteArray("<Music.KeySwitchList name=\"Lib\"><Attributes folder=\"1\" name=\"F1\"><Attributes name=\"a\" "
                      "id=\"0\" activation=\"note1.1\"/></Attributes><Attributes folder=\"1\" name=\"F2\"/>"
                      "</Music.KeySwitchList>")
        << "F1 | a: note 1 1 || F2";
    // articulation-map lists: the channel nibble only where the channel does not follow the track
    QTest::newRow("artmap channels")
        << "artmap"
        << "{\"ArticulationMaps\": [{\"name\": \"M\", \"articulations\": [{\"name\": \"x\", \"color\": \"ff00ff00\", "
           "\"events\": [" +
               artmap_event(145, 24, 100, 1) + ", " + artmap_event(178, 1, 64, 0) + ", " + artmap_event(192, 5, 0, 1) +
               "]}]}]}"
        << "M | x: note 24 100, controller 1 64 @3, program-change 5 -";
    // Two maps in one file. The first has no articulations and describes as its bare name.
    QTest::newRow("artmap several maps, byte-order mark")
        << "artmap"
        << BOM + "{\"ArticulationMaps\": [{\"name\": \"A\", \"articulations\": []}, {\"name\": \"B\", "
                 "\"articulations\": [{\"name\": \"y\", \"events\": []}]}]}"
        << "A || B | y: ";
    // banks: program numbers, outputs with channels, a channel change alone, clones, quoted values, CRLF
    QTest::newRow("reabank outputs")
        << "reabank"
        << QByteArray("//! g=\"Lib\" n=\"Strings\"\r\nBank * * Strings\r\n//! c=long i=legato o=note:24/cc:32,5\r\n"
                      "1 Legato\r\n//! o=@3/note@2:25,90/program:21\r\n2 Pizz \r\n")
        << "Strings | #1 Legato: note 24 127, controller 32 5 | #2 Pizz: channel-change @3, note 25 90 @2, "
           "program-change 21 -";
    // tables: the Save's cell rules (channels shown 1-16, note names), byte-order marks, CRLF, quoting
    const QByteArray headers = "Art ID,Art Name,Art CH,Out Type,Out Selector,Out Value,Out Midi CH,Switch Type,"
                               "Switch Selector,Switch Mode,Switch ValueStart,Switch ValueEnd,Art Symbol,ID,Switch ID";
    // The quoted name holds a comma and doubled quotes. The switch Note On C1 becomes trigger note
    // 36, so C1 is 36 and C0 is 24. A table holds no map name, hence the leading " | ".
    QTest::newRow("csv controller, switch, quotes, CRLF, byte-order mark")
        << "csv"
        << BOM + headers +
               "\r\n7,\"Leg, \"\"\xc3\xa9\"\"\",,Controller,7,64,2,Note On,C1,,,,,1001,1001\r\n"
               "8,Pizz,,Program,,21,,,,,,,,1002,\r\n"
        << " | #7 Leg, \"\u00e9\": controller 7 64 @2 <- note 36 - | #8 Pizz: program-change 21 -";
    // C#0 reads as 25, one above C0's 24.
    QTest::newRow("tsv note name") << "tsv"
                                   << QByteArray(headers).replace(',', '\t') +
                                          "\n1\tA\t\tNote On\tC#0\t90\t\t\t\t\t\t\t\t\t\n"
                                   << " | #1 A: note 25 90";
    // "\|" is a literal bar inside a cell, and "<br>" a line feed.
    QTest::newRow("markdown escapes and line breaks")
        << "markdown"
        << "| " + QByteArray(headers).replace(",", " | ") + " |\n|" + QByteArray(" --- |").repeated(15) +
               "\n| 2 | a\\|b<br>c |  | Note On | C0 | 1 |  |  |  |  |  |  |  |  |  |\n"
        << " | #2 a|b\nc: note 24 1";
    // G8 is note 127: C0 is 24, so C8 is 24 + 8 × 12 = 120, and G is seven above. Out Midi CH 16
    // stays @16 because tables show channels 1-16.
    QTest::newRow("json table")
        << "json"
        << "{\"columns\": [\"" + QByteArray(headers).replace(",", "\", \"") +
               "\"], \"rows\": [[\"3\", \"x\", \"\", \"Note On\", \"G8\", \"\", \"16\", \"\", \"\", \"\", \"\", \"\", "
               "\"\", \"\", \"\"]]}"
        << " | #3 x: note 127 - @16";
    // clone="G/First" gives Second the programs of the bank First in group G, so both maps hold #5
    // Hold. note-hold stays a held note, with velocity 127 made up.
    QTest::newRow("reabank clone and hold")
        << "reabank"
        << QByteArray("//! g=\"G\" n=\"First\"\nBank 1 2 First\n//! o=note-hold:24\n5 Hold\n"
                      "//! g=\"G\" n=\"Second\"\n//! clone=\"G/First\"\nBank 1 3 Second\n")
        << "First | #5 Hold: note-hold 24 127 || Second | #5 Hold: note-hold 24 127";
}

void TestMapFormats::reads_each_feature()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    const ReadOutcome read = format_named(format)->read(content);
    // A refusal fails the row with its reason. Otherwise the joined texts are compared, so a
    // missing or extra map changes the text too.
    QVERIFY2(read.ok(), qPrintable(read.refusal));
    QStringList maps;
    for (const ArticulationMap& map : read.maps)
        maps.append(describe(map));
    QCOMPARE(maps.join(QStringLiteral(" || ")), expected);
}

void TestMapFormats::round_trips_what_the_format_holds_data()
{
    // Each row is compared with what comes back from sample_map. Formats without numbers lose
    // "#N". Keyswitch, artmap and reabank lose Legato's trigger, and reabank alone trims Legato's
    // spaces. Table formats come back under the name "out".
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // what comes back of sample_map(): numbers only in sets, banks and tables; triggers only where held
    QTest::newRow("plist") << "plist"
                           << "Strings \u5f26 & \"A\" | #1  Legato : note 24 100 <- note 36 - | #2 Staccato \u00e9: "
                              "controller 32 5 | #3 Pizz: program-change 21 -";
    QTest::newRow("expressionmap") << "expressionmap"
                                   << "Strings \u5f26 & \"A\" |  Legato : note 24 100 <- note 36 - | Staccato \u00e9: "
                                      "controller 32 5 | Pizz: program-change 21 -";
    QTest::newRow("keyswitch") << "keyswitch"
                               << "Strings \u5f26 & \"A\" |  Legato : note 24 100 | Staccato \u00e9: "
                                  "controller 32 5 | Pizz: program-change 21 -";
    QTest::newRow("artmap") << "artmap"
                            << "Strings \u5f26 & \"A\" |  Legato : note 24 100 | Staccato \u00e9: controller 32 5 | "
                               "Pizz: program-change 21 -";
    QTest::newRow("reabank") << "reabank"
                             << "Strings \u5f26 & \"A\" | #1 Legato: note 24 100 | #2 Staccato \u00e9: controller "
                                "32 5 | #3 Pizz: program-change 21 -";
    QTest::newRow("csv") << "csv"
                         << "out | #1  Legato : note 24 100 <- note 36 - | #2 Staccato \u00e9: controller 32 5 | #3 "
                            "Pizz: program-change 21 -";
    QTest::newRow("tsv") << "tsv"
                         << "out | #1  Legato : note 24 100 <- note 36 - | #2 Staccato \u00e9: controller 32 5 | #3 "
                            "Pizz: program-change 21 -";
    QTest::newRow("json") << "json"
                          << "out | #1  Legato : note 24 100 <- note 36 - | #2 Staccato \u00e9: controller 32 5 | #3 "
                             "Pizz: program-change 21 -";
    QTest::newRow("markdown") << "markdown"
                              << "out | #1  Legato : note 24 100 <- note 36 - | #2 Staccato \u00e9: controller 32 5 "
                                 "| #3 Pizz: program-change 21 -";
}

void TestMapFormats::round_trips_what_the_format_holds()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    const WriteOutcome written = write_as(qPrintable(format), sample_map());
    QVERIFY2(written.ok(), qPrintable(written.refusal));
    ReadOutcome read = format_named(format)->read(written.bytes);
    QVERIFY2(read.ok(), qPrintable(read.refusal));
    // Every writer puts one map into one file, so exactly one map must come back.
    QCOMPARE(read.maps.size(), size_t(1));
    // a table holds no name: it is read as the one the Save gives, the set writer's file name
    if (read.maps.front().name.isEmpty())
        read.maps.front().name = QStringLiteral("out");
    QCOMPARE(describe(read.maps.front()), expected);
}

void TestMapFormats::reports_what_the_target_cannot_hold_data()
{
    // Lines come in the order the writer finds them: event lines row by row first, then per-field
    // lines such as number and colour. A set keeps everything but the colour, including the
    // aftertouch event and the "Weird" status.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("plist") << "plist" << QStringList{"row 1 \"Legato\": colour dropped"};
    // Legato's notes are on channels 1 and 2 (shown 2 and 3). The expression map sends them all on
    // the first stated one, shown as channel 2.
    QTest::newRow("expressionmap")
        << "expressionmap"
        << QStringList{"row 1 \"Legato\": output events on different channels, the target sends all on channel 2",
                       "row 2 \"Aftertouch\": status \"Weird\" has no counterpart, dropped",
                       "row 1 \"Legato\": articulation number dropped", "row 1 \"Legato\": colour dropped"};
    QTest::newRow("keyswitch") << "keyswitch"
                               << QStringList{"row 1 \"Legato\": output channel dropped",
                                              "row 2 \"Aftertouch\": aftertouch output has no counterpart, dropped",
                                              "row 2 \"Aftertouch\": \"Weird\" output has no counterpart, dropped",
                                              "row 1 \"Legato\": articulation number dropped",
                                              "row 1 \"Legato\": colour dropped"};
    // A table row keeps one output event, so both rows lose their second one, and the map name
    // goes as well.
    QTest::newRow("csv") << "csv"
                         << QStringList{"the map's name \"Lossy\" is not kept: a table holds none",
                                        "row 1 \"Legato\": 2 output events, the target keeps 1",
                                        "row 2 \"Aftertouch\": 2 output events, the target keeps 1",
                                        "row 1 \"Legato\": colour dropped"};
    QTest::newRow("reabank") << "reabank"
                             << QStringList{"row 2 \"Aftertouch\": aftertouch output has no counterpart, dropped",
                                            "row 2 \"Aftertouch\": \"Weird\" output has no counterpart, dropped",
                                            "row 1 \"Legato\": colour dropped"};
}

void TestMapFormats::reports_what_the_target_cannot_hold()
{
    QFETCH(QString, format);
    QFETCH(QStringList, expected);
    // Legato has two notes on different channels, a number and a colour. Aftertouch has an
    // aftertouch event and an event of kind other, whose status text "Weird" names it in the loss
    // lines.
    ArticulationMap map;
    map.name = QStringLiteral("Lossy");
    MapArticulation legato;
    legato.name = QStringLiteral("Legato");
    legato.number = 1;
    legato.colour = QStringLiteral("long-light");
    legato.events = {make_event(EventKind::note_on, 24, 100, 1), make_event(EventKind::note_on, 25, 100, 2)};
    MapArticulation pressure;
    pressure.name = QStringLiteral("Aftertouch");
    pressure.events = {make_event(EventKind::aftertouch, 5)};
    MapEvent weird;
    weird.kind = EventKind::other;
    weird.status_text = QStringLiteral("Weird");
    pressure.events.push_back(weird);
    map.articulations = {legato, pressure};
    // Only reabank is written with renumber on, so its expected lines say nothing about
    // articulation numbers.
    const WriteOutcome written = write_as(qPrintable(format), map, format == QLatin1String("reabank"));
    QVERIFY2(written.ok(), qPrintable(written.refusal));
    QCOMPARE(written.losses, expected);
}

// A loss that one row has names that row, its name's quotes and backslashes escaped; one that several rows have
// is counted. Maps are named the same way.
void TestMapFormats::a_loss_of_one_row_names_it()
{
    ArticulationMap map;
    map.name = QStringLiteral("Lossy");
    MapArticulation quoted;
    quoted.name = QStringLiteral("Say \"hi\" \\ there");
    quoted.colour = QStringLiteral("red");
    quoted.symbol = QStringLiteral("1");
    MapArticulation plain;
    plain.name = QStringLiteral("Plain");
    plain.symbol = QStringLiteral("2");
    map.articulations = {quoted, plain};
    // Only row 1 has a colour, so that row is named, with its quotes and backslash escaped. Both
    // rows have a symbol, so a single counted line stands for the two.
    QCOMPARE(write_as("keyswitch", map).losses,
             (QStringList{"row 1 \"Say \\\"hi\\\" \\\\ there\": colour dropped", "symbol dropped (2 articulations)"}));
    // map_label takes a 0-based index and shows it 1-based: index 1 becomes "map 2".
    QCOMPARE(map_label(1, QStringLiteral("B \"q\"")), QStringLiteral("map 2 \"B \\\"q\\\"\""));
}

void TestMapFormats::program_numbers_outside_midi_fail_unless_renumbered()
{
    ArticulationMap map = sample_map();
    // Row 2 gets 1001, outside the 0-127 a program number takes. The refusal names the row and
    // points to --renumber. With renumber on, rows take 1, 2, 3 in order, so Staccato is written
    // as program 2.
    map.articulations[1].number = 1001;
    const WriteOutcome refused = write_as("reabank", map);
    QVERIFY(!refused.ok());
    QCOMPARE(refused.refusal, QStringLiteral("row 2 \"Staccato \u00e9\": number 1001 is outside 0-127 (--renumber "
                                             "numbers the articulations 1, 2, 3...)"));
    const WriteOutcome renumbered = write_as("reabank", map, true);
    QVERIFY2(renumbered.ok(), qPrintable(renumbered.refusal));
    QVERIFY(renumbered.bytes.contains("\n2 Staccato \xc3\xa9\n"));
    // a repeated number is kept, with a warning
    map.articulations[1].number = 1;
    const WriteOutcome repeated = write_as("reabank", map);
    // For the bank, the repeat line comes first, then Legato's trimmed spaces, then its trigger,
    // which a bank cannot hold.
    QCOMPARE(repeated.losses, (QStringList{"row 2 \"Staccato \u00e9\": number 1 repeats row 1's",
                                           "row 1 \" Legato \": white space at the ends of the name is not kept",
                                           "row 1 \" Legato \": input trigger dropped"}));
    // a set keeps it too, with the same line
    QCOMPARE(write_as("plist", map).losses, QStringList{"row 2 \"Staccato \u00e9\": number 1 repeats row 1's"});
    // The second row keeps ArticulationID 1 but takes ID 1002, so the ID follows the row rather
    // than the repeated number. The layout is tab-indented.
    QVERIFY(write_as("plist", map)
                .bytes.contains("<integer>1</integer>\n\t\t\t<key>ID</key>\n\t\t\t<integer>1002</integer>"));
}

void TestMapFormats::writers_follow_the_host_layouts()
{
    const ArticulationMap map = sample_map();
    // The name's "&" and quotes are escaped, while its UTF-8 is written as it stands. Legato's
    // trigger note 36 becomes the remote's data1, Pizz's program change is status 192, and each of
    // the three articulations gets its own slot.
    const QByteArray expression = write_as("expressionmap", map).bytes;
    for (const char* part :
         {"<InstrumentMap>",
          "<string name=\"name\" value=\"Strings \xe5\xbc\xa6 &amp; &quot;A&quot;\" wide=\"true\" />",
          "<member name=\"slotvisuals\">", "<obj class=\"PSoundSlot\"",
          "<obj class=\"PSlotThruTrigger\" name=\"remote\"", "<int name=\"data1\" value=\"36\" />",
          "<obj class=\"POutputEvent\"", "<int name=\"status\" value=\"192\" />", "<member name=\"sv\">"})
        QVERIFY2(expression.contains(part), part);
    QCOMPARE(expression.count("class=\"PSoundSlot\""), 3);
    const QByteArray keyswitch = write_as("keyswitch", map).bytes;
    // The list keeps Legato's surrounding spaces in its name attribute, and counts ids from 0 by
    // row.
    QVERIFY(keyswitch.contains("<Music.KeySwitchList name=\"Strings"));
    // every entry in the layout current hosts write: pitch is the first note sent, left out where none is
    QVERIFY(keyswitch.contains("<Attributes name=\" Legato \" id=\"0\" pitch=\"24\" momentary=\"0\" "
                               "activation=\"note24.100\" />"));
    QVERIFY(keyswitch.contains("<Attributes name=\"Pizz\" id=\"2\" momentary=\"0\" activation=\"pc21\" />"));
    const QByteArray bank = write_as("reabank", map).bytes;
    // a bank's group and a program's icon are required: made from the names where the map has none
    QCOMPARE(bank, QByteArray("//! g=\"Strings \xe5\xbc\xa6 & &quot;A&quot;\"\nBank * * Strings \xe5\xbc\xa6 & \"A\"\n"
                              "//! i=legato o=note:24,100\n1 Legato\n//! i=staccato o=cc:32,5\n2 Staccato \xc3\xa9\n"
                              "//! i=pizz o=program:21\n3 Pizz\n"));
    const QByteArray artmap = write_as("artmap", map).bytes;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(artmap, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject first = document.object()["ArticulationMaps"].toArray()[0].toObject();
    QCOMPARE(first["articulations"].toArray().size(), 3);
    // Staccato's controller 32 on the track's channel is written as b1 176: a controller status
    // with channel nibble 0.
    QCOMPARE(first["articulations"].toArray()[1].toObject()["events"].toArray()[0].toObject()["b1"].toInt(), 176);
}

// A fixture read, written in its own format and read again gives the same maps, extras included, without a
// line; written as a set, what only the fixture's format holds is named.
void TestMapFormats::same_format_keeps_what_it_holds_data()
{
    // warnings are the lines from the first read. set_lines are the loss lines from writing each
    // map as a set, gathered over all maps in order.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("warnings");
    QTest::addColumn<QStringList>("set_lines");
    // Builds map M with one articulation Leg (id 1, index 0), plus the given keys. Id 1 and index
    // 0 leave no extras; the id 9 and index 3 of a later row do.
    const auto artmap = [](const QByteArray& map_keys, const QByteArray& articulation_keys, const QByteArray& event) {
        return "{\"ArticulationMaps\": [{\"name\": \"M\"" + map_keys +
               ", \"articulations\": [{\"id\": 1, \"name\": "
               "\"Leg\", \"index\": 0" +
               articulation_keys + ", \"events\": [" + event + "]}]}]}";
    };
    const QByteArray plain_event = "{\"b1\": 144, \"b2\": 24, \"b3\": 100, \"b4\": 0, \"allowTranspose\": 0, "
                                   "\"allowTransposeMidiCh\": 1, \"triggerAt\": 4, \"chaseMode\": 2}";
    // The single group Main, groupId 1, colour ffff0000, duration 0, empty transforms and
    // plain_event's settings match what the artmap writer writes by itself. So reading them keeps
    // no extras, and a set loses nothing.
    QTest::newRow("artmap: the writer's own colour and group are no value")
        << "artmap"
        << artmap(", \"groups\": [{\"id\": 1, \"name\": \"Main\"}]",
                  ", \"groupId\": 1, \"color\": \"ffff0000\", \"duration\": 0, \"transforms\": []", plain_event)
        << "M | Leg: note 24 100" << QStringList() << QStringList();
    // Every value that differs from the writer's own is kept as an extra: the map's under the map,
    // each event's as "event 1 ...". b1 is kept because its channel nibble 1 is not read under
    // allowTransposeMidiCh 1. The unknown keys extra and later are kept as well, and group B and
    // the other colour become shared-field losses.
    QTest::newRow("artmap: groups, duration, transforms, event settings, other keys")
        << "artmap"
        << artmap(", \"groups\": [{\"id\": 1, \"name\": \"Arcs\"}, {\"id\": 2, \"name\": \"B\"}], \"extra\": true",
                  ", \"groupId\": 2, \"color\": \"ff00ff00\", \"duration\": 480, \"transforms\": [{\"t\": 1}]",
                  "{\"b1\": 145, \"b2\": 24, \"b3\": 100, \"b4\": 1, \"allowTranspose\": 1, \"allowTransposeMidiCh\": "
                  "1, \"triggerAt\": 3, \"chaseMode\": 0, \"later\": \"x\"}")
        << "M | Leg: note 24 100" << QStringList()
        << QStringList{
               "artmap attributes dropped: extra, groups",
               "row 1 \"Leg\": artmap attributes dropped: duration, transforms, event 1 b1, event 1 b4, event 1 "
               "allowTranspose, event 1 triggerAt, event 1 chaseMode, event 1 later",
               "row 1 \"Leg\": colour dropped", "row 1 \"Leg\": group dropped"};
    // The file-level version 2 becomes the map extra "file version". A program's b3 of 7, a byte
    // it does not use, is kept as "event 1 b3".
    QTest::newRow("artmap: ids out of order, a program's second byte")
        << "artmap"
        << QByteArray("{\"ArticulationMaps\": [{\"name\": \"M\", \"articulations\": [{\"id\": 9, \"name\": \"P\", "
                      "\"index\": 3, "
                      "\"events\": [{\"b1\": 192, \"b2\": 5, \"b3\": 7}]}]}], \"version\": 2}")
        << "M | P: program-change 5 -" << QStringList()
        << QStringList{"artmap attributes dropped: file version",
                       "row 1 \"P\": artmap attributes dropped: id, index, event 1 b3"};
    // Bytes outside 0-127 are clamped on reading, with a warning named by map and row. The clamped
    // values then write and read back without any line.
    QTest::newRow("artmap: data bytes outside 0-127 are read clamped")
        << "artmap" << artmap(QByteArray(), QByteArray(), "{\"b1\": 144, \"b2\": 200, \"b3\": -4}")
        << "M | Leg: note 127 0"
        << QStringList{"map 1 \"M\": row 1 \"Leg\": b2 200 is outside 0-127, read as 127",
                       "map 1 \"M\": row 1 \"Leg\": b3 -4 is outside 0-127, read as 0"}
        << QStringList();
    const auto list = [](const QByteArray& entries) {
        return "<Music.KeySwitchList name=\"K\">" + entries + "</Music.KeySwitchList>";
    };
    // momentary 1 differs from the writer's 0 and comes back as flags. Pitch 24 equals the first
    // note sent, so it is no extra.
    QTest::newRow("keyswitch: the host layout")
        << "keyswitch"
        << list("<Attributes name=\"A\" id=\"0\" pitch=\"24\" momentary=\"1\" activation=\"note24.100|cc1.5\" />"
                "<Attributes name=\"B\" id=\"1\" momentary=\"0\" activation=\"cc45.0|pc3\" />")
        << "K | A: note 24 100, controller 1 5 | B: controller 45 0, program-change 3 -" << QStringList()
        << QStringList{"row 1 \"A\": flags dropped"};
    // Pitch 30 differs from the first note 24, and momentary 2 from 0, so both are kept along with
    // the unknown attribute x. B has a pitch but sends no note, so its pitch is kept too.
    QTest::newRow("keyswitch: a pitch other than the first note's, other attributes")
        << "keyswitch"
        << list("<Attributes name=\"A\" id=\"0\" pitch=\"30\" momentary=\"2\" activation=\"note24.100\" x=\"y\" />"
                "<Attributes name=\"B\" id=\"1\" pitch=\"31\" momentary=\"0\" activation=\"cc1.2\" />")
        << "K | A: note 24 100 | B: controller 1 2" << QStringList()
        << QStringList{"row 1 \"A\": keyswitch attributes dropped: momentary, pitch, x",
                       "row 2 \"B\": keyswitch attributes dropped: pitch"};
    // Ids count on across folders: A is 0 in F and B is 1 in G. So G starts at 1 and keeps that as
    // the map extra "first id", which lets it be written back alone. C's 7 breaks the count and is
    // kept as its own id.
    QTest::newRow("keyswitch: ids counted on over folders")
        << "keyswitch"
        << list("<Attributes folder=\"1\" name=\"F\"><Attributes name=\"A\" id=\"0\" activation=\"note1.1\" />"
                "</Attributes><Attributes folder=\"1\" name=\"G\"><Attributes name=\"B\" id=\"1\" "
                "activation=\"note2.2\" /><Attributes name=\"C\" id=\"7\" activation=\"note3.3\" /></Attributes>")
        << "F | A: note 1 1 || G | B: note 2 2 | C: note 3 3" << QStringList()
        << QStringList{"keyswitch attributes dropped: first id", "row 2 \"C\": keyswitch attributes dropped: id"};
    // A folder inside a folder becomes a map named "F / In". <Other> is left out with a warning,
    // and B's id 0 at the start of its map needs no extra.
    QTest::newRow("keyswitch: nested folders are maps, other elements a line")
        << "keyswitch"
        << list("<Attributes folder=\"1\" name=\"F\"><Attributes name=\"A\" id=\"0\" activation=\"note1.1\" />"
                "<Attributes folder=\"1\" name=\"In\"><Attributes name=\"B\" id=\"0\" activation=\"note2.2\" />"
                "</Attributes><Other/></Attributes>")
        << "F | A: note 1 1 || F / In | B: note 2 2" << QStringList{"folder \"F\": <Other> is no entry, left out"}
        << QStringList();
    // &#13; and &#9; give a carriage return and a tab in the name. The writer must write them so
    // that they read back the same.
    QTest::newRow("keyswitch: a carriage return and a tab in a name")
        << "keyswitch" << list("<Attributes name=\"a&#13;b&#9;c\" id=\"0\" momentary=\"0\" activation=\"\" />")
        << "K | a\rb\tc: " << QStringList() << QStringList();
    // Each bad part of activation is handled on its own: note200 and cc1.999 clamp to 127, pc3.4
    // loses its value, and nt5 is left out whole. The pitch that is not a number is warned about
    // and keeps no extra.
    QTest::newRow("keyswitch: a pitch that is no number, bytes outside 0-127")
        << "keyswitch"
        << list("<Attributes name=\"A\" id=\"0\" pitch=\"C1\" momentary=\"0\" "
                "activation=\"note200.5|cc1.999|pc3.4|nt5\" />")
        << "K | A: note 127 5, controller 1 127, program-change 3 -"
        << QStringList{"row 1 \"A\": pitch \"C1\" is not a number, left out",
                       "row 1 \"A\": activation \"note200.5\": 200 is outside 0-127, read as 127",
                       "row 1 \"A\": activation \"cc1.999\": 999 is outside 0-127, read as 127",
                       "row 1 \"A\": activation \"pc3.4\": a program change has no value, left out",
                       "row 1 \"A\": activation \"nt5\" is not understood, left out"}
        << QStringList();
}

void TestMapFormats::same_format_keeps_what_it_holds()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QFETCH(QStringList, warnings);
    QFETCH(QStringList, set_lines);
    const MapFormat* own = format_named(format);
    const ReadOutcome read = own->read(content);
    QVERIFY2(read.ok(), qPrintable(read.refusal));
    QCOMPARE(read.warnings, warnings);
    QStringList maps;
    for (const ArticulationMap& map : read.maps)
        maps.append(describe(map));
    QCOMPARE(maps.join(QStringLiteral(" || ")), expected);
    QStringList lines;
    for (const ArticulationMap& map : read.maps) {
        // Each map is written in its own format with no losses or notes, then read again without
        // warnings. It must give the same name, extras and articulations; the written bytes serve
        // as the failure message.
        const WriteOutcome written = write_as(qPrintable(format), map);
        QCOMPARE(written.losses, QStringList());
        QCOMPARE(written.notes, QStringList());
        const ReadOutcome again = own->read(written.bytes);
        QCOMPARE(again.warnings, QStringList());
        QCOMPARE(again.maps.size(), size_t(1));
        QCOMPARE(again.maps.front().name, map.name);
        QCOMPARE(again.maps.front().extras, map.extras);
        QVERIFY2(again.maps.front().articulations == map.articulations, written.bytes.constData());
        // what only this format holds is named when a set is written
        lines += write_as("plist", map).losses;
    }
    QCOMPARE(lines, set_lines);
}

// What a writer must write that the map does not say is made up and said as a note; a byte outside 0-127 is
// clamped with a loss line, never passed on.
void TestMapFormats::writers_clamp_and_make_up_bytes_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<MapEvent>("event");
    QTest::addColumn<QByteArray>("written");
    QTest::addColumn<QStringList>("losses");
    QTest::addColumn<QStringList>("notes");
    // The same four cases run for artmap and keyswitch. json chooses the expected bytes: the
    // artmap writer's fields at fourteen spaces of indent, or the keyswitch activation attribute.
    for (const char* format : {"artmap", "keyswitch"}) {
        const bool json = QByteArray(format) == "artmap";
        // Puts the format in front of the row name, so the rows of the two passes have different
        // names.
        const auto row = [format](const char* name) -> QTestData& {
            return QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(format), QLatin1String(name))));
        };
        // An unstated velocity is made up as 127 and reported as a note, not a loss.
        row("a note without a velocity is sent with 127")
            << format << make_event(EventKind::note_on, 24)
            << (json ? QByteArray("\"b2\": 24,\n              \"b3\": 127") : QByteArray("activation=\"note24.127\""))
            << QStringList() << QStringList{"row 1 \"A\": velocity not stated, written as 127"};
        // For keyswitch, the clamped note 127 also shows as pitch, since pitch is the first note
        // sent.
        row("a note 200 and a velocity 999 are clamped")
            << format << make_event(EventKind::note_on, 200, 999)
            << (json ? QByteArray("\"b2\": 127,\n              \"b3\": 127") : QByteArray("pitch=\"127\""))
            << QStringList{"row 1 \"A\": note number 200 is outside 0-127, written as 127",
                           "row 1 \"A\": velocity 999 is outside 0-127, written as 127"}
            << QStringList();
        // std::nullopt as data1, with data2 left at its default, leaves both bytes unstated. Both
        // become 0, with one note each.
        row("a controller without number or value")
            << format << make_event(EventKind::controller, std::nullopt)
            << (json ? QByteArray("\"b1\": 176,\n              \"b2\": 0,\n              \"b3\": 0")
                     : QByteArray("activation=\"cc0.0\""))
            << QStringList()
            << QStringList{"row 1 \"A\": controller number not stated, written as 0",
                           "row 1 \"A\": controller value not stated, written as 0"};
        // A program has one data byte, so only b2 is checked; -3 clamps to 0 and is a loss.
        row("a program -3 is clamped") << format << make_event(EventKind::program, -3)
                                       << (json ? QByteArray("\"b2\": 0") : QByteArray("activation=\"pc0\""))
                                       << QStringList{"row 1 \"A\": program number -3 is outside 0-127, written as 0"}
                                       << QStringList();
    }
    // Channel 20 shows as 21, beyond 16, so the event is written to follow the track and b1 stays
    // 144, a note-on with nibble 0.
    QTest::newRow("artmap: a channel beyond 16 follows the track, with a line")
        << "artmap" << make_event(EventKind::note_on, 24, 100, 20)
        << QByteArray("\"b1\": 144,\n              \"b2\": 24")
        << QStringList{"row 1 \"A\": channel 21 is outside 1-16, written as the track's"} << QStringList();
    // A pitch bend's centre is 8192 = 64 × 128 + 0, so an unstated value is written as LSB 0 and
    // MSB 64.
    QTest::newRow("artmap: a pitch bend without a value is its centre")
        << "artmap" << make_event(EventKind::pitch_bend, std::nullopt)
        << QByteArray("\"b1\": 224,\n              \"b2\": 0,\n              \"b3\": 64") << QStringList()
        << QStringList{"row 1 \"A\": pitch bend LSB not stated, written as 0",
                       "row 1 \"A\": pitch bend MSB not stated, written as 64"};
}

void TestMapFormats::writers_clamp_and_make_up_bytes()
{
    QFETCH(QString, format);
    QFETCH(MapEvent, event);
    QFETCH(QByteArray, written);
    QFETCH(QStringList, losses);
    QFETCH(QStringList, notes);
    ArticulationMap map;
    // A single articulation A in map M, which is why every expected line starts with row 1 "A".
    map.name = QStringLiteral("M");
    MapArticulation articulation;
    articulation.name = QStringLiteral("A");
    articulation.events = {event};
    map.articulations = {articulation};
    const WriteOutcome outcome = write_as(qPrintable(format), map);
    QVERIFY2(outcome.bytes.contains(written), outcome.bytes.constData());
    QCOMPARE(outcome.losses, losses);
    QCOMPARE(outcome.notes, notes);
    // what was written reads back without a warning
    QCOMPARE(format_named(format)->read(outcome.bytes).warnings, QStringList());
}

// A bank's pitch:N is -8192..8191; an articulation map holds it as two data bytes, least significant first.
void TestMapFormats::pitch_bend_is_two_bytes_lsb_first_data()
{
    QTest::addColumn<int>("bend");
    // The bend values cover both ends of the range, the centre, and the step just above the
    // centre, where the LSB first becomes nonzero.
    QTest::newRow("lowest") << -8192;
    QTest::newRow("centre") << 0;
    QTest::newRow("one above the centre") << 1;
    QTest::newRow("highest") << 8191;
}

void TestMapFormats::pitch_bend_is_two_bytes_lsb_first()
{
    QFETCH(int, bend);
    // A bank with one program whose only output is pitch:bend; the g= group is given because a
    // bank requires one.
    const ReadOutcome bank =
        format_named(QStringLiteral("reabank"))
            ->read("//! g=G\nBank 1 2 B\n//! i=fx o=pitch:" + QByteArray::number(bend) + "\n1 Bend\n");
    QVERIFY2(bank.ok(), qPrintable(bank.refusal));
    const WriteOutcome artmap = write_as("artmap", bank.maps.front());
    // The written value is bend + 8192, sent as LSB then MSB. For example, -8192 gives 0 (b2 0, b3
    // 0), 1 gives 8193 (b2 1, b3 64), and 8191 gives 16383 (b2 127, b3 127).
    const int raw = bend + 8192;
    QVERIFY2(artmap.bytes.contains("\"b1\": 224,\n              \"b2\": " + QByteArray::number(raw % 128) +
                                   ",\n              \"b3\": " + QByteArray::number(raw / 128) + ","),
             artmap.bytes.constData());
    const ReadOutcome back = format_named(QStringLiteral("artmap"))->read(artmap.bytes);
    WriteOptions options;
    // The artmap reading has no program numbers, so the bank writer renumbers. The check is that
    // the same signed bend comes back.
    options.renumber = true;
    const WriteOutcome again = format_named(QStringLiteral("reabank"))->write(back.maps.front(), options);
    QVERIFY2(again.bytes.contains("o=pitch:" + QByteArray::number(bend) + "\n"), again.bytes.constData());
}

// A table read back keeps the save's cell rules; every cell the save drops or changes is named with its row
// and column.
void TestMapFormats::table_cells_the_save_changes_data()
{
    // Each row is a single data line under the fifteen headers; warnings are the exact list the
    // read gives.
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QStringList>("warnings");
    // Art CH 2 and Out Midi CH 3 are within 1-16, C-2 is note 0, and Toggle is a mode the editor
    // offers, so nothing is named.
    QTest::newRow("a clean row") << QByteArray("1,Leg,2,Note On,C0,100,3,Note On,C-2,Toggle,0,127,,1001,1001")
                                 << QStringList();
    // Eb0 is refused as a note name, while the sharp C#0 reads as 25.
    QTest::newRow("a note name the editor does not know")
        << QByteArray("1,Leg,,Note On,Eb0,100,,,,,,,,,")
        << QStringList{"row 1 \"Leg\", column \"Out Selector\": \"Eb0\" is not a note name, left out"};
    // Lower-case c0 and e0 are refused too: a name must match in full, case included.
    QTest::newRow("note names are compared whole") << QByteArray("1,Leg,,Note On,c0,,,Note On,e0,,,,,,")
                                                   << QStringList{"row 1 \"Leg\", column \"Out Selector\": \"c0\" "
                                                                  "is not a note name, left out",
                                                                  "row 1 \"Leg\", column \"Switch Selector\": "
                                                                  "\"e0\" is not a note name, left out"};
    // Each cell's range is checked on its own: channels 0 and 17 against 1-16, and 200, 999, -1
    // and 128 against 0-127.
    QTest::newRow("channels 1-16, values 0-127")
        << QByteArray("1,Leg,0,Controller,200,999,17,,,,-1,128,,,")
        << QStringList{"row 1 \"Leg\", column \"Art CH\": channel 0 is not 1-16",
                       "row 1 \"Leg\", column \"Out Selector\": 200 is outside 0-127",
                       "row 1 \"Leg\", column \"Out Value\": 999 is outside 0-127",
                       "row 1 \"Leg\", column \"Out Midi CH\": channel 17 is not 1-16",
                       "row 1 \"Leg\", column \"Switch ValueStart\": -1 is outside 0-127",
                       "row 1 \"Leg\", column \"Switch ValueEnd\": 128 is outside 0-127"};
    // The status is matched without regard to case and reported as a row line after the cell
    // lines. An unknown mode is kept as written.
    QTest::newRow("a status and a mode the editor does not offer")
        << QByteArray("1,Leg,,Note ON,,,,Note On,C0,Toggel,,,,,")
        << QStringList{"row 1 \"Leg\", column \"Switch Mode\": mode \"Toggel\" is not one the editor offers, kept "
                       "as it is",
                       "row 1 \"Leg\": status \"Note ON\" read as \"Note On\""};
    // A program change takes its number from Out Value, as the csv reading row shows, so a
    // selector beside it is left out.
    QTest::newRow("a selector under a status that takes none")
        << QByteArray("1,Leg,,Program,5,,,,,,,,,,")
        << QStringList{"row 1 \"Leg\", column \"Out Selector\": \"5\" is left out: status \"Program\" takes no "
                       "selector"};
    // Art ID and ID must be numbers. The row is still named by its name column.
    QTest::newRow("numbers that are none") << QByteArray("x1,Leg,,,,,,,,,,,,abc,")
                                           << QStringList{"row 1 \"Leg\", column \"Art ID\": \"x1\" is not a number, "
                                                          "left out",
                                                          "row 1 \"Leg\", column \"ID\": \"abc\" is not a number, "
                                                          "left out"};
    // The apostrophe is kept as part of the name, and a single line names its column.
    QTest::newRow("the apostrophe of export --safe")
        << QByteArray("1,'=SUM(A1),,,,,,,,,,,,,")
        << QStringList{"row 1 \"'=SUM(A1)\", column \"Art Name\": the apostrophe before \"=SUM(A1)\" (export "
                       "--safe) is kept as part of the text"};
}

void TestMapFormats::table_cells_the_save_changes()
{
    QFETCH(QByteArray, row);
    QFETCH(QStringList, warnings);
    const QByteArray headers = "Art ID,Art Name,Art CH,Out Type,Out Selector,Out Value,Out Midi CH,Switch Type,"
                               "Switch Selector,Switch Mode,Switch ValueStart,Switch ValueEnd,Art Symbol,ID,Switch ID";
    // The row is read as csv under the header line, and only the warnings are compared.
    const ReadOutcome read = format_named(QStringLiteral("csv"))->read(headers + "\n" + row + "\n");
    QVERIFY2(read.ok(), qPrintable(read.refusal));
    QCOMPARE(read.warnings, warnings);
}

void TestMapFormats::refuses_hostile_input_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    // The two entities nest, b in terms of a. Any document type declaration is refused by both XML
    // formats, whatever it declares.
    const QByteArray bomb =
        "<?xml version=\"1.0\"?><!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>";
    QTest::newRow("expressionmap entity") << "expressionmap" << bomb + "<InstrumentMap>&b;</InstrumentMap>"
                                          << "document type declaration";
    QTest::newRow("keyswitch entity") << "keyswitch" << bomb + "<Music.KeySwitchList name=\"&b;\"/>"
                                      << "document type declaration";
    // 100000 nested opening tags must be refused with a depth reason, for XML and for JSON arrays
    // alike.
    QTest::newRow("expressionmap deep") << "expressionmap"
                                        << "<InstrumentMap>" + QByteArray("<a>").repeated(100000) << "deeper than";
    QTest::newRow("expressionmap broken")
        << "expressionmap" << QByteArray("<InstrumentMap><member></InstrumentMap>") << "not well-formed";
    QTest::newRow("keyswitch wrong root") << "keyswitch" << QByteArray("<plist/>") << "not <Music.KeySwitchList>";
    QTest::newRow("artmap deep") << "artmap" << QByteArray("[").repeated(100000) << "nested deeper";
    QTest::newRow("artmap not json") << "artmap" << QByteArray("\x00\xff", 2) << "not valid JSON";
    QTest::newRow("artmap key twice") << "artmap"
                                      << QByteArray("{\"ArticulationMaps\": [],\n\"ArticulationMaps\": [{}]}")
                                      << "line 2: the key \"ArticulationMaps\" is given twice in one object";
    QTest::newRow("artmap articulation key twice")
        << "artmap" << QByteArray(R"({"ArticulationMaps": [{"articulations": [{"name": "a", "n\u0061me": "b"}]}]})")
        << "line 1: the key \"name\" is given twice";
    // The json table reader checks keys the same way.
    QTest::newRow("json table key twice")
        << "json" << QByteArray(R"([{"Art Name": ["a"], "Art Name": "b"}])") << "the key \"Art Name\" is given twice";
    QTest::newRow("reabank no bank") << "reabank" << QByteArray("1 Lonely\n") << "no Bank line";
    // A single line of over 100000 bytes is refused as too long.
    QTest::newRow("reabank long line") << "reabank"
                                       << "Bank * * " + QByteArray(100000, 'x') << "longer than";
    // Two columns are not a table, since fifteen column headers are required.
    QTest::newRow("csv not a table") << "csv" << QByteArray("a,b\n") << "fifteen column headers";
    QTest::newRow("csv in a legacy encoding")
        << "csv" << QByteArray("Art ID,Art Name\n1,Caf\xe9\n") << "line 2: not valid UTF-8 (byte 0xE9)";
    QTest::newRow("markdown in a legacy encoding")
        << "markdown" << QByteArray("| a |\n| --- |\n\n| \x96 |\n") << "line 4: not valid UTF-8 (byte 0x96)";
    // A quote opened and never closed is refused, and empty input gets its own reason.
    QTest::newRow("csv open quote") << "csv" << QByteArray("\"a,b\n") << "not closed";
    QTest::newRow("plist empty") << "plist" << QByteArray() << "empty";
}

void TestMapFormats::refuses_hostile_input()
{
    QFETCH(QString, format);
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    const ReadOutcome read = format_named(format)->read(content);
    QVERIFY(!read.ok());
    QVERIFY2(read.refusal.contains(reason), qPrintable(read.refusal));
    // A refused read gives no maps at all, not the ones read before the refusal.
    QVERIFY(read.maps.empty());
}

// The writers' bound refuses a map before it is written from the least each writer spends: that least must
// never be more than a writer really writes, or a map that fits would be refused.
void TestMapFormats::writers_spend_at_least_what_the_bound_counts()
{
    // Maps of 100 articulations with 0, 1 and 9 events each are built, alternating a note-on with
    // velocity 100 and a program change without a value. Each is written in every format with
    // default options.
    for (const int events : {0, 1, 9}) {
        ArticulationMap map;
        map.name = QStringLiteral("B");
        for (int i = 0; i < 100; ++i) {
            MapArticulation articulation;
            articulation.name = QStringLiteral("a");
            articulation.number = i;
            for (int e = 0; e < events; ++e) {
                MapEvent event;
                event.kind = e % 2 ? EventKind::program : EventKind::note_on;
                event.data1 = e;
                event.data2 = e % 2 ? std::optional<qint64>() : std::optional<qint64>(100);
                articulation.events.push_back(event);
            }
            map.articulations.push_back(articulation);
        }
        for (const MapFormat& format : map_formats()) {
            const WriteOutcome written = write_map(format, map, WriteOptions{});
            QVERIFY2(written.ok(), qPrintable(written.refusal));
            // The counted bytes may be below what a writer writes, never above it. The message
            // names the format, the event count and both sizes.
            QVERIFY2(written.bytes.size() >= least_written_bytes(format, map),
                     qPrintable(QStringLiteral("%1 with %2 events: %3 bytes written, %4 counted")
                                    .arg(QLatin1String(format.name))
                                    .arg(events)
                                    .arg(written.bytes.size())
                                    .arg(least_written_bytes(format, map))));
        }
    }
}

void TestMapFormats::looks_formats_up_by_name_and_extension()
{
    // Extensions match without regard to case, and md names markdown. A .txt path matches no
    // format and gives null.
    QCOMPARE(QString::fromLatin1(format_of_path(QStringLiteral("a/B.ExpressionMap"))->name),
             QStringLiteral("expressionmap"));
    QCOMPARE(QString::fromLatin1(format_of_path(QStringLiteral("x.md"))->name), QStringLiteral("markdown"));
    QVERIFY(!format_of_path(QStringLiteral("bank.txt")));
    // The names are joined by ", " in a fixed order, which this pins.
    QCOMPARE(format_names(),
             QStringLiteral("plist, expressionmap, keyswitch, artmap, reabank, csv, tsv, json, markdown"));
}

// The writer's bytes for a map with every case it treats apart (markup, tab and line breaks, control and
// non-characters, non-ASCII and surrogate pairs, each trigger kind, channels, numbers kept or not) stay those
// of the fixture: the writer is tuned for speed, its output must not move.
void TestMapFormats::expression_map_writer_keeps_its_bytes()
{
    ArticulationMap map;
    // The name holds markup characters, a tab and both line breaks, a control character, a
    // non-character, non-ASCII, and a character outside the Basic Multilingual Plane.
    map.name = QStringLiteral("Tricky & <map> \"q\" 'a'\t\n\r\u0001\uFFFE \u00e9 \U0001F3BB");
    map.vocabulary = QStringLiteral("expressionmap");
    MapArticulation plain;
    plain.name = QStringLiteral("Legato");
    plain.events = {make_event(EventKind::note_on, 24, 100, 2), make_event(EventKind::controller, 1, 64, 2)};
    plain.trigger = MapTrigger{make_event(EventKind::note_on, 36), std::nullopt, QString()};
    plain.colour = QStringLiteral("5");
    plain.symbol = QStringLiteral("12");
    plain.group = QStringLiteral("2");
    // odd has a number, its own channel 3, an event of kind other, a held note without velocity, a
    // program on channel 4 and a pitch bend with no bytes. Its trigger is a controller with 9 and
    // "toggle" in its other two fields.
    MapArticulation odd;
    odd.name = QStringLiteral("\u5f26 &amp; \u0007bell");
    odd.number = 7;
    odd.channel = 3;
    MapEvent other = make_event(EventKind::other, 1, 2);
    other.status_text = QStringLiteral("Sysex");
    MapEvent held = make_event(EventKind::note_on, 30, std::nullopt, 1);
    held.hold = true;
    odd.events = {other, held, make_event(EventKind::program, 5, std::nullopt, 4),
                  make_event(EventKind::pitch_bend, std::nullopt, std::nullopt)};
    odd.trigger = MapTrigger{make_event(EventKind::controller, 20, 5), 9, QStringLiteral("toggle")};
    odd.colour = QStringLiteral("ff00ff");
    odd.group = QStringLiteral("9");
    odd.flags = QStringLiteral("f=1");
    // An unnamed articulation whose only output is a channel change, triggered by a program.
    MapArticulation channel_only;
    channel_only.name = QString();
    channel_only.events = {make_event(EventKind::channel_only, std::nullopt, std::nullopt, 15)};
    channel_only.trigger = MapTrigger{make_event(EventKind::program, 3), std::nullopt, QString()};
    map.articulations = {plain, odd, channel_only};
    // foreign is the same map with no name and vocabulary reabank, written after the first. So the
    // fixture also holds what the writer does with a map from another format.
    ArticulationMap foreign = map;
    foreign.name.clear();
    foreign.vocabulary = QStringLiteral("reabank");

    QByteArray written = write_as("expressionmap", map).bytes + write_as("expressionmap", foreign).bytes;
    QFile fixture(QStringLiteral(VELMORA_TEST_DATA_DIR "/formats/written.expressionmap"));
    const QByteArray expected = fixture.open(QIODevice::ReadOnly) ? fixture.readAll() : QByteArray();
    // On a mismatch, the written bytes are saved to written.expressionmap in the temporary folder
    // for comparison. A fixture that does not open reads as empty and fails the same way.
    if (written != expected) {
        QFile actual(QDir::temp().filePath(QStringLiteral("written.expressionmap")));
        if (actual.open(QIODevice::WriteOnly))
            actual.write(written);
        QFAIL(
            qPrintable(QStringLiteral("the written bytes differ from the fixture; they are in ") + actual.fileName()));
    }
}

// What an expression map holds beyond the shared fields: read into the extras (only what differs from what
// the writer writes by itself), written back the same, and dropped by another format's writer with a line.
void TestMapFormats::expression_maps_keep_what_they_hold_data()
{
    // extras is the expected extras_text of the first articulation, or "map: " plus the map's own
    // when the map has any. dropped lists the set writer's "attributes dropped" lines.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("extras");
    QTest::addColumn<QStringList>("dropped");
    const QByteArray note = message(144, 24, 100);
    // A single visual whose text and description equal the slot name is one the writer makes by
    // itself, so it gives no extras and no line.
    QTest::newRow("the visual the writer makes from the name is none")
        << expression_map(slot("Long", note, -1, -1, {}, visuals("sv", visual(1, 73, 2, "Long", "Long")))) << QString()
        << QStringList();
    // Two visuals are kept whole and in order, one visuals entry each, and the set names them in
    // one line.
    QTest::newRow("several visuals, each whole")
        << expression_map(slot("Long", note, -1, -1, {},
                               visuals("sv", visual(1, 73, 0, "leg", "Legato") + visual(0, 43, 2, "", "soft"))))
        << "visuals=display 1, type 1, symbol 73, group 0, text \"leg\", description \"Legato\"; visuals=display 0, "
           "type 1, symbol 43, group 2, text \"\", description \"soft\""
        << QStringList{"row 1 \"Long\": slot attributes dropped: visuals"};
    // An sv member with no list is kept as visuals=none.
    QTest::newRow("a slot without visuals")
        << expression_map(
               slot("Long", note, -1, -1, {}, "<member name=\"sv\"><int name=\"ownership\" value=\"2\"/></member>"))
        << "visuals=none" << QStringList{"row 1 \"Long\": slot attributes dropped: visuals"};
    // velocityFact 0.5 is kept while lengthFact 1 is not. The extras come in their own order, not
    // the document's: transpose, min pitch, key, velocity factor.
    QTest::newRow("transpose, factors, limits, key")
        << expression_map(slot("Long", note, -1, -1,
                               "<int name=\"transpose\" value=\"12\"/><float name=\"velocityFact\" value=\"0.5\"/>"
                               "<int name=\"minPitch\" value=\"10\"/><int name=\"key\" value=\"30\"/>"
                               "<float name=\"lengthFact\" value=\"1\"/>"))
        << "transpose=12; min pitch=10; key=30; velocity factor=0.5"
        << QStringList{"row 1 \"Long\": slot attributes dropped: transpose, min pitch, key, velocity factor"};
    // The note changer's channel -1 differs from the action's channel 2, so it is kept along with
    // its transpose.
    QTest::newRow("the note changer's own channel and transpose")
        << expression_map(slot("Long", note, 2, -1,
                               note_changer("<int name=\"channel\" value=\"-1\"/><int name=\"transpose\" "
                                            "value=\"-12\"/>")))
        << "note changer channel=-1; note changer transpose=-12"
        << QStringList{"row 1 \"Long\": slot attributes dropped: note changer channel, note changer transpose"};
    // A note changer on the same channel as the action is what the writer writes, so it gives no
    // extras.
    QTest::newRow("the note changer on the action's channel")
        << expression_map(slot("Long", note, 2, -1, note_changer("<int name=\"channel\" value=\"2\"/>"))) << QString()
        << QStringList();
    // The map's own slotvisuals list, spliced in before the slots, becomes map extras and is named
    // at map level.
    QTest::newRow("the map's own list of visuals")
        << QByteArray(expression_map(slot("Long", note)))
               .replace("<member name=\"slots\">",
                        visuals("slotvisuals", visual(1, 0, 0, "Long", "Long") + visual(1, 5, 1, "spare", "spare")) +
                            "<member name=\"slots\">")
        << "map: visuals=display 1, type 1, symbol 0, group 0, text \"Long\", description \"Long\"; visuals=display "
           "1, type 1, symbol 5, group 1, text \"spare\", description \"spare\""
        << QStringList{"expression map attributes dropped: visuals"};
    // The &quot; and the backslash in the text show escaped in extras_text.
    QTest::newRow("a text with quotes and backslashes")
        << expression_map(slot("Long", note, -1, -1, {}, visuals("sv", visual(1, 0, 0, "a &quot;b&quot; \\", "c"))))
        << "visuals=display 1, type 1, symbol 0, group 0, text \"a \\\"b\\\" \\\\\", description \"c\""
        << QStringList{"row 1 \"Long\": slot attributes dropped: visuals"};
}

void TestMapFormats::expression_maps_keep_what_they_hold()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, extras);
    QFETCH(QStringList, dropped);
    const ReadOutcome read = read_expression_map(content);
    QVERIFY2(read.ok(), qPrintable(read.refusal));
    const ArticulationMap& map = read.maps.front();
    const QString map_extras = extras_text(map.extras);
    // A row expects articulation extras only when the map has none of its own.
    QCOMPARE(map_extras.isEmpty() ? extras_text(map.articulations.front().extras)
                                  : QStringLiteral("map: ") + map_extras,
             extras);
    // read_expression_map and read_expression_map_fully must give the same articulations.
    QCOMPARE(read_expression_map_fully(content).maps.front().articulations, map.articulations);

    // Written back, the map reports no losses and must read again with the same extras and
    // articulations.
    const WriteOutcome written = write_as("expressionmap", map);
    QCOMPARE(written.losses, QStringList());
    const ReadOutcome again = read_expression_map(written.bytes);
    QVERIFY2(again.ok(), qPrintable(again.refusal));
    QCOMPARE(again.maps.front().extras, map.extras);
    QCOMPARE(again.maps.front().articulations, map.articulations);

    QStringList lines;
    // Only the set writer's "attributes dropped" lines are compared, so colour and other
    // shared-field lines do not count here.
    for (const QString& line : write_as("plist", map).losses)
        if (line.contains(QLatin1String("attributes dropped")))
            lines.append(line);
    QCOMPARE(lines, dropped);
}

void TestMapFormats::expression_map_writer_says_what_it_changes_data()
{
    QTest::addColumn<std::vector<MapEvent>>("events");
    QTest::addColumn<std::optional<qint64>>("trigger");
    QTest::addColumn<QStringList>("expected");
    using Events = std::vector<MapEvent>;
    const std::optional<qint64> none;
    // The events on channels 1, 2 and 3 (shown 2, 3 and 4) all go on the first, channel 2.
    QTest::newRow("events on different channels")
        << Events{make_event(EventKind::note_on, 24, 100, 1), make_event(EventKind::controller, 1, 64, 2),
                  make_event(EventKind::controller, 2, 64, 3)}
        << none << QStringList{"row 1 \"A\": output events on different channels, the target sends all on channel 2"};
    // the track's channel and a stated one were sent on the stated one without a word
    QTest::newRow("events with and without a channel")
        << Events{make_event(EventKind::note_on, 24, 100), make_event(EventKind::controller, 1, 64, 4)} << none
        << QStringList{"row 1 \"A\": output events with and without a channel, the target sends all on channel 5"};
    // Channel 16 shows as 17, which is out of range, so the target falls back to the track's
    // channel.
    QTest::newRow("a channel outside 1-16")
        << Events{make_event(EventKind::note_on, 24, 100, 16)} << none
        << QStringList{"row 1 \"A\": output channel 17 is outside 1-16, the target sends on the track's channel"};
    QTest::newRow("a note 200 and a velocity 999")
        << Events{make_event(EventKind::note_on, 200, 999)} << none
        << QStringList{"row 1 \"A\": note 200 is outside 0-127, written as 127",
                       "row 1 \"A\": velocity 999 is outside 0-127, written as 127"};
    QTest::newRow("a controller value below 0")
        << Events{make_event(EventKind::controller, 1, -5)} << none
        << QStringList{"row 1 \"A\": controller value -5 is outside 0-127, written as 0"};
    // A program of 300 clamps to 127.
    QTest::newRow("a program 300") << Events{make_event(EventKind::program, 300)} << none
                                   << QStringList{"row 1 \"A\": program 300 is outside 0-127, written as 127"};
    // data1 0 and data2 128 are the LSB and the MSB; only the MSB is out of range.
    QTest::newRow("a pitch bend byte 128")
        << Events{make_event(EventKind::pitch_bend, 0, 128)} << none
        << QStringList{"row 1 \"A\": pitch bend MSB 128 is outside 0-127, written as 127"};
    // A remote key outside 0-127 is dropped rather than clamped, unlike the output bytes.
    QTest::newRow("a remote key 200") << Events{make_event(EventKind::note_on, 24, 100)} << std::optional<qint64>(200)
                                      << QStringList{"row 1 \"A\": note trigger 200 is outside 0-127, dropped"};
    // Notes 0 and 127 and channel 15 on both events sit at the edges of the ranges, and give no
    // lines.
    QTest::newRow("bytes in range, one channel")
        << Events{make_event(EventKind::note_on, 0, 127, 15), make_event(EventKind::controller, 127, 0, 15)}
        << std::optional<qint64>(127) << QStringList();
}

void TestMapFormats::expression_map_writer_says_what_it_changes()
{
    QFETCH(std::vector<MapEvent>, events);
    QFETCH(std::optional<qint64>, trigger);
    QFETCH(QStringList, expected);
    ArticulationMap map;
    map.name = QStringLiteral("M");
    MapArticulation articulation;
    articulation.name = QStringLiteral("A");
    articulation.events = events;
    // A trigger value in the row becomes a note-on trigger with nothing else set.
    if (trigger)
        articulation.trigger = MapTrigger{make_event(EventKind::note_on, *trigger), std::nullopt, QString()};
    map.articulations = {articulation};
    const WriteOutcome written = write_as("expressionmap", map);
    QCOMPARE(written.losses, expected);
    // nothing outside MIDI's ranges reaches the file
    const ReadOutcome read = read_expression_map(written.bytes);
    QVERIFY2(read.ok(), qPrintable(read.refusal));
    const MapArticulation& back = read.maps.front().articulations.front();
    // value_or(0) lets unstated bytes and channels pass; a channel read back must be within 0-15.
    for (const MapEvent& event : back.events) {
        QVERIFY(event.data1.value_or(0) >= 0 && event.data1.value_or(0) <= 127);
        QVERIFY(event.data2.value_or(0) >= 0 && event.data2.value_or(0) <= 127);
        QVERIFY(event.channel.value_or(0) >= 0 && event.channel.value_or(0) <= 15);
    }
    if (back.trigger)
        QVERIFY(*back.trigger->event.data1 >= 0 && *back.trigger->event.data1 <= 127);
}

// A set written as an expression map gets a visual, colour 0, symbol 0 and group 0 because the target needs
// them; back in a set they are no loss.
void TestMapFormats::made_up_values_are_no_loss_on_the_way_back()
{
    ArticulationMap map = sample_map();
    map.vocabulary = QStringLiteral("plist");
    // Staccato's controller gets channel 3, so the writer has a channel to put on the action.
    map.articulations[1].events.front().channel = 3;
    const WriteOutcome written = write_as("expressionmap", map);
    const ReadOutcome read = read_expression_map(written.bytes);
    QVERIFY2(read.ok(), qPrintable(read.refusal));
    const ArticulationMap& back = read.maps.front();
    // The visual, colour, symbol and group that the writer made up must not come back as extras or
    // as shared fields.
    QVERIFY(back.extras.empty());
    for (const MapArticulation& articulation : back.articulations) {
        QVERIFY2(articulation.extras.empty(), qPrintable(extras_text(articulation.extras)));
        QVERIFY(articulation.colour.isEmpty() && articulation.symbol.isEmpty() && articulation.group.isEmpty());
    }
    QCOMPARE(write_as("plist", back).losses, QStringList());
    // a key-switch list holds no input trigger: the remote key is a real loss
    QCOMPARE(write_as("keyswitch", back).losses, (QStringList{"row 2 \"Staccato \u00e9\": output channel dropped",
                                                              "row 1 \" Legato \": input trigger dropped"}));
    // the note changer follows the action's channel, as the hosts write it
    QCOMPARE(written.bytes.count("<int name=\"channel\" value=\"3\" />"), 2);
}

// XML turns a raw carriage return into a line feed when it reads it: the writer writes a reference, which both
// readers give back as the carriage return.
void TestMapFormats::a_carriage_return_in_a_name_survives()
{
    ArticulationMap map;
    // Carriage returns appear alone and before a line feed, in both the map name and the
    // articulation name, with non-ASCII beside them.
    map.name = QStringLiteral("Map\rone\r\n");
    MapArticulation articulation;
    articulation.name = QStringLiteral("Leg\rato \u00e9\r");
    articulation.events = {make_event(EventKind::note_on, 24, 100)};
    map.articulations = {articulation};
    const WriteOutcome written = write_as("expressionmap", map);
    QCOMPARE(written.losses, QStringList());
    // No raw carriage return may appear in the bytes; each one has to be written as a reference.
    QVERIFY(!written.bytes.contains('\r'));
    const std::optional<ReadOutcome> scanned = scan_expression_map_only(written.bytes);
    QVERIFY(scanned);
    // Both the scanner and the stream reader must give the names back exactly and keep no extras.
    for (const ReadOutcome& read : {*scanned, read_expression_map_fully(written.bytes)}) {
        QCOMPARE(read.maps.front().name, map.name);
        QCOMPARE(read.maps.front().articulations.front().name, articulation.name);
        QVERIFY(read.maps.front().articulations.front().extras.empty());
    }
}

// The plain shapes the quick scanner reads itself: each gives exactly what the stream reader gives.
void TestMapFormats::expression_map_scanner_reads_as_the_stream_reader_data()
{
    QTest::addColumn<QByteArray>("content");
    QFile fixture(QStringLiteral(VELMORA_TEST_DATA_DIR "/formats/horns.expressionmap"));
    // The fixture must open, or the data function fails and no row runs.
    QVERIFY(fixture.open(QIODevice::ReadOnly));
    const QByteArray horns = fixture.readAll();
    QTest::newRow("fixture") << horns;
    // The fixture with CRLF line ends, and with tabs in place of double spaces, checks that both
    // readers skip white space alike.
    QTest::newRow("fixture CRLF") << QByteArray(horns).replace("\n", "\r\n");
    QTest::newRow("fixture tabs") << QByteArray(horns).replace("  ", "\t");
    // mid(39) drops the 39-byte declaration line, so the mark sits right before the root.
    QTest::newRow("byte-order mark, no declaration") << BOM + expression_map(slot("A", message(144, 1, 2))).mid(39);
    QTest::newRow("several events, channel, remote")
        << expression_map(slot("Long", message(144, 24, 127) + message(176, 1, 100) + message(192, 34, 0), 2, 40));
    // Named, decimal and hexadecimal references, one above U+FFFF, and one to U+FEFF inside a
    // value.
    QTest::newRow("references") << expression_map(
        slot("&amp;&lt;&gt;&quot;&apos; &#9;&#10;&#13; &#x41;&#66;&#x1F3BB; &#xFEFF;", message(144, 1, 2)));
    // A raw mark at the start of a value must be kept or dropped the same way by both readers.
    QTest::newRow("non-ASCII, mark at the start of a value")
        << expression_map(slot("\xEF\xBB\xBF\xe5\xbc\xa6 \xc3\xa9 \xF0\x9F\x8E\xBB", message(144, 1, 2)));
    // Single-quoted attributes, a space before ">" in start and end tags, and no declaration.
    QTest::newRow("single quotes, space before the ends")
        << QByteArray("<InstrumentMap ><string name='name' value='a \"b\"' /><member name=\"slots\"><list>"
                      "<obj class='PSoundSlot'><member name='name'><string name='s' value='S'/></member></obj>"
                      "</list ></member></InstrumentMap >");
    // A self-closed root followed by blank lines.
    QTest::newRow("empty root") << QByteArray("<?xml version=\"1.0\"?><InstrumentMap/>\n\n");
    // Status 240 is not a channel message; the scanner must read it and its channel as the stream
    // reader does.
    QTest::newRow("status without a channel message")
        << expression_map(slot("Odd", message(240, 1, 2) + message(144, 3, 4)));
    // Every extras case at once: a transpose with a space before the number, a length factor, a
    // note changer, two slot visuals holding references, and the map's own list.
    QTest::newRow("visuals, settings, the map's own list")
        << QByteArray(
               expression_map(slot("V", message(144, 1, 2), 3, -1,
                                   "<int name=\"transpose\" value=\" 12\"/><float name=\"lengthFact\" value=\"2.5\"/>" +
                                       note_changer("<int name=\"channel\" value=\"-1\"/>"),
                                   visuals("sv", visual(0, 7, 1, "&#13;x", "&amp;") + visual(1, 0, 0, "V", "V")))))
               .replace("<member name=\"slots\">",
                        visuals("slotvisuals", visual(1, 2, 3, "p", "q")) + "<member name=\"slots\">");
    // Both -1 values, the action's channel and the remote, become " 7" with a leading space.
    QTest::newRow("numbers that are no numbers")
        << expression_map(slot("N", message(144, 1, 2)).replace("value=\"-1\"", "value=\" 7\""));
}

void TestMapFormats::expression_map_scanner_reads_as_the_stream_reader()
{
    QFETCH(QByteArray, content);
    // nullopt means the scanner declined. Here it must accept, then agree field by field with the
    // stream reader.
    const std::optional<ReadOutcome> scanned = scan_expression_map_only(content);
    QVERIFY2(scanned, "the scanner declined");
    const ReadOutcome full = read_expression_map_fully(content);
    QVERIFY2(full.ok(), qPrintable(full.refusal));
    const QString difference = reading_difference(*scanned, full);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

// What the scanner leaves to the stream reader, which then reads or refuses it as it always did.
void TestMapFormats::expression_map_scanner_declines_odd_xml_data()
{
    QTest::addColumn<QByteArray>("content");
    // Each row changes one thing in a plain map. inside puts a fragment right after the root's
    // start tag.
    const QByteArray plain = expression_map(slot("A", message(144, 1, 2)));
    const QByteArray root = "<InstrumentMap>";
    const auto inside = [&](const QByteArray& part) { return QByteArray(plain).replace(root, root + part); };
    QTest::newRow("comment") << inside("<!-- made by hand -->");
    // mid(39) drops the declaration, so the comment or document type comes first in the file.
    QTest::newRow("comment before the root") << "<!-- x -->" + plain.mid(39);
    QTest::newRow("CDATA") << inside("<![CDATA[x]]>");
    QTest::newRow("processing instruction") << inside("<?pi x?>");
    QTest::newRow("document type") << "<!DOCTYPE InstrumentMap>" + plain.mid(39);
    // An undeclared entity, and references to NUL, without a closing ";", and in a name or class
    // value.
    QTest::newRow("entity") << QByteArray(plain).replace("value=\"A\"", "value=\"&b;\"");
    QTest::newRow("reference to NUL") << QByteArray(plain).replace("value=\"A\"", "value=\"&#0;\"");
    QTest::newRow("reference without end") << QByteArray(plain).replace("value=\"A\"", "value=\"&#65\"");
    QTest::newRow("reference in a name") << QByteArray(plain).replace("name=\"s\"", "name=\"&#115;\"");
    QTest::newRow("reference in a class")
        << QByteArray(plain).replace("class=\"PSoundSlot\"", "class=\"PSound&#83;lot\"");
    // A raw tab or line break in a value is normalised to a space by XML readers, so the scanner
    // leaves it to the stream reader.
    QTest::newRow("raw tab in a value") << QByteArray(plain).replace("value=\"A\"", "value=\"a\tb\"");
    QTest::newRow("raw line break in a value") << QByteArray(plain).replace("value=\"A\"", "value=\"a\nb\"");
    QTest::newRow("'<' in a value") << QByteArray(plain).replace("value=\"A\"", "value=\"a<b\"");
    // Broken UTF-8 of both kinds, a truncated sequence and an overlong one.
    QTest::newRow("invalid UTF-8") << QByteArray(plain).replace("value=\"A\"", "value=\"\xC3\x28\"");
    QTest::newRow("overlong UTF-8") << QByteArray(plain).replace("value=\"A\"", "value=\"\xC0\xAF\"");
    QTest::newRow("space around '='") << QByteArray(plain).replace("name=\"s\"", "name = \"s\"");
    QTest::newRow("prefixed tag") << QByteArray(plain).replace("<string name=\"s\"", "<x:string name=\"s\"");
    QTest::newRow("namespace declaration") << QByteArray(plain).replace(root, "<InstrumentMap xmlns=\"urn:x\">");
    QTest::newRow("repeated attribute") << QByteArray(plain).replace("name=\"s\"", "name=\"s\" name=\"t\"");
    QTest::newRow("attributes without space") << QByteArray(plain).replace("name=\"s\" value", "name=\"s\"value");
    QTest::newRow("text between elements") << inside("text");
    // Another declared encoding with a byte outside ASCII, and UTF-16 with its mark.
    QTest::newRow("other encoding")
        << QByteArray(plain).replace("encoding=\"utf-8\"", "encoding=\"ISO-8859-1\"").replace("\"A\"", "\"\xE9\"");
    QTest::newRow("UTF-16") << QByteArray("\xFF\xFE<\0I\0/\0>\0", 10);
    QTest::newRow("white space before the declaration") << " " + plain;
    // 1000 &amp; take 5000 bytes before unescaping, which is over the scanner's value bound,
    // though they shrink to 1000 characters.
    QTest::newRow("value longer than the bound before its references")
        << QByteArray(plain).replace("value=\"A\"", "value=\"" + QByteArray("&amp;").repeated(1000) + "\"");
    // Structural faults: a second root, a cut-off end, a mismatched end tag, the wrong root, and
    // no content at all.
    QTest::newRow("second root") << plain + "<InstrumentMap/>";
    QTest::newRow("unclosed") << plain.left(plain.size() - 20);
    QTest::newRow("mismatched end tag") << QByteArray(plain).replace("</member></InstrumentMap>",
                                                                     "</list></InstrumentMap>");
    QTest::newRow("wrong root") << QByteArray("<plist/>");
    QTest::newRow("empty") << QByteArray();
    // 70 nested levels under the root go past the scanner's depth bound.
    QTest::newRow("nested deeper than the bound")
        << root + QByteArray("<a>").repeated(70) + QByteArray("</a>").repeated(70) + "</InstrumentMap>";
}

void TestMapFormats::expression_map_scanner_declines_odd_xml()
{
    QFETCH(QByteArray, content);
    QVERIFY(!scan_expression_map_only(content));
    // read_expression_map must then give exactly what read_expression_map_fully gives, refusals
    // included, so a decline changes nothing a caller sees.
    const QString difference = reading_difference(read_expression_map(content), read_expression_map_fully(content));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

QTEST_GUILESS_MAIN(TestMapFormats)
#include "test_map_formats.moc"
