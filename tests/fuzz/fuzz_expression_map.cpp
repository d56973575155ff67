// Fuzz target: the expression map reader on any bytes gives maps or a refusal with a reason, never a crash;
// and whenever the quick scanner reads the bytes itself, it gives exactly what the full XML reader gives.
#include "formats/expression_map.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool same(const velmora::formats::ReadOutcome& a, const velmora::formats::ReadOutcome& b)
{
    if (a.refusal != b.refusal || a.warnings != b.warnings || a.maps.size() != b.maps.size())
        return false;
    for (size_t m = 0; m < a.maps.size(); ++m) {
        const velmora::formats::ArticulationMap& x = a.maps[m];
        const velmora::formats::ArticulationMap& y = b.maps[m];
        if (x.name != y.name || x.vocabulary != y.vocabulary || x.from_set != y.from_set || x.extras != y.extras ||
            x.articulations != y.articulations)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const velmora::formats::ReadOutcome read = velmora::formats::read_expression_map(content);
    if (!read.ok() && !read.maps.empty())
        std::abort();
    if (const std::optional<velmora::formats::ReadOutcome> scanned =
            velmora::formats::scan_expression_map_only(content)) {
        const velmora::formats::ReadOutcome full = velmora::formats::read_expression_map_fully(content);
        if (!full.ok() || !same(*scanned, full) || !same(read, full))
            std::abort();
    }
    return 0;
}
