// Fuzz target: the clipboard reader on any bytes gives rows or "absent", never a crash, and what it reads
// writes back to a text that reads the same again.
#include "editing/clipboard_format.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray content = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const std::optional<velmora::ClipboardRows> rows = velmora::decode_clipboard(content);
    if (!rows)
        return 0;
    QList<QList<velmora::CopiedCell>> copied;
    for (const QList<velmora::ClipboardCell>& row : *rows) {
        QList<velmora::CopiedCell> cells;
        for (const velmora::ClipboardCell& cell : row)
            cells.append({cell.text, cell.column});
        copied.append(cells);
    }
    const std::optional<velmora::ClipboardRows> again = velmora::decode_clipboard(velmora::encode_clipboard(copied));
    if (!again || again->size() != rows->size())
        std::abort();
    for (int r = 0; r < rows->size(); ++r) {
        if (again->at(r).size() != rows->at(r).size())
            std::abort();
        for (int c = 0; c < rows->at(r).size(); ++c)
            if (again->at(r).at(c).text != rows->at(r).at(c).text ||
                again->at(r).at(c).column != rows->at(r).at(c).column)
                std::abort();
    }
    return 0;
}
