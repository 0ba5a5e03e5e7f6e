#pragma once
// Writing a whole file so that it is either the old file or the new one:
// written beside its name, flushed, then renamed over it.
#include <QByteArray>
#include <QString>

// Throws TavrinoError naming the path and the system's reason ("No space
// left on device") when any step fails; the previous file stays then. A
// folder or anything but a regular file in the way is refused.
void write_whole_file(const QString& path, const QByteArray& bytes);
