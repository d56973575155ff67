// Reading a property list from bytes: detects the form from the first bytes, then reads XML or binary.
#ifndef VELMORA_PLIST_PLIST_READER_H
#define VELMORA_PLIST_PLIST_READER_H

#include "plist/plist_value.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

namespace velmora {

enum class PlistForm { detect, binary };

struct PlistReadResult {
    enum class Fault {
        none,
        invalid,         // neither form, or damaged binary content: reason "Invalid file"
        not_well_formed, // content taken for XML is not well-formed XML
        structure,       // well-formed XML that breaks the property-list structure or holds an unreadable value
        entities,        // the XML document declares entities
    };
    std::optional<PlistValue> value;
    Fault fault = Fault::none;
    QString reason;

    bool ok() const { return fault == Fault::none; }

    static PlistReadResult success(PlistValue root)
    {
        PlistReadResult result;
        result.value = std::move(root);
        return result;
    }
    static PlistReadResult failure(Fault kind, const QString& why)
    {
        PlistReadResult result;
        result.fault = kind;
        result.reason = why;
        return result;
    }
};

// Dictionaries and arrays nested deeper than this are refused by both readers.
inline constexpr int PLIST_MAX_DEPTH = 512;

// Reads a whole property list. With PlistForm::detect: "bplist00" means binary; "<?xml" or "<plist"
// (also after a UTF-8 or UTF-16 byte-order mark, the prefix then in that encoding, no white space skipped)
// means XML; anything else fails with Fault::invalid and the reason "Invalid file". With PlistForm::binary
// the content is read as binary whatever it starts with.
PlistReadResult read_plist(const QByteArray& content, PlistForm form = PlistForm::detect);

} // namespace velmora

#endif
