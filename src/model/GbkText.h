#pragma once
// Text in the Chinese Windows code page (GBK, code page 936), which the
// project text file keeps for compatibility.
#include <QByteArray>
#include <QString>

namespace gbk {

// GBK bytes of the text; false (and out untouched) when a character has no
// GBK form.
bool encode(const QString& text, QByteArray* out);
// Decodes GBK; invalid sequences become U+FFFD.
QString decode(const QByteArray& bytes);

// The bytes as UTF-8 when they are valid UTF-8, else as GBK. A leading
// UTF-8 byte-order mark is dropped.
QString decodeUtf8OrGbk(const QByteArray& bytes);

}  // namespace gbk
