// Fuzz target: the readers of the editor's table as text (CSV, TSV, JSON, Markdown) on any bytes give a map
// or a refusal with a reason, never a crash; the first byte picks the reader.
#include "formats/table_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray content =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    using Reader = velmora::formats::ReadOutcome (*)(const QByteArray&);
    static const Reader readers[] = {velmora::formats::read_csv_table, velmora::formats::read_tsv_table,
                                     velmora::formats::read_json_table, velmora::formats::read_markdown_table};
    const velmora::formats::ReadOutcome read = readers[data[0] % 4](content);
    if (!read.ok() && !read.maps.empty())
        std::abort();
    if (read.ok() && read.maps.size() != 1)
        std::abort();
    return 0;
}
