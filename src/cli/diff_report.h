// The outputs of velmora-cli diff: the changes as text lines (coloured or not), as one JSON document, or as
// counts only.
#ifndef VELMORA_CLI_DIFF_REPORT_H
#define VELMORA_CLI_DIFF_REPORT_H

#include "formats/map_diff.h"

#include <QByteArray>

namespace velmora::cli {

struct DiffReport {
    QString old_path; // as messages show them
    QString new_path;
    int old_articulations = 0;
    int new_articulations = 0;
    std::vector<formats::MapChange> changes;
};

// The counts of a report: articulations added, removed, changed (paired with at least one change, a move
// included) and moved, and changes of every kind.
struct DiffCounts {
    int added = 0;
    int removed = 0;
    int changed = 0;
    int moved = 0;
    int changes = 0;
};
DiffCounts count_changes(const DiffReport& report);

// One line per change, each made safe for a terminal; with `colour`, ANSI colours: additions green, removals
// red, changes yellow.
QByteArray diff_text(const DiffReport& report, bool colour);

// One JSON document: "old", "new", "changes" (one object per change with the keys "change", "old_row",
// "new_row", "name", "what", "old", "new", "paired_by"; rows from 1, null where none) and "summary".
QByteArray diff_json(const DiffReport& report);

// The counts only: one line of text, or with `json` one document with "old", "new" and "summary".
QByteArray diff_stat(const DiffReport& report, bool json);

} // namespace velmora::cli

#endif
