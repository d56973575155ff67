// The file names of maps written into a folder: unique without regard to case or normal form, never an entry
// the folder already holds, never hidden, never longer than a file system takes.
#include "formats/map_file_names.h"

#include <QtTest>

using namespace velmora::formats;

// Checks map_file_names, which takes map names, the entries a folder already holds and an
// extension, and returns one file name per map in input order. The data-driven rows cover how
// names are cleaned and numbered. The other two tests check that every name fits
// MAP_FILE_NAME_MAX_BYTES in UTF-8, and that numbering holds for thousands of maps with a taken
// name in the middle of the count.
class TestMapFileNames : public QObject {
    Q_OBJECT

private slots:
    void names_data();
    void names();
    void long_names_fit_and_stay_apart();
    void many_maps_of_one_name();
};

void TestMapFileNames::names_data()
{
    QTest::addColumn<QStringList>("maps");
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("plain") << QStringList{"Strings", "Brass"} << QStringList()
                           << QStringList{"Strings.plist", "Brass.plist"};
    QTest::newRow("repeated") << QStringList{"A", "A", "A"} << QStringList()
                              << QStringList{"A.plist", "A (2).plist", "A (3).plist"};
    QTest::newRow("repeated in another case")
        << QStringList{"Strings", "STRINGS"} << QStringList() << QStringList{"Strings.plist", "STRINGS (2).plist"};
    // The entry strings.PLIST matches the first map's name in any case, and "Strings (2).plist" is
    // taken as well. So numbering starts at 3, and the second map gets 4.
    QTest::newRow("present in the folder, any case")
        << QStringList{"Strings", "Strings"} << QStringList{"strings.PLIST", "Strings (2).plist"}
        << QStringList{"Strings (3).plist", "Strings (4).plist"};
    // A source name that already reads "A (2)" claims that file for itself, so the third "A" skips
    // to 3.
    QTest::newRow("a numbered name of the source")
        << QStringList{"A", "A (2)", "A"} << QStringList() << QStringList{"A.plist", "A (2).plist", "A (3).plist"};
    // "é" composed and decomposed is one name on a file system that normalises
    QTest::newRow("normal forms") << QStringList{QStringLiteral("Caf\u00e9"), QStringLiteral("Cafe\u0301")}
                                  << QStringList()
                                  << QStringList{QStringLiteral("Caf\u00e9.plist"),
                                                 QStringLiteral("Cafe\u0301 (2).plist")};
    // Each of the nine characters in the first name becomes one underscore, and so does the tab in
    // the second.
    QTest::newRow("characters no file system takes")
        << QStringList{"a/b:c*d?\"e\"<f>|g\\h", QStringLiteral("tab\there")} << QStringList()
        << QStringList{"a_b_c_d__e__f__g_h.plist", "tab_here.plist"};
    // Only the leading dot is replaced: ".." becomes "_.", which with the extension gives
    // "_..plist".
    QTest::newRow("leading dot") << QStringList{".hidden", "..", "."} << QStringList()
                                 << QStringList{"_hidden.plist", "_..plist", "_.plist"};
    // Blank names are numbered as "map N" by their place among the blanks. Because "map 1.plist"
    // is taken, the first blank gets " (2)" and the second becomes "map 2".
    QTest::newRow("blank names") << QStringList{"", "  "} << QStringList{"map 1.plist"}
                                 << QStringList{"map 1 (2).plist", "map 2.plist"};
    QTest::newRow("spaces at the ends") << QStringList{" Legato "} << QStringList() << QStringList{"Legato.plist"};
}

void TestMapFileNames::names()
{
    QFETCH(QStringList, maps);
    QFETCH(QStringList, taken);
    QFETCH(QStringList, expected);
    // map_file_names takes a std::vector, so the row's list is copied into one.
    const std::vector<QString> names(maps.cbegin(), maps.cend());
    QCOMPARE(map_file_names(names, taken, QStringLiteral("plist")), expected);
}

void TestMapFileNames::long_names_fit_and_stay_apart()
{
    // two names alike in their first 300 characters, one of four-byte characters
    const QString a = QString(300, QLatin1Char('x')) + QLatin1Char('a');
    const QString b = QString(300, QLatin1Char('x')) + QLatin1Char('b');
    QString emoji;
    for (int i = 0; i < 100; ++i)
        emoji += QStringLiteral("\U0001F3BB");
    const QStringList names = map_file_names({a, b, emoji}, {}, QStringLiteral("expressionmap"));
    QCOMPARE(names.size(), 3);
    for (const QString& name : names) {
        QVERIFY2(name.toUtf8().size() <= MAP_FILE_NAME_MAX_BYTES, qPrintable(name));
        QVERIFY(name.endsWith(QLatin1String(".expressionmap")));
        QVERIFY(!name.toUtf8().contains("\xEF\xBF\xBD")); // no character was cut in half
    }
    QVERIFY(names.at(0) != names.at(1));
    // Once cut to fit, a and b keep the same first characters and would clash, so b, the later of
    // the two, is the one numbered.
    QVERIFY(names.at(1).endsWith(QLatin1String(" (2).expressionmap")));
}

void TestMapFileNames::many_maps_of_one_name()
{
    const std::vector<QString> names(20000, QStringLiteral("Bank"));
    const QStringList files = map_file_names(names, {QStringLiteral("Bank (5).reabank")}, QStringLiteral("reabank"));
    QCOMPARE(files.size(), 20000);
    // "Bank (5)" is taken, so the fifth map skips from 4 to 6. From then on each map is numbered
    // two above its index: the last, at index 19999, ends at 20001.
    QCOMPARE(files.at(3), QStringLiteral("Bank (4).reabank"));
    QCOMPARE(files.at(4), QStringLiteral("Bank (6).reabank"));
    QCOMPARE(files.last(), QStringLiteral("Bank (20001).reabank"));
}

QTEST_GUILESS_MAIN(TestMapFileNames)
#include "test_map_file_names.moc"
