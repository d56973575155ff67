// The same document in several forms reads alike: the fixtures, the real corpus's XML and binary twins, and
// varied documents written by Python's plistlib; inputs kept from fuzzing are replayed.
#include "plist/plist_reader.h"
#include "plist/plist_xml_reader.h"
#include "plist_test_support.h"
#include "test_paths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using namespace velmora;
using namespace plist_test;
using Fault = PlistReadResult::Fault;

namespace {

// The typed JSON form the cross-check script writes, back into a value.
PlistValue from_typed_json(const QJsonValue& json)
{
    // Each typed value is a JSON object whose single key names the kind and whose value holds the
    // payload.
    const QJsonObject object = json.toObject();
    const QString kind = object.keys().value(0);
    const QJsonValue inner = object.value(kind);
    const QString payload = inner.toString();
    if (kind == QLatin1String("dict")) {
        PlistValue result = PlistValue::make_dict();
        // Dictionary entries arrive as [key, value] pairs and are appended in that order, so key
        // order survives the round trip.
        for (const QJsonValue entry : inner.toArray())
            result.append_entry(entry.toArray().at(0).toString(), from_typed_json(entry.toArray().at(1)));
        return result;
    }
    if (kind == QLatin1String("array")) {
        PlistValue result = PlistValue::make_array();
        for (const QJsonValue item : inner.toArray())
            result.append(from_typed_json(item));
        return result;
    }
    if (kind == QLatin1String("string"))
        return text(payload);
    if (kind == QLatin1String("integer"))
        return *PlistValue::make_integer(payload);
    if (kind == QLatin1String("real")) {
        // Reals travel as the hex of their 64 bits and are copied back bit for bit, so the
        // comparison is exact rather than through decimal text.
        const quint64 bits = payload.toULongLong(nullptr, 16);
        double number = 0;
        std::memcpy(&number, &bits, sizeof number);
        return PlistValue::make_real(number);
    }
    if (kind == QLatin1String("boolean"))
        return PlistValue::make_boolean(inner.toBool());
    if (kind == QLatin1String("date"))
        return PlistValue::make_date(static_cast<double>(payload.toLongLong()));
    if (kind == QLatin1String("data"))
        return PlistValue::make_data(QByteArray::fromBase64(payload.toLatin1()));
    // Any kind not matched above is read as a UID.
    return PlistValue::make_uid(payload.toULongLong());
}

QByteArray file_bytes(const QString& path)
{
    QFile file(path);
    // An unopenable file gives empty bytes, which the readers then refuse with a reason that the
    // test messages print.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestPlistCrossCheck : public QObject {
    Q_OBJECT
private slots:
    void fixture_forms_read_alike();
    void corpus_twins_read_alike();
    void cross_check_with_plistlib();
    void kept_fuzz_inputs_are_refused_or_read();
};

void TestPlistCrossCheck::fixture_forms_read_alike()
{
    // files sharing the part of their name before the first dot hold one document in several forms
    const QDir dir(QStringLiteral(VELMORA_TEST_DATA_DIR "/reader"));
    QMap<QString, QStringList> groups;
    for (const QString& name : dir.entryList({QStringLiteral("*.plist")}, QDir::Files))
        groups[name.section(QLatin1Char('.'), 0, 0)] << name;
    // At least two groups must exist, so an empty or missing fixture folder fails rather than
    // passing.
    QVERIFY2(groups.size() >= 2, "tests/data/reader is made by tests/data/make_fixtures.py");
    for (auto group = groups.cbegin(); group != groups.cend(); ++group) {
        std::optional<PlistValue> first;
        for (const QString& name : group.value()) {
            const PlistReadResult result = read_plist(file_bytes(dir.filePath(name)));
            QVERIFY2(result.ok(), qPrintable(name + QStringLiteral(": ") + result.reason));
            // The first file in each group becomes the reference; group.value()[0] is that same
            // file, named in the message.
            if (!first)
                first = result.value;
            QVERIFY2(*result.value == *first, qPrintable(name + QStringLiteral(" differs from ") + group.value()[0]));
        }
    }
}

void TestPlistCrossCheck::corpus_twins_read_alike()
{
    const QDir xml_dir(QStringLiteral(VELMORA_CORPUS_DIR "/real"));
    const QDir binary_dir(QStringLiteral(VELMORA_CORPUS_DIR "/real-binary"));
    if (!xml_dir.exists() || !binary_dir.exists())
        QSKIP("SKIPPED: the corpus of real sets (../shared/corpus beside the project) is not there");
    const QStringList names = xml_dir.entryList({QStringLiteral("*.plist")}, QDir::Files);
    QVERIFY(!names.isEmpty());
    for (const QString& name : names) {
        const PlistReadResult xml = read_plist(file_bytes(xml_dir.filePath(name)));
        const PlistReadResult binary = read_plist(file_bytes(binary_dir.filePath(name)));
        QVERIFY2(xml.ok(), qPrintable(name + QStringLiteral(" (XML): ") + xml.reason));
        QVERIFY2(binary.ok(), qPrintable(name + QStringLiteral(" (binary): ") + binary.reason));
        // XML and binary files of the same name must read equal, and each must be a dictionary
        // with an Articulations entry.
        QVERIFY2(*xml.value == *binary.value, qPrintable(name + QStringLiteral(": the two forms differ")));
        QVERIFY2(xml.value->is_dict() && xml.value->find(QStringLiteral("Articulations")),
                 qPrintable(name + QStringLiteral(": no Articulations")));
    }
}

void TestPlistCrossCheck::cross_check_with_plistlib()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed; the test command installs it");
    QTemporaryDir out;
    QVERIFY(out.isValid());
    QProcess script;
    // The script's error output goes straight to the test's own, so a failing script explains
    // itself.
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(python, {QStringLiteral(VELMORA_TEST_DATA_DIR "/cross_check_reader.py"), out.path()});
    // Waits at most two minutes; a hung or slow script fails the test here.
    QVERIFY(script.waitForFinished(120000));
    QCOMPARE(script.exitStatus(), QProcess::NormalExit);
    QCOMPARE(script.exitCode(), 0);

    // The manifest lists cases, each with a name, its expected value in typed JSON and the files
    // written for it.
    const QJsonArray cases = QJsonDocument::fromJson(file_bytes(out.filePath(QStringLiteral("manifest.json")))).array();
    QVERIFY(cases.size() >= 50);
    int files_read = 0;
    for (const QJsonValue entry : cases) {
        const QJsonObject item = entry.toObject();
        const PlistValue expected = from_typed_json(item.value(QStringLiteral("expected")));
        for (const QJsonValue file : item.value(QStringLiteral("files")).toArray()) {
            const QString where =
                item.value(QStringLiteral("name")).toString() + QStringLiteral(", ") + file.toString();
            const PlistReadResult result = read_plist(file_bytes(out.filePath(file.toString())));
            QVERIFY2(result.ok(), qPrintable(where + QStringLiteral(": ") + result.reason));
            QVERIFY2(*result.value == expected, qPrintable(where + QStringLiteral(": read differently")));
            ++files_read;
        }
    }
    // More files than cases means some case was written in more than one form.
    QVERIFY(files_read > cases.size());
}

void TestPlistCrossCheck::kept_fuzz_inputs_are_refused_or_read()
{
    // inputs that once crashed a reader's fuzz target, kept under tests/fuzz/regressions/<target>/
    int count = 0;
    for (const char* target : {"plist_xml", "plist_binary"}) {
        const QDir dir(QStringLiteral(VELMORA_TEST_DATA_DIR "/../fuzz/regressions/") + QLatin1String(target));
        for (const QString& name : dir.entryList(QDir::Files)) {
            const QByteArray content = file_bytes(dir.filePath(name));
            for (const PlistReadResult& result :
                 {read_plist(content), read_plist(content, PlistForm::binary), read_plist_xml(content)}) {
                QVERIFY2(result.ok() == result.value.has_value(), qPrintable(dir.filePath(name)));
                QVERIFY2(result.ok() || !result.reason.isEmpty(), qPrintable(dir.filePath(name)));
            }
            ++count;
        }
    }
    if (count == 0)
        QSKIP("No kept fuzz inputs in tests/fuzz/regressions/plist_xml or plist_binary");
}

// Supplies main without a GUI application; the moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPlistCrossCheck)
#include "test_plist_cross_check.moc"
