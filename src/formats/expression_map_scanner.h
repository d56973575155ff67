// A quick first reading of expression maps: a byte scanner for the plain XML the hosts and our writer produce.
#ifndef VELMORA_FORMATS_EXPRESSION_MAP_SCANNER_H
#define VELMORA_FORMATS_EXPRESSION_MAP_SCANNER_H

#include <QByteArray>
#include <QString>

#include <string_view>

namespace velmora::formats {

// One start tag as it stands in the file: the tag and the three attributes the format addresses by, as UTF-8
// bytes of the content. The value still holds its references (&amp;, &#10;); scanned_text gives its text.
struct ScannedElement {
    std::string_view tag;
    std::string_view name;
    std::string_view cls;
    std::string_view value;
};

// Receives the elements in document order; returning false stops the scan, which then declines.
class ScannedElementSink {
public:
    virtual ~ScannedElementSink() = default;
    virtual bool start(const ScannedElement& element) = 0;
    virtual bool end() = 0;
};

// Scans `content` when it is UTF-8 XML in the plain shape: an optional byte-order mark and the usual
// declaration, ASCII tag and attribute names without prefixes, attribute values in quotes with the five
// predefined entities and character references only, white space between tags, nesting below 64. Returns false
// ("not handled") on anything else, well-formed or not, and whenever the sink stops: the caller then reads the
// content with the full XML reader, which alone reports faults. When it returns true, the sink has seen exactly
// the elements and attribute values the full reader gives.
bool scan_expression_map(const QByteArray& content, ScannedElementSink* sink);

// The text of a value the scanner passed on, its references replaced.
QString scanned_text(std::string_view raw);

} // namespace velmora::formats

#endif
