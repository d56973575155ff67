// The JSON texts: the indented trace of a loaded document, the quoted strings both texts use, the text of
// reals, and the search for keys an object states twice.
#include "plist/json_keys.h"
#include "plist/json_text.h"
#include "plist/plist_value.h"

#include "plist_test_support.h"

#include <QtTest>

#include <limits>

using namespace velmora;

class TestJsonText : public QObject {
    Q_OBJECT
private slots:
    void trace_of_small_document();
    void trace_of_scalars_data();
    void trace_of_scalars();
    void trace_refuses_data();
    void trace_refuses();
    void quote_data();
    void quote();
    void real_text_data();
    void real_text();
    void repeated_keys_data();
    void repeated_keys();
    void repeated_keys_over_containers_data();
    void repeated_keys_over_containers();
};

// trace_json writes two spaces per level, puts ": " after each key and a comma after every item
// but the last in its container, and writes nothing after the final closing brace. An empty dict
// or array stays on one line as {} or [], as "Empty" and "Switches" show.
void TestJsonText::trace_of_small_document()
{
    // keys in document order, not sorted; the text matches json.dumps(doc, indent=2)
    const PlistValue output =
        plist_test::dict({{QStringLiteral("MB1"), PlistValue::make_integer(24)},
                          {QStringLiteral("Status"), PlistValue::make_string(QStringLiteral("Note On"))}});
    // Empty is this dict's last key, so its {} line ends without a comma, which the expected text
    // bears out.
    const PlistValue articulation = plist_test::dict({{QStringLiteral("ID"), PlistValue::make_integer(1001)},
                                                      {QStringLiteral("Output"), plist_test::array({output})},
                                                      {QStringLiteral("Empty"), PlistValue::make_dict()}});
    // Name holds two quotes, so the trace must escape string values the way json_quote does; Big
    // holds the largest unsigned and the smallest signed 64-bit integers, which must come out
    // digit for digit.
    const PlistValue root =
        plist_test::dict({{QStringLiteral("Name"), PlistValue::make_string(QStringLiteral("Set \"1\""))},
                          {QStringLiteral("SwitchingEnabled"), PlistValue::make_integer(1)},
                          {QStringLiteral("Articulations"), plist_test::array({articulation})},
                          {QStringLiteral("Switches"), PlistValue::make_array()},
                          {QStringLiteral("Reals"),
                           plist_test::array({PlistValue::make_real(0.5), PlistValue::make_real(1e16),
                                              PlistValue::make_real(std::numeric_limits<double>::quiet_NaN()),
                                              PlistValue::make_boolean(true), PlistValue::make_boolean(false)})},
                          {QStringLiteral("Big"),
                           plist_test::array({PlistValue::make_integer(false, std::numeric_limits<quint64>::max()),
                                              PlistValue::make_integer(std::numeric_limits<qint64>::min())})}});
    QByteArray json;
    QString reason;
    // On success the call returns true and fills json; the reason is there for a refusal, as
    // trace_refuses shows.
    QVERIFY(trace_json(root, &json, &reason));
    // Inside a trace a NaN is written NaN and 1e16 is written 1e+16, while shortest_real_text
    // spells NaN as nan, so the trace uses its own words for values that are not finite; 0.5 gets
    // no extra digits.
    QCOMPARE(json, QByteArray("{\n"
                              "  \"Name\": \"Set \\\"1\\\"\",\n"
                              "  \"SwitchingEnabled\": 1,\n"
                              "  \"Articulations\": [\n"
                              "    {\n"
                              "      \"ID\": 1001,\n"
                              "      \"Output\": [\n"
                              "        {\n"
                              "          \"MB1\": 24,\n"
                              "          \"Status\": \"Note On\"\n"
                              "        }\n"
                              "      ],\n"
                              "      \"Empty\": {}\n"
                              "    }\n"
                              "  ],\n"
                              "  \"Switches\": [],\n"
                              "  \"Reals\": [\n"
                              "    0.5,\n"
                              "    1e+16,\n"
                              "    NaN,\n"
                              "    true,\n"
                              "    false\n"
                              "  ],\n"
                              "  \"Big\": [\n"
                              "    18446744073709551615,\n"
                              "    -9223372036854775808\n"
                              "  ]\n"
                              "}"));
}

// A root that is a scalar or an empty container prints on one line with no indentation and no
// newline; only a non-empty container opens new lines.
void TestJsonText::trace_of_scalars_data()
{
    QTest::addColumn<PlistValue>("root");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("empty dict root") << PlistValue::make_dict() << QByteArray("{}");
    QTest::newRow("empty array root") << PlistValue::make_array() << QByteArray("[]");
    QTest::newRow("text root") << PlistValue::make_string(QString::fromUtf8("\xc3\xa9")) << QByteArray("\"\\u00e9\"");
    // Infinities are spelled Infinity and -Infinity in a trace, unlike the inf and -inf that
    // shortest_real_text gives.
    QTest::newRow("infinity as Python writes it")
        << PlistValue::make_real(std::numeric_limits<double>::infinity()) << QByteArray("Infinity");
    QTest::newRow("minus infinity") << PlistValue::make_real(-std::numeric_limits<double>::infinity())
                                    << QByteArray("-Infinity");
    // A key gets the same escaping as a string value: its quote becomes \" and its newline \n.
    QTest::newRow("keys are escaped") << plist_test::dict({{QStringLiteral("a\"\n"), PlistValue::make_integer(-5)}})
                                      << QByteArray("{\n  \"a\\\"\\n\": -5\n}");
    // Empty containers inside a non-empty one still print as [] and {}, each on its own indented
    // line.
    QTest::newRow("nested empties") << plist_test::array({PlistValue::make_array(), PlistValue::make_dict()})
                                    << QByteArray("[\n  [],\n  {}\n]");
}

void TestJsonText::trace_of_scalars()
{
    QFETCH(PlistValue, root);
    QFETCH(QByteArray, json);
    QByteArray out;
    // A null reason pointer is passed because every row here succeeds and no reason is wanted.
    QVERIFY(trace_json(root, &out, nullptr));
    QCOMPARE(out, json);
}

// Each row holds one value with no JSON form, and the reason names its type as date, data or uid;
// the first row hides it two levels down, after a value that prints fine, so the refusal must come
// from anywhere in the tree.
void TestJsonText::trace_refuses_data()
{
    QTest::addColumn<PlistValue>("root");
    QTest::addColumn<QString>("reason");
    QTest::newRow("date deep inside") << plist_test::dict(
                                             {{QStringLiteral("a"), plist_test::array({PlistValue::make_integer(1),
                                                                                       PlistValue::make_date(0.0)})}})
                                      << "Object of type date is not JSON serializable";
    QTest::newRow("data") << plist_test::array({PlistValue::make_data("xy")})
                          << "Object of type data is not JSON serializable";
    QTest::newRow("uid at the root") << PlistValue::make_uid(1) << "Object of type uid is not JSON serializable";
}

void TestJsonText::trace_refuses()
{
    QFETCH(PlistValue, root);
    QFETCH(QString, reason);
    // out starts with a known text so the test can prove that a refused trace leaves the caller's
    // buffer as it was rather than holding part of a document.
    QByteArray out = "untouched";
    QString why;
    QVERIFY(!trace_json(root, &out, &why));
    QCOMPARE(why, reason);
    QCOMPARE(out, QByteArray("untouched"));
}

void TestJsonText::quote_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("quoted");
    QTest::newRow("plain") << QStringLiteral("Note On") << QByteArray("\"Note On\"");
    // A null QString is quoted like an empty one, giving just the two quotes.
    QTest::newRow("empty") << QString() << QByteArray("\"\"");
    QTest::newRow("quote and backslash") << QStringLiteral("\"\\") << QByteArray("\"\\\"\\\\\"");
    QTest::newRow("slash stays") << QStringLiteral("/") << QByteArray("\"/\"");
    QTest::newRow("short escapes") << QStringLiteral("\b\f\n\r\t") << QByteArray("\"\\b\\f\\n\\r\\t\"");
    QTest::newRow("other controls as \\u") << QStringLiteral("\x01\x1f") << QByteArray("\"\\u0001\\u001f\"");
    QTest::newRow("DEL escaped") << QStringLiteral("\x7f") << QByteArray("\"\\u007f\"");
    QTest::newRow("non-ASCII lowercase hex")
        << QString::fromUtf8("\xc3\xa9\xe2\x80\xa8\xef\xbb\xbf") << QByteArray("\"\\u00e9\\u2028\\ufeff\"");
    // A four-byte UTF-8 character is two UTF-16 units in a QString, and each unit is escaped on
    // its own, giving a surrogate pair of escapes.
    QTest::newRow("non-BMP as surrogate pair")
        << QString::fromUtf8("\xf0\x9d\x84\x9e") << QByteArray("\"\\ud834\\udd1e\"");
}

void TestJsonText::quote()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, quoted);
    QCOMPARE(json_quote(text), quoted);
}

// shortest_real_text writes the fewest significant digits that read back as the same double:
// positional when the decimal exponent lies from -4 to 15, exponent form otherwise, with a signed
// exponent of at least two digits, as 1e-05 shows.
void TestJsonText::real_text_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");
    // A positional value with no fraction keeps a trailing .0 so it still reads as a real, and
    // negative zero keeps its sign.
    QTest::newRow("zero") << 0.0 << QByteArray("0.0");
    QTest::newRow("negative zero") << -0.0 << QByteArray("-0.0");
    QTest::newRow("integral value keeps .0") << 100.0 << QByteArray("100.0");
    QTest::newRow("shortest digits") << 0.1 << QByteArray("0.1");
    // The sum is not the double nearest 0.3, so "0.3" would read back as a different value; 17
    // significant digits are the fewest that give back this sum.
    QTest::newRow("sum shows its error") << 0.1 + 0.2 << QByteArray("0.30000000000000004");
    // 1e15 has decimal exponent 15, the last that stays positional, and 1e16 at 16 turns to
    // exponent form; 1e-4 and 1e-5 mark the same border at the small end.
    QTest::newRow("1e15 still positional") << 1e15 << QByteArray("1000000000000000.0");
    QTest::newRow("1e16 in exponent form") << 1e16 << QByteArray("1e+16");
    QTest::newRow("1e-4 still positional") << 1e-4 << QByteArray("0.0001");
    QTest::newRow("1e-5 in exponent form") << 1e-5 << QByteArray("1e-05");
    QTest::newRow("mantissa with digits") << -1.5e300 << QByteArray("-1.5e+300");
    QTest::newRow("smallest subnormal") << 5e-324 << QByteArray("5e-324");
    QTest::newRow("largest double") << std::numeric_limits<double>::max() << QByteArray("1.7976931348623157e+308");
    QTest::newRow("digits around the point") << 123.456 << QByteArray("123.456");
    // these read past the digits' buffer and came out as "n.an" and "i.nf"
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << QByteArray("nan");
    QTest::newRow("negative nan") << -std::numeric_limits<double>::quiet_NaN() << QByteArray("nan");
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << QByteArray("inf");
    QTest::newRow("negative infinity") << -std::numeric_limits<double>::infinity() << QByteArray("-inf");
}

void TestJsonText::real_text()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    QCOMPARE(shortest_real_text(value), text);
}

void TestJsonText::repeated_keys_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("key"); // empty: no key is repeated
    QTest::addColumn<int>("line");

    // Only keys within one object count: the same key in a nested object or in sibling objects of
    // an array is no repeat, nor is a string value equal to a key, and keys compare
    // case-sensitively.
    QTest::newRow("distinct keys") << QByteArray(R"({"a": 1, "b": {"a": 2}, "c": [{"a": 3}, {"a": 4}]})") << "" << 0;
    QTest::newRow("a value equal to a key") << QByteArray(R"({"a": "a", "b": ["b", "b"]})") << "" << 0;
    QTest::newRow("keys differ by case") << QByteArray(R"({"Name": 1, "name": 2})") << "" << 0;
    QTest::newRow("repeated at the top") << QByteArray("{\"a\": [1],\n \"a\": 4}") << "a" << 2;
    QTest::newRow("repeated in a nested object")
        << QByteArray("[\n{\"x\": 1},\n{\"y\": {\"k\": {}, \"k\": null}}]") << "k" << 3;
    QTest::newRow("escaped spelling") << QByteArray(R"({"name": 1, "\u006eame": 2})") << "name" << 1;
    QTest::newRow("escaped quote in a key") << QByteArray(R"({"a\"b": 1, "a\u0022b": 2})") << "a\"b" << 1;
    QTest::newRow("surrogate pair and its character")
        << QByteArray("{\"\\ud834\\udd1e\": 1, \"\xf0\x9d\x84\x9e\": 2}") << QString::fromUtf8("\xf0\x9d\x84\x9e") << 1;
    // Brackets, commas and escaped quotes inside strings must not move the nesting the search
    // tracks, or the second a would seem to sit in another object.
    QTest::newRow("brackets and colons inside strings")
        << QByteArray(R"({"a": "}{,[", "b": "\"}", "a": 0})") << "a" << 1;
    // A repeat met before the text breaks off is still reported, but a bracket closing the wrong
    // container ends the search with nothing found even though a repeat follows it.
    QTest::newRow("repeat before a syntax error") << QByteArray(R"({"a": [1], "a": 4, )") << "a" << 1;
    QTest::newRow("mismatched brackets end the search") << QByteArray(R"({"a": 1] "a": 2})") << "" << 0;
    // An unterminated string, bytes that are not JSON, and nesting deeper than JSON_KEYS_MAX_DEPTH
    // all give no result rather than a partial one.
    QTest::newRow("unclosed string") << QByteArray(R"({"a": 1, "a)") << "" << 0;
    QTest::newRow("not JSON") << QByteArray("\x00\xff\"\"") << "" << 0;
    QTest::newRow("nesting beyond the parser's limit")
        << QByteArray("{\"a\": 1, ") + QByteArray("[").repeated(JSON_KEYS_MAX_DEPTH) + "{\"a\": 2}"
        << "" << 0;
}

// A row with an empty key expects no result, and the line is compared only when a repeat was
// found.
void TestJsonText::repeated_keys()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, key);
    QFETCH(int, line);
    const std::optional<RepeatedJsonKey> repeated = find_repeated_json_key(text);
    QCOMPARE(repeated.has_value(), !key.isEmpty());
    if (repeated) {
        QCOMPARE(repeated->key, key);
        QCOMPARE(repeated->line, line);
    }
}

// Only the repeats whose earlier value is an array or an object, the values the parser would leak.
void TestJsonText::repeated_keys_over_containers_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("key"); // empty: none counts

    QTest::newRow("scalars replaced") << QByteArray(R"({"a": 1, "b": "x", "a": [2], "b": {}})") << "";
    QTest::newRow("an array replaced") << QByteArray(R"({"a": [1], "a": 4})") << "a";
    QTest::newRow("an empty object replaced") << QByteArray(R"({"a": {}, "b": 1, "a": 4})") << "a";
    // The a inside a's own object and the a inside b's array belong to other objects, and c
    // replaces only a scalar, so nothing is reported.
    QTest::newRow("a container's key inside it is its own")
        << QByteArray(R"({"a": {"a": 1}, "b": [{"a": 2}], "c": 1, "c": 2})") << "";
    // The first a holds an array and the later ones scalars, so a is reported although the last
    // replacement is of a scalar.
    QTest::newRow("replaced the third time") << QByteArray(R"({"a": [1], "x": 0, "a": 2, "a": 3})") << "a";
    // The search still reaches nested objects in this mode: k first holds an empty array and is
    // then replaced by null.
    QTest::newRow("in a nested object") << QByteArray(R"([{"k": 1}, {"o": {"k": [], "k": null}}])") << "k";
}

void TestJsonText::repeated_keys_over_containers()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, key);
    // A missing result becomes the empty QString, the row's way of expecting none; the line is not
    // checked here.
    const std::optional<RepeatedJsonKey> repeated = find_repeated_json_key(text, RepeatedKeys::replacing_a_container);
    QCOMPARE(repeated ? repeated->key : QString(), key);
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestJsonText)
#include "test_json_text.moc"
