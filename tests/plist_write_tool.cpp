// Test helper: reads documents described in tagged JSON (and, optionally, property-list files) and writes each
// as an XML property list and as the trace JSON, so a script can compare both texts with Python's plistlib
// and json.
#include "plist/json_text.h"
#include "plist/plist_reader.h"
#include "plist/plist_value.h"
#include "plist/plist_xml_writer.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTextStream>

#include <cstdlib>
#include <optional>

using velmora::PlistValue;

namespace {

// A value is a pair [tag, content]: ["dict", [[key, value], ...]], ["array", [...]], ["string", text],
// ["integer", decimal text], ["real", C hex-float text], ["boolean", flag], ["date", seconds since 2001 as
// hex-float text], ["data", base64], ["uid", number].
std::optional<PlistValue> decode(const QJsonValue& tagged)
{
    // A value that is not an array gives an empty pair, so its tag reads as empty, matches no
    // branch and ends in nullopt, which main reports as an unknown tag.
    const QJsonArray pair = tagged.toArray();
    const QString tag = pair.at(0).toString();
    const QJsonValue content = pair.at(1);
    if (tag == QLatin1String("dict")) {
        PlistValue dict = PlistValue::make_dict();
        for (const QJsonValue entry : content.toArray()) {
            // Entries keep their input order; one undecodable value anywhere below makes the whole
            // document fail.
            std::optional<PlistValue> value = decode(entry.toArray().at(1));
            if (!value)
                return std::nullopt;
            dict.append_entry(entry.toArray().at(0).toString(), std::move(*value));
        }
        return dict;
    }
    if (tag == QLatin1String("array")) {
        PlistValue array = PlistValue::make_array();
        for (const QJsonValue element : content.toArray()) {
            std::optional<PlistValue> value = decode(element);
            if (!value)
                return std::nullopt;
            array.append(std::move(*value));
        }
        return array;
    }
    if (tag == QLatin1String("string"))
        return PlistValue::make_string(content.toString());
    if (tag == QLatin1String("integer")) {
        const QString text = content.toString();
        // The sign is split off so the magnitude can use the full unsigned 64-bit range: "-5"
        // gives negative with 5, and "18446744073709551615" fits as a positive value.
        const bool negative = text.startsWith(QLatin1Char('-'));
        return PlistValue::make_integer(negative, text.mid(negative ? 1 : 0).toULongLong());
    }
    // Hex-float text names the exact double with no decimal rounding: "0x1.8p+1" reads as 3.0.
    if (tag == QLatin1String("real"))
        return PlistValue::make_real(std::strtod(content.toString().toLatin1().constData(), nullptr));
    if (tag == QLatin1String("boolean"))
        return PlistValue::make_boolean(content.toBool());
    if (tag == QLatin1String("date"))
        return PlistValue::make_date(std::strtod(content.toString().toLatin1().constData(), nullptr));
    if (tag == QLatin1String("data"))
        return PlistValue::make_data(QByteArray::fromBase64(content.toString().toLatin1()));
    // The uid arrives as a JSON number, so it passes through a double before the cast.
    if (tag == QLatin1String("uid"))
        return PlistValue::make_uid(static_cast<quint64>(content.toDouble()));
    return std::nullopt;
}

bool write_file(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Success needs both the open and a write of every byte; a short write counts as a failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Writes <n>.plist or <n>.plist.error, and <n>.json or <n>.json.error.
bool write_texts(const PlistValue& document, const QString& stem)
{
    // The XML is gathered in memory first, so only a finished text or an error text ever reaches
    // disk.
    QBuffer xml;
    xml.open(QIODevice::WriteOnly);
    QString reason;
    // Exactly one of the two XML files is written; a refusal by the writer still counts as success
    // here, and false means only that a file could not be written.
    const bool xml_ok = velmora::write_plist_xml(document, &xml, &reason);
    if (!(xml_ok ? write_file(stem + QLatin1String(".plist"), xml.data())
                 : write_file(stem + QLatin1String(".plist.error"), reason.toUtf8())))
        return false;
    QByteArray json;
    const bool json_ok = velmora::trace_json(document, &json, &reason);
    return json_ok ? write_file(stem + QLatin1String(".json"), json)
                   : write_file(stem + QLatin1String(".json.error"), reason.toUtf8());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    // Every failure, from usage to writing, exits with 2; 0 is returned only after all outputs are
    // written.
    if (argc < 3) {
        err << "usage: plist_write_tool DOCUMENTS.json OUTPUT_DIR [PLIST_FILE...]\n";
        return 2;
    }
    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly)) {
        err << "cannot read " << input.fileName() << "\n";
        return 2;
    }
    // Text that is not a JSON array yields an empty array, so no numbered documents are written
    // and the run can still succeed.
    const QJsonArray documents = QJsonDocument::fromJson(input.readAll()).array();
    const QString out_dir = QString::fromLocal8Bit(argv[2]);
    for (int i = 0; i < documents.size(); ++i) {
        const std::optional<PlistValue> document = decode(documents.at(i));
        if (!document) {
            err << "document " << i << " has an unknown tag\n";
            return 2;
        }
        // Document i lands as OUTPUT_DIR/i.plist and i.json, or their .error forms.
        if (!write_texts(*document, out_dir + QLatin1Char('/') + QString::number(i))) {
            err << "cannot write the texts of document " << i << "\n";
            return 2;
        }
    }
    // property-list files come out as file-<n>.plist and file-<n>.json, n counted from 0
    for (int i = 3; i < argc; ++i) {
        QFile file(QString::fromLocal8Bit(argv[i]));
        // A file that cannot be opened gives a default-built result instead of a read; the check
        // below stops on it unless that result holds a value.
        const velmora::PlistReadResult result =
            file.open(QIODevice::ReadOnly) ? velmora::read_plist(file.readAll()) : velmora::PlistReadResult();
        if (!result.ok() || !result.value) {
            err << "cannot read " << file.fileName() << ": " << result.reason << "\n";
            return 2;
        }
        if (!write_texts(*result.value, out_dir + QStringLiteral("/file-") + QString::number(i - 3))) {
            err << "cannot write the texts of " << file.fileName() << "\n";
            return 2;
        }
    }
    return 0;
}
