// The places where Qt 5 and Qt 6 differ in what this program uses, held here so that no other file tests the
// version. Every folder may include it (plist is the bottom layer); it needs Qt Core only.
#ifndef VELMORA_PLIST_QT_COMPAT_H
#define VELMORA_PLIST_QT_COMPAT_H

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QStringView>
#else
#include <QStringRef>
#endif

namespace velmora {

// The text an XML stream reader hands out for a name or an attribute (valid until its next token).
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
using XmlReaderText = QStringView;
#else
using XmlReaderText = QStringRef;
#endif

// Device-independent pixels and pictures at the screen's pixel ratio: always on in Qt 6, asked for in Qt 5 before
// the application object exists (base/screen_scaling.h calls it).
inline void enable_high_dpi_scaling()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 0, 0)
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
#endif
}

} // namespace velmora

#endif
