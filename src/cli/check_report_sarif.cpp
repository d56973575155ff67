// The SARIF 2.1.0 report: one run of the tool with its rules, a result per problem with its file and,
// in an XML set, its line and column, and the paths that could not be opened as notifications.
#include "check_report.h"

#include "check_rules.h"
#include "plist/json_text.h"

#include <QUrl>

namespace velmora::cli {

namespace {

QByteArray level(Severity severity)
{
    // Returns the level already quoted as a JSON string, so callers splice it into the text as it
    // is.
    return severity == Severity::error ? QByteArrayLiteral("\"error\"") : QByteArrayLiteral("\"warning\"");
}

// A path as a URI reference: relative paths stay relative to the folder the run started in.
QByteArray uri_of(const QString& path)
{
    const QByteArray encoded = QUrl::toPercentEncoding(path, "/");
    return json_quote(QString::fromLatin1(path.startsWith(QLatin1Char('/')) ? "file://" + encoded : encoded));
}

// Lists the driver's rules in check_rules() order, the same order rule_index counts in. Each rule
// carries its own severity as its default level.
QByteArray rules_json()
{
    QByteArray out;
    for (const CheckRule& rule : check_rules()) {
        out += out.isEmpty() ? "\n" : ",\n";
        out += "            {\"id\": " + json_quote(rule.name) +
               ", \"shortDescription\": {\"text\": " + json_quote(rule.summary) +
               "}, \"fullDescription\": {\"text\": " + json_quote(rule.explanation) +
               "}, \"defaultConfiguration\": {\"level\": " + level(rule.severity) + "}}";
    }
    return out;
}

// Finds the rule by exact name with a linear search. The position returned matches the rule's
// place in the array rules_json writes, and a name not in the table gives -1.
int rule_index(const QString& name)
{
    const std::vector<CheckRule>& rules = check_rules();
    for (size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].name == name)
            return static_cast<int>(i);
    }
    return -1;
}

QByteArray location(const QString& path, const Finding* f)
{
    // A null f is passed for an unopened path, and then only the file's URI is written.
    QByteArray out = "{\"physicalLocation\": {\"artifactLocation\": {\"uri\": " + uri_of(path) + "}";
    // A region is written only when the line is known. The column is raised to at least 1, so a
    // stored column of 0 is written as 1.
    if (f && f->line > 0)
        out += ", \"region\": {\"startLine\": " + QByteArray::number(f->line) +
               ", \"startColumn\": " + QByteArray::number(std::max(1, f->column)) + "}";
    out += "}";
    // Names the row or switch counted from 1, prefixed with the map's label when it has one; the
    // articulation wins when both indexes are set. For example, articulation 4 in a map labelled
    // "Strings" gives "Strings: row 5".
    if (f && (f->articulation >= 0 || f->switch_index >= 0)) {
        const QString name = (f->map_label.isEmpty() ? QString() : f->map_label + QStringLiteral(": ")) +
                             (f->articulation >= 0 ? QStringLiteral("row %1").arg(f->articulation + 1)
                                                   : QStringLiteral("switch %1").arg(f->switch_index + 1));
        out += ", \"logicalLocations\": [{\"name\": " + json_quote(name) + "}]";
    }
    return out + "}";
}

QByteArray result(const CheckedFile& file, const Finding& f)
{
    return "        {\"ruleId\": " + json_quote(f.rule) + ", \"ruleIndex\": " + QByteArray::number(rule_index(f.rule)) +
           ", \"level\": " + level(f.severity) +
           ", \"message\": {\"text\": " + json_quote(place_prefix(f) + f.message) + "}, \"locations\": [" +
           location(file.path, &f) + "]}";
}

} // namespace

QByteArray sarif_report(const CheckReport& report, const ReportOptions& options)
{
    QByteArray results;
    QByteArray notifications;
    for (const CheckedFile& file : report.files) {
        // An unopened path becomes a tool execution notification rather than a result. It carries
        // no region, since it has no finding.
        if (!file.opened) {
            notifications += notifications.isEmpty() ? "\n" : ",\n";
            notifications += "            {\"level\": \"error\", \"message\": {\"text\": " +
                             json_quote(QStringLiteral("cannot open: ") + file.reason) + "}, \"locations\": [" +
                             location(file.path, nullptr) + "]}";
            continue;
        }
        for (const Finding& f : file.findings) {
            // Quiet mode keeps only the findings that fail the run, as the other reports do.
            if (options.quiet && !fails(file, f))
                continue;
            results += results.isEmpty() ? "\n" : ",\n";
            results += result(file, f);
        }
    }
    // The invocation counts as unsuccessful exactly when some path could not be opened. Problems
    // found in opened files leave it true.
    const bool successful = notifications.isEmpty();
    // The version macro is pasted between adjacent string literals, so it must expand to a string
    // literal. The rules array is always written, whether or not there are results.
    return "{\n  \"$schema\": \"https://json.schemastore.org/sarif-2.1.0.json\",\n  \"version\": \"2.1.0\",\n"
           "  \"runs\": [\n    {\n      \"tool\": {\"driver\": {\"name\": \"velmora-cli\", \"version\": "
           "\"" VELMORA_VERSION "\", \"rules\": [" +
           rules_json() +
           "\n      ]}},\n      \"invocations\": [{\"executionSuccessful\": " + (successful ? "true" : "false") +
           ", \"toolExecutionNotifications\": [" + notifications +
           (notifications.isEmpty() ? "]}],\n" : "\n      ]}],\n") + "      \"results\": [" + results +
           (results.isEmpty() ? "]\n" : "\n      ]\n") + "    }\n  ]\n}\n";
}

} // namespace velmora::cli
