#pragma once
// Text of the project file: GB18030, the superset of the Chinese Windows code
// page (GBK, 936). Characters GBK has keep their GBK bytes, so files stay
// readable by older tools; every other character still has a lossless form.
// The bytes are never guessed to be UTF-8: common GBK words ("一楼", "什么")
// are valid UTF-8 too and would be misread.
#include <QByteArray>
#include <QString>

namespace gbk {

// GB18030 bytes of the text, GBK's bytes wherever GBK has the character.
QByteArray encode(const QString& text);
// Decodes GB18030 (and so GBK); invalid sequences become U+FFFD.
QString decode(const QByteArray& bytes);

// Text from drawings, whose code page depends on the program that wrote
// them (recent CAD programs write UTF-8, older ones the system code page):
// UTF-8 when the bytes are valid UTF-8, else GB18030. Never for the project
// file, whose encoding is fixed.
QString decodeUtf8OrGb18030(const QByteArray& bytes);

}  // namespace gbk
