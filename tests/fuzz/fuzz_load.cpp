// Fuzz target: a whole load, from any bytes to the trace and the rows the editor shows, under low memory
// limits (scripts/fuzz.sh): a set loads with one row per articulation or is refused with a reason, never a
// crash, and never more memory than its file unfolds to.
#include "whole_load.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const velmora::fuzz::WholeLoad load = velmora::fuzz::whole_load(content);
    if (load.message.isEmpty() && load.rows != load.articulations)
        std::abort();
    return 0;
}
