// Fuzz target: the artmap reader on any bytes gives maps or a refusal with a reason, never a crash.
#include "formats/artmap_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Qt 5.15's JSON parser leaks a non-empty array or object that a later duplicate key replaces
// ({"a": [1], "a": 4}); that leak is Qt's, so it is suppressed here by the parser's entry point, as for the
// clipboard target.
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:QJsonDocument::fromJson\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const velmora::formats::ReadOutcome read = velmora::formats::read_artmap(content);
    if (!read.ok() && !read.maps.empty())
        std::abort();
    return 0;
}
