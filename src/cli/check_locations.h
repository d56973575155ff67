// Where each problem of an XML set stands in the file: the line and column of the articulation's, the
// switch's or the key's element, and for XML that is not well-formed, where the first fault is and why.
#ifndef VELMORA_CLI_CHECK_LOCATIONS_H
#define VELMORA_CLI_CHECK_LOCATIONS_H

#include "check_report.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace velmora::cli {

// The first fault of a text that looks like XML: its line (from 1), its column (from 0, as XML parsers
// count) and the reason, in the words Python's plistlib uses ("mismatched tag", "not well-formed (invalid
// token)", "no element found", ...). nullopt for binary content and well-formed XML.
struct XmlFault {
    int line = 0;
    int column = 0;
    QString reason;
};
std::optional<XmlFault> find_xml_fault(const QByteArray& content);

// Sets the line and column (from 1) of every finding of an XML set that names an articulation, a switch or
// a key found in `content`; leaves binary sets and places not found as they are.
void locate_findings(const QByteArray& content, std::vector<Finding>& findings);

} // namespace velmora::cli

#endif
