// The counting rules of Batch Increase: column rules, the numbers of a run, note wrapping, note starts.
#include "editing/number_step.h"

#include <QtTest>

#include <limits>

using velmora::BatchRule;

// QTest stores data-table cells in QVariant, so BatchRule and QList<qint64> must be registered as
// metatypes before runs_data can add them as columns.
Q_DECLARE_METATYPE(BatchRule)
Q_DECLARE_METATYPE(QList<qint64>)

class TestNumberStep : public QObject {
    Q_OBJECT
private slots:
    void column_rules();
    void runs_data();
    void runs();
    void unbounded_run_past_64_bits_is_refused();
    void channel_and_value_runs_never_overflow();
    void notes_wrap();
    void note_start_data();
    void note_start();
};

void TestNumberStep::column_rules()
{
    // One entry per column, indexed 0 to 14, so the loop below checks all fifteen columns; columns
    // 13 and 14 are both unbounded, like column 0.
    const QList<BatchRule> expected = {
        BatchRule::unbounded, BatchRule::refused, BatchRule::channel, BatchRule::refused,   BatchRule::note,
        BatchRule::value,     BatchRule::channel, BatchRule::refused, BatchRule::note,      BatchRule::refused,
        BatchRule::value,     BatchRule::value,   BatchRule::refused, BatchRule::unbounded, BatchRule::unbounded};
    for (int column = 0; column < expected.size(); ++column)
        QCOMPARE(velmora::batch_rule(column), expected.at(column));
    // Indices on either side of the table, -1 and 15, must both fall back to refused rather than
    // reading past the rule list.
    QCOMPARE(velmora::batch_rule(-1), BatchRule::refused);
    QCOMPARE(velmora::batch_rule(15), BatchRule::refused);
}

void TestNumberStep::runs_data()
{
    QTest::addColumn<BatchRule>("rule");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<QList<qint64>>("expected");

    // Channels run 1 to 16 by a floored modulo of 16, with remainder 0 shown as 16: start 0 gives
    // 16, then offsets 1, 2 and 3 give 1, 2 and 3.
    QTest::newRow("channel from 0 starts at 16") << BatchRule::channel << qint64(0) << QList<qint64>{16, 1, 2, 3};
    QTest::newRow("channel from 15 cycles 16 -> 1") << BatchRule::channel << qint64(15) << QList<qint64>{15, 16, 1, 2};
    QTest::newRow("channel 17 becomes 1") << BatchRule::channel << qint64(17) << QList<qint64>{1, 2, 3, 4};
    // Floored, not truncated, modulo: -5 mod 16 is 11, whereas truncating would give a negative
    // channel.
    QTest::newRow("channel -5 uses the floored modulo")
        << BatchRule::channel << qint64(-5) << QList<qint64>{11, 12, 13, 14};
    QTest::newRow("channel cycles past 32") << BatchRule::channel << qint64(31) << QList<qint64>{15, 16, 1};
    // Value rows add the offset first and clamp to 0..127 afterwards: 126+2 = 128 is held at 127.
    QTest::newRow("value stops at 127") << BatchRule::value << qint64(126) << QList<qint64>{126, 127, 127, 127};
    // Because the clamp comes after adding, -3+3 = 0 and -3+4 = 1, so the run leaves 0 only on its
    // fifth row.
    QTest::newRow("value below 0 is held at 0") << BatchRule::value << qint64(-3) << QList<qint64>{0, 0, 0, 0, 1};
    QTest::newRow("value 200 is held at 127") << BatchRule::value << qint64(200) << QList<qint64>{127, 127, 127};
    QTest::newRow("unbounded crosses zero") << BatchRule::unbounded << qint64(-2) << QList<qint64>{-2, -1, 0, 1};
    // 4294967295 is the largest 32-bit unsigned value, so the next row shows that the count is
    // kept in qint64.
    QTest::newRow("unbounded beyond 32 bits")
        << BatchRule::unbounded << qint64(4294967295LL) << QList<qint64>{4294967295LL, 4294967296LL};
}

void TestNumberStep::runs()
{
    QFETCH(BatchRule, rule);
    QFETCH(qint64, start);
    QFETCH(QList<qint64>, expected);
    // The run length comes from the expected list, so each row sets both the length and the values
    // of the run.
    const std::optional<QList<qint64>> run = velmora::counted_run(rule, start, expected.size());
    QVERIFY(run);
    QCOMPARE(*run, expected);
}

void TestNumberStep::unbounded_run_past_64_bits_is_refused()
{
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    QCOMPARE(velmora::counted_value(BatchRule::unbounded, top, 0), std::optional<qint64>(top));
    // Unbounded is the only rule here that adds without wrapping or clamping, so max plus 1 yields
    // no value instead of wrapping.
    QVERIFY(!velmora::counted_value(BatchRule::unbounded, top, 1));
    // the whole run fails when only its last row would overflow, so nothing is written
    QVERIFY(!velmora::counted_run(BatchRule::unbounded, top - 2, 4));
    // top-2 with three rows ends exactly at max, which is the longest run that still fits.
    QVERIFY(velmora::counted_run(BatchRule::unbounded, top - 2, 3));
    // Note columns step through stepped_note rather than counted_value, so counted_value gives
    // nothing for them even at offset 0.
    QVERIFY(!velmora::counted_value(BatchRule::note, 0, 0));
    QVERIFY(!velmora::counted_value(BatchRule::refused, 0, 0));
    // A negative offset is refused even for unbounded.
    QVERIFY(!velmora::counted_value(BatchRule::unbounded, 0, -1));
}

void TestNumberStep::channel_and_value_runs_never_overflow()
{
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    constexpr qint64 bottom = std::numeric_limits<qint64>::min();
    // bottom is a multiple of 16, so it sits on channel 16; top is one below a multiple
    QCOMPARE(*velmora::counted_run(BatchRule::channel, bottom, 2), (QList<qint64>{16, 1}));
    // top mod 16 is 15, so the run reads 15 and then 16, with no overflow from adding 1 to max.
    QCOMPARE(*velmora::counted_run(BatchRule::channel, top, 2), (QList<qint64>{15, 16}));
    QCOMPARE(*velmora::counted_run(BatchRule::value, top, 2), (QList<qint64>{127, 127}));
    QCOMPARE(*velmora::counted_run(BatchRule::value, bottom, 2), (QList<qint64>{0, 0}));
    // regression: a value start below 127 plus a huge offset overflowed before it was clamped
    QCOMPARE(velmora::counted_value(BatchRule::value, 120, top), std::optional<qint64>(127));
}

void TestNumberStep::notes_wrap()
{
    QCOMPARE(velmora::stepped_note(127, 0), 127);
    // Notes wrap modulo 128: (127+1) % 128 = 0.
    QCOMPARE(velmora::stepped_note(127, 1), 0);
    QCOMPARE(velmora::stepped_note(127, 2), 1);
    QCOMPARE(velmora::stepped_note(60, 2), 62);
    QCOMPARE(velmora::stepped_note(0, 128 * 3 + 5), 5);
    // The offset is reduced first: max % 128 = 127, so 100 gives (100+127) % 128 = 99 without
    // overflowing.
    QCOMPARE(velmora::stepped_note(100, std::numeric_limits<qint64>::max()), (100 + 127) % 128);
}

void TestNumberStep::note_start_data()
{
    QTest::addColumn<QVariant>("value");
    // shown is checked only when there is no note; an empty QString marks rows where it is
    // ignored.
    QTest::addColumn<int>("index"); // -1: no note
    QTest::addColumn<QString>("shown");

    // Note names run from C-2 (index 0) to G8 (index 127), and a sharp adds one, so C#3 is 61.
    QTest::newRow("note name") << QVariant(QStringLiteral("G8")) << 127 << QString();
    QTest::newRow("first note name") << QVariant(QStringLiteral("C-2")) << 0 << QString();
    QTest::newRow("sharp note name") << QVariant(QStringLiteral("C#3")) << 61 << QString();
    // Names must match exactly: lower case or a trailing space gives no note and shows None.
    QTest::newRow("lower-case name is no note") << QVariant(QStringLiteral("c3")) << -1 << QStringLiteral("None");
    QTest::newRow("name with a space is no note") << QVariant(QStringLiteral("C3 ")) << -1 << QStringLiteral("None");
    QTest::newRow("text 60") << QVariant(QStringLiteral("60")) << 60 << QString();
    // Numeric text is trimmed and may carry a plus sign and leading zeros before it is read.
    QTest::newRow("text +060 with spaces") << QVariant(QStringLiteral(" +060 ")) << 60 << QString();
    QTest::newRow("text 127") << QVariant(QStringLiteral("127")) << 127 << QString();
    QTest::newRow("text 128 is out of range") << QVariant(QStringLiteral("128")) << -1 << QStringLiteral("128");
    QTest::newRow("text 200 shows 200") << QVariant(QStringLiteral("200")) << -1 << QStringLiteral("200");
    QTest::newRow("text -1 shows -1") << QVariant(QStringLiteral("-1")) << -1 << QStringLiteral("-1");
    QTest::newRow("text -0 is note 0") << QVariant(QStringLiteral("-0")) << 0 << QString();
    // Text too long for 64 bits is not a note, and it is shown as its digits with the leading
    // zeros removed.
    QTest::newRow("text beyond 64 bits shows its digits")
        << QVariant(QStringLiteral("00099999999999999999999")) << -1 << QStringLiteral("99999999999999999999");
    // Text that is not a whole number, like empty text or no value at all, shows None rather than
    // its own text.
    QTest::newRow("text 7.5") << QVariant(QStringLiteral("7.5")) << -1 << QStringLiteral("None");
    QTest::newRow("empty text") << QVariant(QString()) << -1 << QStringLiteral("None");
    QTest::newRow("no value") << QVariant() << -1 << QStringLiteral("None");
    QTest::newRow("integer 64") << QVariant(64) << 64 << QString();
    QTest::newRow("integer 200") << QVariant(200) << -1 << QStringLiteral("200");
    QTest::newRow("integer -1") << QVariant(-1) << -1 << QStringLiteral("-1");
    QTest::newRow("64-bit integer 5") << QVariant(qint64(5)) << 5 << QString();
    QTest::newRow("huge unsigned integer")
        << QVariant(std::numeric_limits<quint64>::max()) << -1 << QStringLiteral("18446744073709551615");
}

void TestNumberStep::note_start()
{
    QFETCH(QVariant, value);
    QFETCH(int, index);
    QFETCH(QString, shown);
    const velmora::NoteStart start = velmora::read_note_start(value);
    // value_or(-1) turns a missing index into the -1 that the table uses for no note.
    QCOMPARE(start.index.value_or(-1), index);
    if (index < 0)
        QCOMPARE(start.shown, shown);
}

// The tests need no widgets, so a GUI-less main is enough; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestNumberStep)
#include "test_number_step.moc"
