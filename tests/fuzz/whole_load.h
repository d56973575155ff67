// A whole load without a window: the bytes of a file to the trace and the rows the editor shows, through the
// widget-free library, as the window's load does it. Shared by the whole-load fuzz target and the suite that
// replays its kept inputs.
#ifndef VELMORA_TESTS_FUZZ_WHOLE_LOAD_H
#define VELMORA_TESTS_FUZZ_WHOLE_LOAD_H

#include "files/articulation_document.h"
#include "files/articulation_set.h"
#include "files/set_check.h"
#include "plist/json_text.h"

#include <QByteArray>
#include <QString>

namespace velmora::fuzz {

struct WholeLoad {
    // empty when the set loads; otherwise the box's text
    QString message;
    int rows = 0;
    int articulations = 0;
    // the characters of the trace the load writes: the document's JSON and every row's records
    qint64 trace = 0;
};

inline WholeLoad whole_load(const QByteArray& content)
{
    WholeLoad load;
    ArticulationSetRead read = read_set_document(content);
    if (!read.ok()) {
        load.message = read.message;
        return load;
    }
    const PlistValue& root = *read.document;
    QByteArray json;
    QString reason;
    if (!trace_json(root, &json, &reason)) {
        load.message = reason.isEmpty() ? QStringLiteral("?") : reason;
        return load;
    }
    load.trace = json.size();
    json.clear();
    if (const std::optional<QString> fault = check_document(root)) {
        load.message = *fault;
        return load;
    }
    const PlistValue* articulations = root.find(QStringLiteral("Articulations"));
    const PlistValue* found_switches = root.find(QStringLiteral("Switches"));
    const PlistValue switches = found_switches ? *found_switches : PlistValue::make_array();
    const SwitchIndex index(switches);
    load.articulations = articulations ? articulations->size() : 0;
    // the records each row writes to the trace: its articulation, its output, its switch (twice)
    for (int row = 0; row < load.articulations; ++row) {
        const PlistValue& articulation = articulations->at(row);
        load.trace += record_text(articulation).size();
        if (const PlistValue* output = output_of(articulation))
            load.trace += record_text(*output).size();
        const int match = index.find(articulation);
        if (match >= 0)
            load.trace += 2 * record_text(switches.at(match)).size();
    }
    for (const RowTexts& row : shown_rows(root, index)) {
        for (const std::optional<QString>& cell : row)
            load.trace += cell ? cell->size() : 0;
        ++load.rows;
    }
    // what check finds, as the command-line companion runs it over the same document
    check_set(root);
    return load;
}

} // namespace velmora::fuzz

#endif
