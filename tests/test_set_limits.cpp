// Files made to be hostile: shared objects that unfold too far, a switch taken by many rows, megabyte texts
// quoted in messages, and the comparisons check makes on numbers of any width and kind.
#include "files/articulation_set.h"
#include "fuzz/whole_load.h"
#include "files/set_check.h"
#include "plist/short_text.h"
#include "plist_test_support.h"
#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <limits>

using namespace velmora;

using plist_test::array;
using plist_test::dict;
using plist_test::integer;
using plist_test::text;

namespace {

// Tests the load and check paths against inputs built to grow when shared values unfold: binary
// fixtures from the bombs directory and XML sets made by rows_sharing_a_switch. Inputs beyond the
// caps must be refused by read_set_document and check_set_content with INVALID_FILE. Those within
// the caps, and the large generated sets, must load with the expected count of shown rows. Further
// tests drive check_set and find_switch_conflicts on documents built in memory with the plist_test
// helpers, reading their messages per rule through messages_of. short_text is tested directly, and
// kept fuzz inputs are replayed through fuzz::whole_load.
const QString INVALID_FILE = QStringLiteral("Failed to load file: Invalid file");

// Reads a fixture whole. A missing file aborts the entire test run through qFatal instead of
// failing one row, so a lost fixture is never tested as empty content.
QByteArray bomb(const char* name)
{
    QFile file(QStringLiteral(VELMORA_BOMBS_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", name);
    return file.readAll();
}

// An XML set of `rows` articulations that all take one switch whose "Mode" is `mode_length` characters long.
QByteArray rows_sharing_a_switch(int rows, int mode_length)
{
    QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                      "<key>Articulations</key><array>\n";
    for (int i = 0; i < rows; ++i)
        body += "<dict><key>ID</key><integer>1</integer><key>Name</key><string>a</string></dict>\n";
    body += "</array>\n<key>Switches</key><array><dict><key>ID</key><integer>1</integer><key>Mode</key><string>" +
            QByteArray(mode_length, 'm') + "</string></dict></array>\n</dict>\n</plist>\n";
    return body;
}

PlistValue real(double number)
{
    return PlistValue::make_real(number);
}

// Builds an integer from its decimal digits through plist_test::big_integer, for values such as
// 2^70 that no 64-bit type holds.
PlistValue wide(const char* digits)
{
    return plist_test::big_integer(digits);
}

// Keeps the messages of one rule in the order check reported them, so a QCOMPARE against an
// expected list also checks that order.
QStringList messages_of(const std::vector<SetProblem>& problems, const QString& rule)
{
    QStringList messages;
    for (const SetProblem& problem : problems) {
        if (problem.rule == rule)
            messages << problem.message;
    }
    return messages;
}

} // namespace

class TestSetLimits : public QObject {
    Q_OBJECT

private slots:
    void unfolding_beyond_the_caps_refused_data();
    void unfolding_beyond_the_caps_refused();
    void sharing_within_the_caps_loads_data();
    void sharing_within_the_caps_loads();
    void generated_sets_stay_inside_the_caps_data();
    void generated_sets_stay_inside_the_caps();
    void short_text_data();
    void short_text();
    void messages_quote_long_texts_short();
    void ranges_compare_wide_integers_data();
    void ranges_compare_wide_integers();
    void switch_conflicts_compare_wide_integers_data();
    void switch_conflicts_compare_wide_integers();
    void duplicate_ids_compare_by_value_data();
    void duplicate_ids_compare_by_value();
    void nan_id_matches_no_articulation();
    void noncharacters_fail_the_save_check_predicts();
    void kept_whole_load_inputs_load_or_are_refused();
};

void TestSetLimits::unfolding_beyond_the_caps_refused_data()
{
    QTest::addColumn<QByteArray>("content");
    // regression: one shared text counted as one value, so 400 bytes stood for 2.9 billion characters
    QTest::newRow("400 bytes of one shared text") << bomb("shared_text.binary.plist");
    // regression: every row that took the switch wrote its million values again, in the trace and the cells
    QTest::newRow("530 bytes: 300 rows take a switch of a shared array") << bomb("shared_switch.binary.plist");
    // regression: check quoted the whole ID in every message, and the trace wrote it for every row
    QTest::newRow("1 MB: a megabyte ID in 1,000 shared rows") << bomb("long_id.binary.plist");
    // This row differs from the loading XML row in sharing_within_the_caps_loads_data only in its
    // row count, 400 against 300.
    QTest::newRow("XML: 400 rows take a switch of 100,000 characters") << rows_sharing_a_switch(400, 100000);
}

// Refused by the reading, before any rule or the table sees the document, with the reader's usual reason.
void TestSetLimits::unfolding_beyond_the_caps_refused()
{
    QFETCH(QByteArray, content);
    const ArticulationSetRead read = read_set_document(content);
    QCOMPARE(read.message, INVALID_FILE);
    QVERIFY(!read.document);
    // check_set_content must turn the refusal into a single problem of rule "unreadable" carrying
    // the same message, with no rule's findings beside it.
    const SetCheck check = check_set_content(content);
    QCOMPARE(check.problems.size(), size_t(1));
    QCOMPARE(check.problems[0].rule, QStringLiteral("unreadable"));
    QCOMPARE(check.problems[0].message, INVALID_FILE);
}

void TestSetLimits::sharing_within_the_caps_loads_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("rows");
    // The rows column is the count shown_rows must give, and the shared-text fixture is expected
    // to show none.
    QTest::newRow("a shared text standing for 700,000 characters") << bomb("shared_text_within.binary.plist") << 0;
    QTest::newRow("30 rows take a switch of 256 shared values") << bomb("shared_switch_within.binary.plist") << 30;
    QTest::newRow("XML: 300 rows take a switch of 100,000 characters") << rows_sharing_a_switch(300, 100000) << 300;
    // 20,000 rows of a 9-character Mode unfold to only 180,000 characters, so a large row count
    // alone must still load.
    QTest::newRow("XML: 20,000 rows take one ordinary switch") << rows_sharing_a_switch(20000, 9) << 20000;
}

void TestSetLimits::sharing_within_the_caps_loads()
{
    QFETCH(QByteArray, content);
    QFETCH(int, rows);
    const ArticulationSetRead read = read_articulation_set(content);
    QVERIFY2(read.ok(), qPrintable(read.message));
    QCOMPARE(static_cast<int>(shown_rows(*read.document).size()), rows);
}

void TestSetLimits::generated_sets_stay_inside_the_caps_data()
{
    // Skipping in the data function skips the whole test, so the 100,000-row files are opened only
    // when VELMORA_LARGE_SETS is set and non-empty.
    if (qEnvironmentVariableIsEmpty("VELMORA_LARGE_SETS"))
        QSKIP("The sets of 100,000 rows load in the slow test set_limits_large");
    QTest::addColumn<QString>("path");
    for (const char* form : {"binary", "xml"})
        QTest::addRow("100,000 rows, %s", form)
            << QStringLiteral(VELMORA_LARGE_SETS_DIR "/set-100000.%1.plist").arg(QLatin1String(form));
}

// The largest generated sets load in both forms: every cap is far above what they unfold to.
void TestSetLimits::generated_sets_stay_inside_the_caps()
{
    QFETCH(QString, path);
    QFile file(path);
    // A missing generated file fails here with its path rather than being read as empty.
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const ArticulationSetRead read = read_articulation_set(file.readAll());
    QVERIFY2(read.ok(), qPrintable(read.message));
    QCOMPARE(static_cast<int>(shown_rows(*read.document).size()), 100000);
}

void TestSetLimits::short_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("expected");
    // U+2026 is the single ellipsis character short_text appends after a cut, and it is not
    // counted in the length.
    const QString ellipsis(QChar(0x2026));
    QTest::newRow("short text whole") << QStringLiteral("Legato") << 64 << QStringLiteral("Legato");
    QTest::newRow("exactly the length whole") << QStringLiteral("abcd") << 4 << QStringLiteral("abcd");
    // The length counts UTF-16 units. abcde has 5, one over 4, so the first 4 are kept and the
    // ellipsis is added.
    QTest::newRow("one past the length cut") << QStringLiteral("abcde") << 4 << QStringLiteral("abcd") + ellipsis;
    // Here the pair would take units 4 and 5, so keeping it would exceed 4. It is dropped whole
    // rather than split, leaving abc and the ellipsis.
    QTest::newRow("a pair at the cut goes whole")
        << QStringLiteral("abc") + QString::fromUtf8("\xf0\x9f\x8e\xbb") + QStringLiteral("d") << 4
        << QStringLiteral("abc") + ellipsis;
    // The pair takes units 1 and 2, which leaves room for only ab within the 4 units before the
    // ellipsis.
    QTest::newRow("a pair before the cut stays")
        << QString::fromUtf8("\xf0\x9f\x8e\xbb") + QStringLiteral("abcd") << 4
        << QString::fromUtf8("\xf0\x9f\x8e\xbb") + QStringLiteral("ab") + ellipsis;
}

void TestSetLimits::short_text()
{
    QFETCH(QString, text);
    QFETCH(int, length);
    QFETCH(QString, expected);
    QCOMPARE(velmora::short_text(text, length), expected);
}

// regression: every message of check quoted a megabyte "ID" whole, so a run took rows times its length
void TestSetLimits::messages_quote_long_texts_short()
{
    // 1 << 20 is 1,048,576 characters, and the key runs to 1,048,577. A message quoting either in
    // full would pass a million characters, far beyond the 1000 allowed below.
    const QString long_id(1 << 20, QLatin1Char('i'));
    const QString long_key = QStringLiteral("k") + QString(1 << 20, QLatin1Char('k'));
    PlistValue articulations = PlistValue::make_array();
    for (int row = 0; row < 50; ++row)
        articulations.append(dict({{"Name", text("a")}, {"ID", text(long_id)}, {long_key, integer(1)}}));
    PlistValue root = dict({{"Articulations", articulations}, {long_key, integer(1)}});
    const std::vector<SetProblem> problems = check_set(root);
    QVERIFY(!messages_of(problems, QStringLiteral("duplicate-id")).isEmpty());
    QVERIFY(!messages_of(problems, QStringLiteral("wrong-kind")).isEmpty());
    QVERIFY(!messages_of(problems, QStringLiteral("lost-on-save")).isEmpty());
    // Every message must stay under 1000 characters. All rules but too-many-rows must also show
    // the ellipsis, proof that a long text they quote was cut.
    for (const SetProblem& problem : problems) {
        QVERIFY2(problem.message.size() < 1000, qPrintable(problem.rule + QLatin1String(" is long")));
        if (problem.rule != QLatin1String("too-many-rows"))
            QVERIFY2(problem.message.contains(QChar(0x2026)), qPrintable(problem.message));
    }
}

void TestSetLimits::ranges_compare_wide_integers_data()
{
    QTest::addColumn<PlistValue>("low");
    QTest::addColumn<PlistValue>("high");
    QTest::addColumn<QStringList>("expected");
    // above and outside rebuild check_set's exact wording, so any clamping of the numbers would
    // change the text and fail the comparison.
    const auto above = [](const char* low, const char* high) {
        return QStringLiteral("\"ValueLow\" %1 is above \"ValueHigh\" %2").arg(QLatin1String(low), QLatin1String(high));
    };
    const auto outside = [](const char* key, const char* value) {
        return QStringLiteral("\"%1\" %2 is outside 0-127").arg(QLatin1String(key), QLatin1String(value));
    };
    // regression: a number below -2^63 was clamped to 2^63-1, so it stood above every ValueHigh
    QTest::newRow("-2^70 below 5") << wide("-1180591620717411303424") << integer(5)
                                   << QStringList{outside("ValueLow", "-1180591620717411303424")};
    // Both ends lie outside 0-127, and 2^70 is above 2^65. That gives three messages, in the order
    // outside low, outside high, above.
    QTest::newRow("2^70 above 2^65") << wide("1180591620717411303424") << wide("36893488147419103232")
                                     << QStringList{outside("ValueLow", "1180591620717411303424"),
                                                    outside("ValueHigh", "36893488147419103232"),
                                                    above("1180591620717411303424", "36893488147419103232")};
    // The same two numbers the right way round give only the two outside messages.
    QTest::newRow("2^65 below 2^70") << wide("36893488147419103232") << wide("1180591620717411303424")
                                     << QStringList{outside("ValueLow", "36893488147419103232"),
                                                    outside("ValueHigh", "1180591620717411303424")};
    // Among negatives the one nearer zero is larger: -2^65 exceeds -2^70, so the low end is above
    // the high one.
    QTest::newRow("-2^65 above -2^70") << wide("-36893488147419103232") << wide("-1180591620717411303424")
                                       << QStringList{outside("ValueLow", "-36893488147419103232"),
                                                      outside("ValueHigh", "-1180591620717411303424"),
                                                      above("-36893488147419103232", "-1180591620717411303424")};
    // A text high end is quoted with its quotes in the outside message. Its number 2^63 still
    // takes part in the comparison, where 2^64-1 stands above it and both show as bare digits.
    QTest::newRow("2^64-1 above a text of 2^63")
        << PlistValue::make_integer(false, ~quint64(0)) << text("9223372036854775808")
        << QStringList{outside("ValueLow", "18446744073709551615"), outside("ValueHigh", "\"9223372036854775808\""),
                       above("18446744073709551615", "9223372036854775808")};
}

// Integers beyond 64 bits keep their sign and size in check's ranges; messages show the file's numbers.
void TestSetLimits::ranges_compare_wide_integers()
{
    QFETCH(PlistValue, low);
    QFETCH(PlistValue, high);
    QFETCH(QStringList, expected);
    const PlistValue root =
        dict({{"Switches", array({dict({{"Status", text("Note On")}, {"ValueLow", low}, {"ValueHigh", high}})})}});
    QCOMPARE(messages_of(check_set(root), QStringLiteral("out-of-range")), expected);
}

void TestSetLimits::switch_conflicts_compare_wide_integers_data()
{
    QTest::addColumn<PlistValue>("first_low");
    QTest::addColumn<PlistValue>("first_high");
    QTest::addColumn<QString>("expected");
    // The second switch spans 3 to 10, so the expected text is the overlap; here -2^70 to 5 meets
    // it at 3 to 5.
    QTest::newRow("-2^70 to 5 meets 3 to 10") << wide("-1180591620717411303424") << integer(5) << "values 3-5";
    // 2^64 to 2^70 lies wholly above 10, so no conflict is expected, which an empty expected
    // stands for.
    QTest::newRow("2^64 to 2^70 meets 3 to 10") << wide("18446744073709551616") << wide("1180591620717411303424") << "";
    // A range reaching past both ends of 3 to 10 overlaps all of it.
    QTest::newRow("-2^70 to 2^70 meets 3 to 10")
        << wide("-1180591620717411303424") << wide("1180591620717411303424") << "values 3-10";
}

// regression: both bounds clamped to 2^63-1, so wide ranges met nothing or met at a number not in the file
void TestSetLimits::switch_conflicts_compare_wide_integers()
{
    QFETCH(PlistValue, first_low);
    QFETCH(PlistValue, first_high);
    QFETCH(QString, expected);
    const PlistValue first = dict({{"Status", text("Note On")}, {"ValueLow", first_low}, {"ValueHigh", first_high}});
    const PlistValue second = dict({{"Status", text("Note On")}, {"ValueLow", integer(3)}, {"ValueHigh", integer(10)}});
    const std::vector<SetProblem> conflicts = find_switch_conflicts(array({first, second}));
    // An empty expected means no conflict at all. Otherwise there must be exactly one, whose
    // message ends with the overlap.
    if (expected.isEmpty()) {
        QCOMPARE(conflicts.size(), size_t(0));
        return;
    }
    QCOMPARE(conflicts.size(), size_t(1));
    QVERIFY2(conflicts[0].message.endsWith(expected), qPrintable(conflicts[0].message));
}

void TestSetLimits::duplicate_ids_compare_by_value_data()
{
    QTest::addColumn<PlistValue>("first");
    QTest::addColumn<PlistValue>("second");
    QTest::addColumn<bool>("duplicate");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Equal numeric values pair across kinds: 1002 and 1002.0, -0.0 and 0, and true and 1 all
    // count as one ID.
    QTest::newRow("1002 and 1002.0") << integer(1002) << real(1002.0) << true;
    QTest::newRow("-0.0 and 0") << real(-0.0) << integer(0) << true;
    QTest::newRow("true and 1") << PlistValue::make_boolean(true) << integer(1) << true;
    // NaN equals nothing, not even another NaN, and a text of digits does not match the integer it
    // spells.
    QTest::newRow("NaN and NaN") << real(nan) << real(nan) << false;
    QTest::newRow("1.5 and 1") << real(1.5) << integer(1) << false;
    QTest::newRow("text 1 and 1") << text("1") << integer(1) << false;
    // 2^70 is a power of two, so the double holds it exactly and it equals the wide integer of the
    // same digits.
    QTest::newRow("2^70 and its digits") << real(1180591620717411303424.0) << wide("1180591620717411303424") << true;
}

// check's duplicate-id follows pairing: two IDs are the same when they pair with the same switch.
void TestSetLimits::duplicate_ids_compare_by_value()
{
    QFETCH(PlistValue, first);
    QFETCH(PlistValue, second);
    QFETCH(bool, duplicate);
    const PlistValue root =
        dict({{"Articulations",
               array({dict({{"Name", text("a")}, {"ID", first}}), dict({{"Name", text("b")}, {"ID", second}})})}});
    QCOMPARE(messages_of(check_set(root), QStringLiteral("duplicate-id")).size(), duplicate ? 1 : 0);
}

void TestSetLimits::nan_id_matches_no_articulation()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The NaN switch matches no articulation, not even the one whose ID is also NaN. The 7.0
    // switch matches none either, so two orphan messages are expected. The first belongs to the
    // NaN switch, which prints its ID as nan.
    const PlistValue root = dict({{"Articulations", array({dict({{"Name", text("a")}, {"ID", real(nan)}})})},
                                  {"Switches", array({dict({{"ID", real(nan)}, {"Status", text("Note On")}}),
                                                      dict({{"ID", real(7.0)}, {"Status", text("Note On")}})})}});
    const QStringList orphans = messages_of(check_set(root), QStringLiteral("orphan-switch"));
    QCOMPARE(orphans.size(), 2);
    QVERIFY2(orphans[0].startsWith(QLatin1String("\"ID\" nan matches no articulation")), qPrintable(orphans[0]));
}

// regression: check said nothing of a name holding U+FFFF, and the save wrote a file no reader takes back
void TestSetLimits::noncharacters_fail_the_save_check_predicts()
{
    const PlistValue root =
        dict({{"Articulations", array({dict({{"Name", text(QStringLiteral("a") + QChar(0xffff))}})})}});
    const QStringList losses = messages_of(check_set(root), QStringLiteral("lost-on-save"));
    QCOMPARE(losses.size(), 1);
    QVERIFY2(
        losses[0].contains(QLatin1String("the save fails at row 1: \"Name\" holds a character the file cannot hold")),
        qPrintable(losses[0]));
}

// Inputs the whole-load fuzz target once failed on, kept under tests/fuzz/regressions/load/.
void TestSetLimits::kept_whole_load_inputs_load_or_are_refused()
{
    // The kept inputs are found relative to the test data directory, and an empty directory skips
    // the test.
    const QDir dir(QStringLiteral(VELMORA_TEST_DATA_DIR "/../fuzz/regressions/load"));
    const QStringList names = dir.entryList(QDir::Files, QDir::Name);
    if (names.isEmpty())
        QSKIP("No kept fuzz inputs in tests/fuzz/regressions/load");
    for (const QString& name : names) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const fuzz::WholeLoad load = fuzz::whole_load(file.readAll());
        // Each input passes either refused, with a non-empty message, or loaded, with load.rows
        // equal to load.articulations.
        QVERIFY2(!load.message.isEmpty() || load.rows == load.articulations, qPrintable(name));
    }
}

// Runs the slots with a QCoreApplication and no GUI; the .moc include supplies the Q_OBJECT code
// for a class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestSetLimits)
#include "test_set_limits.moc"
