// Fuzz target: the artmap reader on any bytes gives maps or a refusal with a reason, never a crash.
#include "formats/artmap_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const velmora::formats::ReadOutcome read = velmora::formats::read_artmap(content);
    if (!read.ok() && !read.maps.empty())
        std::abort();
    return 0;
}
