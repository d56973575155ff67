// The articulation set document and the table's row values: checking a loaded document, the text forms
// the loader shows, and building the document that a save writes.
#ifndef VELMORA_FILES_ARTICULATION_DOCUMENT_H
#define VELMORA_FILES_ARTICULATION_DOCUMENT_H

#include "plist/plist_value.h"
#include "table/columns.h"

#include <QHash>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace velmora {

// The text a cell receives from a file value: a text unchanged, an integer in decimal, a boolean as
// "True"/"False", a real as its shortest round-trip form ("1.0", "1e+16"), arrays and dictionaries as
// record_text gives them.
QString cell_text(const PlistValue& value);

// A readable key and value form of a value for the console: {'Name': 'Legato', 'ID': 1001}.
QString record_text(const PlistValue& value);

// The shown channel text of a stored "MidiChannel" (the value plus 1), or nullopt when the value is not a
// number (integer, real or boolean).
std::optional<QString> channel_text(const PlistValue& stored);

// The text a load gives the cell of `column` from the column's dictionary of a set: the value's cell_text, a
// channel shown 1-16, the empty text for a missing key (and for a channel that is no number). Not for the
// selector columns, whose text depends on their row's type.
QString loaded_cell_text(int column, const PlistValue& dict);

// The output of an articulation as a load takes it: the first element of an "Output" array, or the "Output"
// value itself when it is no array; nullptr when "Output" is missing or an empty array.
const PlistValue* output_of(const PlistValue& articulation);

// Looks for every fault that filling the table from `root` would meet, before the table is touched:
// a root that is not a dictionary, "Articulations" or "Switches" that is neither an array nor missing, an
// articulation that is not a dictionary, a "MidiChannel" that is not a number, and a switch that is not a
// dictionary met by the pairing search before its match. Gives the short reason, or nullopt.
std::optional<QString> check_document(const PlistValue& root);

// The value an "ID" pairs by: a boolean as the integer 0 or 1, a real without a fraction as that integer
// (-0.0 as 0), any other value as it is; nullopt for a NaN, which pairs with nothing, not even another NaN.
std::optional<PlistValue> id_value(const PlistValue& id);

// Pairs articulations with switches by "ID": for every articulation, the position in `switches` of the
// first switch whose "ID" equals its own, or -1. A missing "ID" equals only a missing "ID"; numbers equal by
// their value as id_value gives it (1002.0, 1002 and "ID" true and 1 pair), texts only the same text, other
// kinds only their equal. Runs in time linear in both arrays.
class SwitchIndex {
public:
    explicit SwitchIndex(const PlistValue& switches);
    int find(const PlistValue& articulation) const;

private:
    // the first switch of each "ID", by kind: texts by their text, integers by sign and magnitude, other
    // kinds by a key of their kind and record; looking an articulation up builds no text for most of them
    int first_without_id = -1;
    QHash<QString, int> first_by_text;
    QHash<quint64, int> first_by_positive;
    QHash<quint64, int> first_by_negative;
    QHash<QString, int> first_by_other;
};

// The texts of one table row as the save reads them: nullopt for a cell without an item.
using RowTexts = std::array<std::optional<QString>, COLUMN_COUNT>;

// The text of a cell, or nullopt when there is no cell or its text is empty.
std::optional<PlistValue> safe_str(const std::optional<QString>& cell);

// A cell read as a whole number (any width; `reason` set when it lies outside -2^63..2^64-1), or, with
// `names`, as the position of the first name equal to the whole text; nullopt when it does not read.
std::optional<PlistValue> safe_int(const std::optional<QString>& cell, QString* reason,
                                   const QStringList* names = nullptr);

// Builds the document a save writes from the rows: "SwitchingEnabled" 1 and the two arrays (the caller
// adds "Name"). Gives nullopt and a reason when an integer does not fit the file.
std::optional<PlistValue> document_from_rows(const std::vector<RowTexts>& rows, QString* reason);

} // namespace velmora

#endif
