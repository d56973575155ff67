// Reading a property list: the first bytes of the content choose the XML or the binary reader.
#include "plist_reader.h"

#include "plist/plist_binary_reader.h"
#include "plist/plist_xml_reader.h"

#include <initializer_list>

namespace velmora {

namespace {

const QByteArray UTF8_BOM("\xEF\xBB\xBF");
const QByteArray UTF16_LE_BOM("\xFF\xFE");
const QByteArray UTF16_BE_BOM("\xFE\xFF");

// An ASCII prefix in UTF-16 of the given byte order.
QByteArray utf16_prefix(const char* ascii, bool little_endian)
{
    QByteArray bytes;
    for (const char* c = ascii; *c != '\0'; ++c) {
        if (little_endian)
            bytes.append(*c).append('\0');
        else
            bytes.append('\0').append(*c);
    }
    return bytes;
}

// XML starts with its declaration or the plist element; white space before them is not skipped.
bool starts_like_xml(const QByteArray& content)
{
    for (const char* prefix : {"<?xml", "<plist"}) {
        if (content.startsWith(prefix) || content.startsWith(UTF8_BOM + prefix))
            return true;
        if (content.startsWith(UTF16_LE_BOM + utf16_prefix(prefix, true)))
            return true;
        if (content.startsWith(UTF16_BE_BOM + utf16_prefix(prefix, false)))
            return true;
    }
    return false;
}

} // namespace

PlistReadResult read_plist(const QByteArray& content, PlistForm form)
{
    if (form == PlistForm::binary || content.startsWith("bplist00"))
        return read_plist_binary(content);
    if (starts_like_xml(content))
        return read_plist_xml(content);
    return PlistReadResult::failure(PlistReadResult::Fault::invalid, QStringLiteral("Invalid file"));
}

} // namespace velmora
