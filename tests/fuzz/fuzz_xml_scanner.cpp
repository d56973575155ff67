// Fuzz target: whenever the quick XML scanner reads a document, the full XML reader reads the same bytes to
// the same document; the scanner may only give up, never differ.
#include "plist/plist_xml_reader.h"
#include "plist/plist_xml_scanner.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const std::optional<velmora::PlistValue> scanned = velmora::scan_plist_xml(content);
    if (!scanned)
        return 0;
    const velmora::PlistReadResult full = velmora::read_plist_xml_stream(content);
    if (!full.ok() || !full.value || *full.value != *scanned)
        std::abort();
    return 0;
}
