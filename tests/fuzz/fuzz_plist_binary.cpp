// Fuzz target: the binary property-list reader on any bytes gives a value or "Invalid file", never a crash.
#include "plist/plist_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const velmora::PlistReadResult result = velmora::read_plist(content, velmora::PlistForm::binary);
    if (result.ok() != result.value.has_value() || (!result.ok() && result.reason != QLatin1String("Invalid file")))
        std::abort();
    return 0;
}
