// The column definition: each entry sits at its own index, and the named groups derived from it hold the
// columns the rest of the program expects of them.
#include "table/columns.h"

#include <QtTest>

using namespace velmora;

class TestColumns : public QObject {
    Q_OBJECT
private slots:
    void entries_sit_at_their_index();
    void groups_data();
    void groups();
    void type_and_selector_pairs();
};

namespace {

template <size_t N> QList<int> listed(const std::array<int, N>& group)
{
    return QList<int>(group.begin(), group.end());
}

} // namespace

void TestColumns::entries_sit_at_their_index()
{
    for (int column = 0; column < COLUMN_COUNT; ++column)
        QCOMPARE(COLUMNS[static_cast<size_t>(column)].index, column);
    QCOMPARE(COLUMN_HEADERS.size(), COLUMN_COUNT);
}

void TestColumns::groups_data()
{
    QTest::addColumn<QList<int>>("group");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("type") << listed(TYPE_COLUMNS) << QList<int>{3, 7};
    QTest::newRow("selector") << listed(SELECTOR_COLUMNS) << QList<int>{4, 8};
    QTest::newRow("channel") << listed(CHANNEL_COLUMNS) << QList<int>{2, 6};
    QTest::newRow("value") << listed(VALUE_COLUMNS) << QList<int>{5, 10, 11};
    QTest::newRow("advanced") << listed(ADVANCED_COLUMNS) << QList<int>{2, 9, 10, 11, 12};
    QTest::newRow("debug") << listed(DEBUG_COLUMNS) << QList<int>{13, 14};
    // the load places a dictionary's cells in this order, each type cell before its selector
    QTest::newRow("output") << listed(OUTPUT_COLUMNS) << QList<int>{3, 4, 5, 6};
    QTest::newRow("switch") << listed(SWITCH_COLUMNS) << QList<int>{7, 8, 9, 10, 11, 14};
}

void TestColumns::groups()
{
    QFETCH(QList<int>, group);
    QFETCH(QList<int>, expected);
    QCOMPARE(group, expected);
}

void TestColumns::type_and_selector_pairs()
{
    for (int column = -1; column <= COLUMN_COUNT; ++column) {
        QCOMPARE(is_type_column(column), column == 3 || column == 7);
        QCOMPARE(is_selector_column(column), column == 4 || column == 8);
        const int selector = selector_column_for(column);
        QCOMPARE(selector, is_type_column(column) ? column + 1 : -1);
        if (selector >= 0)
            QCOMPARE(type_column_for(selector), column);
    }
}

QTEST_GUILESS_MAIN(TestColumns)
#include "test_columns.moc"
