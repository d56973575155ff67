// What a run of velmora-cli check found, as one list the report formats are written from: each file with
// its problems (and their places in the file) or the reason it could not be opened.
#ifndef VELMORA_CLI_CHECK_REPORT_H
#define VELMORA_CLI_CHECK_REPORT_H

#include "cli_io.h"

#include "files/set_check.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <vector>

namespace velmora::cli {

struct Finding {
    QString rule;
    Severity severity = Severity::warning;
    int articulation = -1; // from 0; -1 for none
    int switch_index = -1; // from 0; -1 for none
    QString row_name;      // the articulation's shown name, when `articulation` is set
    QString message;
    int line = 0; // from 1 in an XML file; 0 where unknown (binary sets)
    int column = 0;
    int map = -1;      // in a file of several maps, the map's position from 0; `articulation` and
                       // `switch_index` count within it
    QString map_label; // "map 2 \"Strings\"" where `map` is set
};

struct CheckedFile {
    QString path; // as shown: bytes that are not UTF-8 written \xNN
    bool opened = true;
    QString reason; // why the file could not be opened
    bool strict = false;
    int articulations = 0;
    int switches = 0;
    std::vector<Finding> findings;
};

struct CheckReport {
    std::vector<CheckedFile> files;
};

struct ReportCounts {
    int files = 0;    // files checked
    int unopened = 0; // paths that could not be opened
    int errors = 0;
    int warnings = 0;
    QMap<QString, int> per_rule;
};
ReportCounts count_report(const CheckReport& report);

// Whether a finding fails the run: every error, and a warning of a file checked strictly.
bool fails(const CheckedFile& file, const Finding& finding);

struct ReportOptions {
    bool quiet = false;      // text: nothing on success, only errors otherwise
    bool statistics = false; // text and JSON: the count of problems per rule
};

QByteArray text_report(const CheckReport& report, const ReportOptions& options);
QByteArray json_report(const CheckReport& report, const ReportOptions& options);
QByteArray github_report(const CheckReport& report, const ReportOptions& options);
QByteArray sarif_report(const CheckReport& report, const ReportOptions& options);
QByteArray junit_report(const CheckReport& report, const ReportOptions& options);

// "1 file", "2 files": the count and the noun, singular or plural.
QString counted(int count, const char* singular, const char* plural);

// "2 files, 1 error, 0 warnings" (and ", 1 path not opened") and a line break.
QString summary_line(const ReportCounts& counts);

// A finding as "row 3 \"Name\": " or "switch 2: " (counted from 1), or "" for the file's own problems; in a
// file of several maps, after its map: "map 2 \"Strings\": switch 3: ".
QString place_prefix(const Finding& finding);

} // namespace velmora::cli

#endif
