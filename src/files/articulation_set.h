// An articulation set read from bytes the way the editor reads it, and its rows as the editor shows them
// after a load. Widget-free: the window's load, the command-line companion and the tests share these rules.
#ifndef VELMORA_FILES_ARTICULATION_SET_H
#define VELMORA_FILES_ARTICULATION_SET_H

#include "files/articulation_document.h"
#include "plist/plist_value.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace velmora {

// The outcome of reading a set. `document` is the root as read, kept also when a later rule refuses it
// (the load writes its trace between the reading and the checks); `message` is empty on success, otherwise
// the whole text of the box the editor shows ("Failed to load file: ...", "Unexpected error: ...").
struct ArticulationSetRead {
    std::optional<PlistValue> document;
    QString message;

    bool ok() const { return message.isEmpty(); }
};

// Rows after the first that take the same switch write its text again, in the load's trace and cells; the
// texts so repeated may add up to this many characters at most (a set of 100,000 rows that all take one
// ordinary switch repeats about 20 million).
inline constexpr quint64 SET_MAX_SHARED_SWITCH_TEXT = quint64(1) << 25;

// Reading only: blank content ("The file is empty"), the form detected from the first bytes, and content
// taken for XML that is not well-formed read once more as binary. A document whose rows repeat shared
// switches beyond SET_MAX_SHARED_SWITCH_TEXT is refused as "Invalid file", as the binary reader refuses one
// that unfolds too far.
ArticulationSetRead read_set_document(const QByteArray& content);

// Every rule the editor applies before it touches the table: read_set_document, then a value the console
// trace cannot write as JSON (a date, data or uid), then check_document. On success the document fills
// the table without a fault.
ArticulationSetRead read_articulation_set(const QByteArray& content);

// The table after a load of a checked document: one row per articulation, each cell's shown text, nullopt
// for a cell that gets no item (the output cells when "Output" is neither a dictionary nor an array of one).
// Note names stand in note selectors, channels are shown 1-16, a disabled selector is empty.
std::vector<RowTexts> shown_rows(const PlistValue& root);
// The same with the pairing of the root's "Switches" already built, for callers that need it themselves.
std::vector<RowTexts> shown_rows(const PlistValue& root, const SwitchIndex& index);

// The document the editor's Save writes for these rows under the file name `file_name` (the part of the path
// after its last "/"): document_from_rows with the set named after its file. Gives nullopt and the reason the
// save's box shows when an integer does not fit the file.
std::optional<PlistValue> saved_document(const std::vector<RowTexts>& rows, const QString& file_name, QString* reason);

// Whether a document read as a set holds an "Articulations" array. A property list without one (an
// application's Info.plist, say) is no articulation set, though the editor shows it as an empty one.
bool holds_articulations(const PlistValue& root);

// The part of a path after its last "/" (the whole path when it has none).
QString file_name_of(const QString& path);

} // namespace velmora

#endif
