// The files the build writes for macOS and Windows, read back on any system: the two icon files (every size
// present, every entry a decodable image of its size), the bundle's Info.plist through our own reader, and the
// program finding its support image in a laid-out bundle.
#include "base/program_files.h"
#include "plist/plist_reader.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <map>

using namespace velmora;

// QTest runs each private slot as a test; a slot named with _data runs first and fills a table,
// and the same-named test then runs once per row, reading that row's columns with QFETCH.
class TestPlatformPackaging : public QObject {
    Q_OBJECT
private slots:
    void icns_holds_every_size();
    void ico_holds_every_size();
    void info_plist_keys_data();
    void info_plist_keys();
    void program_files_found_data();
    void program_files_found();
};

namespace {

// Reads a file from the packaging folder fixed at compile time; an unopenable file yields an empty
// array, so the size checks in the callers report it as not written.
QByteArray built_file(const char* name)
{
    QFile file(QStringLiteral(VELMORA_PACKAGING_DIR "/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Reads four bytes at the given offset as a big-endian number; nothing checks the bounds here, so
// callers must first make sure at + 4 does not pass the end.
quint32 be32(const QByteArray& bytes, int at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// The little-endian counterpart of be32, with the same need for the caller to keep at + 4 inside
// the data.
quint32 le32(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

// Two-byte little-endian read; the caller keeps at + 2 inside the data.
quint16 le16(const QByteArray& bytes, int at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

// An entry's bytes must be a PNG image, square, of the side its container names.
void check_png_entry(const QByteArray& data, int side, const QString& what)
{
    // The eight-byte PNG signature is tested before decoding, so an entry in another format that
    // QImage could still decode fails here rather than passing.
    QVERIFY2(data.startsWith("\x89PNG\r\n\x1a\n"), qPrintable(what + QStringLiteral(" is not a PNG")));
    QImage image;
    QVERIFY2(image.loadFromData(data, "PNG"), qPrintable(what + QStringLiteral(" does not decode")));
    QCOMPARE(image.width(), side);
    QCOMPARE(image.height(), side);
    // Every icon image must carry transparency; an opaque image of the right size still fails.
    QVERIFY(image.hasAlphaChannel());
}

} // namespace

void TestPlatformPackaging::icns_holds_every_size()
{
    const QByteArray icns = built_file("velmora.icns");
    // An icns file opens with the four-letter magic and a big-endian total length that must equal
    // the file's size, so more than 8 bytes are needed before any entry.
    QVERIFY2(icns.size() > 8, "the build wrote no velmora.icns");
    QCOMPARE(icns.left(4), QByteArray("icns"));
    QCOMPARE(be32(icns, 4), quint32(icns.size()));
    // Maps each entry type the file may hold to the square side its PNG must have; an entry of any
    // other type fails the test.
    const std::map<QByteArray, int> expected = {{"icp4", 16},  {"icp5", 32},  {"icp6", 64},
                                                {"ic07", 128}, {"ic08", 256}, {"ic09", 512}};
    std::map<QByteArray, int> found;
    // Entries follow the 8-byte header, each a 4-byte type and a 4-byte big-endian length that
    // counts those 8 bytes too; an entry at 8 with length 1032 holds 1024 image bytes and the next
    // starts at 1040.
    int at = 8;
    while (at < icns.size()) {
        QVERIFY(at + 8 <= icns.size());
        const QByteArray type = icns.mid(at, 4);
        const quint32 length = be32(icns, at + 4);
        // A length under 8 would make the image size negative and could leave at unmoved, looping
        // forever, so it is refused along with any entry running past the end.
        QVERIFY2(length >= 8 && at + static_cast<int>(length) <= icns.size(), type.constData());
        const auto side = expected.find(type);
        QVERIFY2(side != expected.end(), type.constData());
        check_png_entry(icns.mid(at + 8, static_cast<int>(length) - 8), side->second, QString::fromLatin1(type));
        found[type] = side->second;
        at += static_cast<int>(length);
    }
    // Comparing with the whole expected map makes a missing size fail, not just an unknown one.
    QCOMPARE(found, expected);
}

void TestPlatformPackaging::ico_holds_every_size()
{
    const QByteArray ico = built_file("velmora.ico");
    QVERIFY2(ico.size() > 6, "the build wrote no velmora.ico");
    // An ICO header is a reserved zero, a type, and an entry count at offset 4; the 16-byte
    // directory entries start at offset 6.
    QCOMPARE(le16(ico, 0), quint16(0));
    QCOMPARE(le16(ico, 2), quint16(1)); // an icon, not a cursor
    const int count = le16(ico, 4);
    QList<int> sides;
    for (int i = 0; i < count; ++i) {
        const int entry = 6 + 16 * i;
        QVERIFY(entry + 16 <= ico.size());
        // Width and height are single bytes where 0 stands for 256, so a 256-pixel entry stores 0
        // and is read back as 256.
        const int side = static_cast<uchar>(ico.at(entry)) == 0 ? 256 : static_cast<uchar>(ico.at(entry));
        QCOMPARE(static_cast<uchar>(ico.at(entry + 1)) == 0 ? 256 : static_cast<uchar>(ico.at(entry + 1)), side);
        // The bit count at entry + 6 must be 32, matching the alpha that check_png_entry requires.
        QCOMPARE(le16(ico, entry + 6), quint16(32));
        const quint32 size = le32(ico, entry + 8);
        const quint32 offset = le32(ico, entry + 12);
        // Image data must start after the whole directory and end inside the file; with 7 entries
        // the directory ends at 6 + 16 * 7 = 118.
        QVERIFY(offset >= quint32(6 + 16 * count) && offset + size <= quint32(ico.size()));
        check_png_entry(ico.mid(static_cast<int>(offset), static_cast<int>(size)), side,
                        QStringLiteral("entry %1").arg(side));
        sides.append(side);
    }
    // A list comparison, so the entries must also appear in this ascending order, not just all be
    // present.
    QCOMPARE(sides, (QList<int>{16, 24, 32, 48, 64, 128, 256}));
}

void TestPlatformPackaging::info_plist_keys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // the text, or "true" for a boolean true
    QTest::newRow("display name") << QStringLiteral("CFBundleDisplayName") << QStringLiteral("Velmora");
    QTest::newRow("name") << QStringLiteral("CFBundleName") << QStringLiteral("Velmora");
    QTest::newRow("identifier") << QStringLiteral("CFBundleIdentifier") << QStringLiteral("org.example.Velmora");
    QTest::newRow("executable") << QStringLiteral("CFBundleExecutable") << QStringLiteral("velmora");
    QTest::newRow("icon") << QStringLiteral("CFBundleIconFile") << QStringLiteral("velmora.icns");
    // The version comes from the build's VELMORA_VERSION, so both version keys must match what the
    // build was given.
    QTest::newRow("version") << QStringLiteral("CFBundleShortVersionString") << QStringLiteral(VELMORA_VERSION);
    QTest::newRow("build") << QStringLiteral("CFBundleVersion") << QStringLiteral(VELMORA_VERSION);
    QTest::newRow("package type") << QStringLiteral("CFBundlePackageType") << QStringLiteral("APPL");
    QTest::newRow("minimum system") << QStringLiteral("LSMinimumSystemVersion") << QStringLiteral("11.0");
    QTest::newRow("high resolution") << QStringLiteral("NSHighResolutionCapable") << QStringLiteral("true");
}

void TestPlatformPackaging::info_plist_keys()
{
    QFETCH(QString, key);
    QFETCH(QString, expected);
    const QByteArray content = built_file("Info.plist");
    QVERIFY2(!content.isEmpty(), "the build wrote no Info.plist");
    const PlistReadResult read = read_plist(content);
    // read.value is only dereferenced after ok(), and a failed read prints the reader's own
    // reason.
    QVERIFY2(read.ok(), qPrintable(read.reason));
    QVERIFY(read.value->is_dict());
    const PlistValue* value = read.value->find(key);
    QVERIFY2(value, qPrintable(key));
    // The literal "true" selects the boolean check, so a key stored as the string "true" fails
    // instead of passing.
    if (expected == QLatin1String("true")) {
        QCOMPARE(value->kind(), PlistValue::Kind::boolean);
        QVERIFY(value->boolean());
    } else {
        QVERIFY(value->is_string());
        QCOMPARE(value->text(), expected);
    }
}

void TestPlatformPackaging::program_files_found_data()
{
    QTest::addColumn<QString>("image_dir"); // where resources/Tivorn.png is laid out
    QTest::addColumn<QString>("app_dir");   // where the executable sits
    QTest::addColumn<QString>("files_dir"); // what program_files_dir gives
    QTest::newRow("macOS bundle") << QStringLiteral("Velmora.app/Contents/Resources")
                                  << QStringLiteral("Velmora.app/Contents/MacOS")
                                  << QStringLiteral("Velmora.app/Contents/Resources");
    QTest::newRow("build tree") << QStringLiteral("build") << QStringLiteral("build") << QStringLiteral("build");
    QTest::newRow("installed") << QStringLiteral("usr/share/velmora") << QStringLiteral("usr/bin")
                               << QStringLiteral("usr/share/velmora");
    // An empty image_dir lays out no image, and the expected answer is then the executable's own
    // folder.
    QTest::newRow("bundle without its files")
        << QString() << QStringLiteral("Velmora.app/Contents/MacOS") << QStringLiteral("Velmora.app/Contents/MacOS");
}

void TestPlatformPackaging::program_files_found()
{
    QFETCH(QString, image_dir);
    QFETCH(QString, app_dir);
    QFETCH(QString, files_dir);
    // QTemporaryDir deletes the whole tree when it goes out of scope, so each row starts from an
    // empty root.
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir base(root.path());
    QVERIFY(base.mkpath(app_dir));
    if (!image_dir.isEmpty()) {
        // The support image is copied from the source tree into resources under image_dir, since
        // program_files_dir_of is expected to find that folder by the file inside it.
        QVERIFY(base.mkpath(image_dir + QStringLiteral("/resources")));
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_SOURCE_DIR "/resources/Tivorn.png"),
                            base.filePath(image_dir + QStringLiteral("/resources/Tivorn.png"))));
    }
    const QString found = program_files_dir_of(base.filePath(app_dir));
    // Both sides pass through cleanPath so a trailing slash or a ".." segment in the returned path
    // does not make equal places compare unequal.
    QCOMPARE(QDir::cleanPath(found), QDir::cleanPath(base.filePath(files_dir)));
    if (!image_dir.isEmpty())
        QVERIFY(QFileInfo::exists(found + QStringLiteral("/resources/Tivorn.png")));
}

// Supplies main, running every slot without a GUI application; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestPlatformPackaging)
#include "test_platform_packaging.moc"
