// What the program leans on where the two toolkit versions it builds against (5 and 6) behave differently: the
// same rows pass under both builds, so a build that drifts fails here first.
#include "base/screen_scaling.h"
#include "table/custom_table_widget.h"
#include "table/table_item.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <limits>

using namespace velmora;

Q_DECLARE_METATYPE(QVariant)

class TestToolkitVersions : public QObject {
    Q_OBJECT
public:
    static void initMain() { use_screen_scale_factor(); }

private slots:
    void equal_write_changes_nothing_data();
    void equal_write_changes_nothing();
    void editor_write_into_empty_cell_keeps_the_rule();
    void text_read_as_integer_data();
    void text_read_as_integer();
    void json_integers_data();
    void json_integers();
    void number_texts_data();
    void number_texts();
    void scale_factor_passes_through();
};

namespace {

QVariant text(const char* latin1)
{
    return QVariant(QString::fromLatin1(latin1));
}

QString kind_of(const QVariant& value)
{
    if (!value.isValid())
        return QStringLiteral("none");
    return value.userType() == QMetaType::QString ? QStringLiteral("text") : QStringLiteral("integer");
}

} // namespace

void TestToolkitVersions::equal_write_changes_nothing_data()
{
    QTest::addColumn<QVariant>("held");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("through_model");
    QTest::addColumn<bool>("changes");

    const QVariant none;
    // the new value is converted to the held one's kind: a text over an integer is read as a number
    QTest::newRow("integer <- same digits") << QVariant(24) << text("24") << false << false;
    QTest::newRow("integer <- digits with space") << QVariant(24) << text(" 24") << false << false;
    QTest::newRow("integer <- signed digits") << QVariant(24) << text("+24") << false << false;
    QTest::newRow("integer <- leading zero") << QVariant(24) << text("024") << false << false;
    QTest::newRow("integer <- fraction text") << QVariant(24) << text("24.0") << false << true;
    QTest::newRow("integer <- empty text") << QVariant(24) << text("") << false << true;
    QTest::newRow("integer <- none") << QVariant(24) << none << false << true;
    QTest::newRow("integer <- wider integer") << QVariant(24) << QVariant(qlonglong(24)) << false << false;
    QTest::newRow("integer <- other integer") << QVariant(24) << QVariant(25) << false << true;
    QTest::newRow("zero <- note name") << QVariant(0) << text("C-2") << false << true;
    // an integer over a text is written as its digits: only the very same text is equal
    // (regression: under Qt 6 the text " 24" compared equal to the integer 24 and kept its space)
    QTest::newRow("text <- its integer") << text("24") << QVariant(24) << false << false;
    QTest::newRow("spaced text <- integer") << text(" 24") << QVariant(24) << false << true;
    QTest::newRow("signed text <- integer") << text("+24") << QVariant(24) << false << true;
    QTest::newRow("zero-led text <- integer") << text("024") << QVariant(24) << false << true;
    QTest::newRow("zero text <- zero") << text("0") << QVariant(0) << false << false;
    QTest::newRow("word <- zero") << text("abc") << QVariant(0) << false << true;
    QTest::newRow("text <- same text") << text("C-2") << text("C-2") << false << false;
    QTest::newRow("text <- other case") << text("C-2") << text("c-2") << false << true;
    QTest::newRow("empty text <- none") << text("") << none << false << true;
    QTest::newRow("none <- empty text") << none << text("") << false << true;
    QTest::newRow("none <- none") << none << none << false << false;
    // the integer editors write through the model
    QTest::newRow("editor: text <- its integer") << text("5") << QVariant(5) << true << false;
    QTest::newRow("editor: spaced text <- integer") << text(" 5") << QVariant(5) << true << true;
    QTest::newRow("editor: integer <- same") << QVariant(5) << QVariant(5) << true << false;
    QTest::newRow("editor: text <- none") << text("5") << none << true << true;
}

void TestToolkitVersions::equal_write_changes_nothing()
{
    QFETCH(QVariant, held);
    QFETCH(QVariant, stored);
    QFETCH(bool, through_model);
    QFETCH(bool, changes);

    CustomTableWidget table(1, 1);
    auto* item = new TableItem();
    item->setData(Qt::EditRole, held);
    table.setItem(0, 0, item);
    QCOMPARE(kind_of(item->data(Qt::EditRole)), kind_of(held));
    QSignalSpy changed(&table, &QTableWidget::itemChanged);

    if (through_model)
        table.model()->setData(table.model()->index(0, 0), stored, Qt::EditRole);
    else
        item->setData(Qt::EditRole, stored);

    QCOMPARE(changed.count(), changes ? 1 : 0);
    const QVariant after = table.item(0, 0)->data(Qt::EditRole);
    const QVariant expected = changes ? stored : held;
    QCOMPARE(kind_of(after), kind_of(expected));
    QCOMPARE(after.toString(), expected.toString());
    QCOMPARE(table.item(0, 0)->text(), expected.toString());
}

// An editor writing into a cell without an item makes one of the table's own kind, so later equal writes there
// stay silent too.
void TestToolkitVersions::editor_write_into_empty_cell_keeps_the_rule()
{
    CustomTableWidget table(1, 1);
    QSignalSpy changed(&table, &QTableWidget::itemChanged);
    table.model()->setData(table.model()->index(0, 0), QStringLiteral("7"), Qt::EditRole);
    QCOMPARE(changed.count(), 1);
    QVERIFY(dynamic_cast<TableItem*>(table.item(0, 0)));
    table.item(0, 0)->setData(Qt::EditRole, 7);
    table.item(0, 0)->setText(QStringLiteral("7"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(table.item(0, 0)->data(Qt::EditRole).userType(), int(QMetaType::QString));
}

void TestToolkitVersions::text_read_as_integer_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("equal");
    QTest::newRow("digits") << QStringLiteral("64") << true;
    QTest::newRow("trailing space") << QStringLiteral("64 ") << true;
    QTest::newRow("tab before") << QStringLiteral("\t64") << true;
    QTest::newRow("minus zero form") << QStringLiteral("-64") << false;
    QTest::newRow("hexadecimal") << QStringLiteral("0x40") << false;
    QTest::newRow("exponent") << QStringLiteral("6.4e1") << false;
    QTest::newRow("group separator") << QStringLiteral("6,4") << false;
    QTest::newRow("beyond 64 bits") << QStringLiteral("18446744073709551680") << false;
}

// The text side of the equality rule reads numbers the same way under both builds.
void TestToolkitVersions::text_read_as_integer()
{
    QFETCH(QString, written);
    QFETCH(bool, equal);
    QCOMPARE(equal_cell_value(QVariant(64), QVariant(written)), equal);
    QCOMPARE(equal_cell_value(QVariant(qulonglong(64)), QVariant(written)), equal);
}

void TestToolkitVersions::json_integers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("small") << QByteArray("[3]") << int(QMetaType::LongLong) << QStringLiteral("3");
    QTest::newRow("negative") << QByteArray("[-12]") << int(QMetaType::LongLong) << QStringLiteral("-12");
    QTest::newRow("beyond double precision")
        << QByteArray("[9007199254740993]") << int(QMetaType::LongLong) << QStringLiteral("9007199254740993");
    QTest::newRow("fraction") << QByteArray("[3.5]") << int(QMetaType::Double) << QStringLiteral("3.5");
    // integral in value though written with a point: the paste takes its own digits where the form matters
    QTest::newRow("integral fraction") << QByteArray("[3.0]") << int(QMetaType::LongLong) << QStringLiteral("3");
    QTest::newRow("beyond 64 bits") << QByteArray("[18446744073709551615]") << int(QMetaType::Double)
                                    << QStringLiteral("18446744073709552000");
}

// The paste reads a cell's column and integer value from JSON: integral numbers must come back as 64-bit
// integers, anything else as a double.
void TestToolkitVersions::json_integers()
{
    QFETCH(QByteArray, json);
    QFETCH(int, kind);
    QFETCH(QString, shown);
    const QJsonValue value = QJsonDocument::fromJson(json).array().at(0);
    QVERIFY(value.isDouble());
    const QVariant variant = value.toVariant();
    QCOMPARE(variant.userType(), kind);
    QCOMPARE(variant.toString(), shown);
}

void TestToolkitVersions::number_texts_data()
{
    QTest::addColumn<QString>("made");
    QTest::addColumn<QString>("expected");
    QTest::newRow("lowest 64-bit") << QString::number(std::numeric_limits<qint64>::min())
                                   << QStringLiteral("-9223372036854775808");
    QTest::newRow("highest unsigned") << QString::number(std::numeric_limits<quint64>::max())
                                      << QStringLiteral("18446744073709551615");
    QTest::newRow("arg of a 64-bit integer") << QStringLiteral("row %1").arg(qlonglong(-5)) << QStringLiteral("row -5");
    QTest::newRow("arg fills the lowest marker first")
        << QStringLiteral("%2 then %1").arg(QStringLiteral("a"), QStringLiteral("%1")) << QStringLiteral("%1 then a");
    QTest::newRow("arg keeps markers inside the argument")
        << QStringLiteral("value: %1").arg(QStringLiteral("%2")) << QStringLiteral("value: %2");
    QTest::newRow("arg of a character") << QStringLiteral("[%1]").arg(QLatin1Char('x')) << QStringLiteral("[x]");
    QTest::newRow("real, shortest form") << QString::number(0.1) << QStringLiteral("0.1");
    QTest::newRow("real, fixed with one decimal") << QString::number(2.25, 'f', 1) << QStringLiteral("2.3");
    QTest::newRow("real, fixed, whole") << QString::number(120.0, 'f', 0) << QStringLiteral("120");
}

// The numbers of the trace, the box texts and the drawn maps are made with these calls.
void TestToolkitVersions::number_texts()
{
    QFETCH(QString, made);
    QFETCH(QString, expected);
    QCOMPARE(made, expected);
}

// Scaling is on under both builds: a fractional factor given to the program reaches its widgets unrounded.
void TestToolkitVersions::scale_factor_passes_through()
{
    QWidget widget;
    widget.show();
    const bool fractional = qEnvironmentVariable("QT_SCALE_FACTOR") == QLatin1String("1.5");
    QCOMPARE(widget.devicePixelRatioF(), fractional ? 1.5 : widget.screen()->devicePixelRatio());
}

QTEST_MAIN(TestToolkitVersions)
#include "test_toolkit_versions.moc"
