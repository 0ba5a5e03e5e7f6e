#pragma once
// A count with its English word: "1 file", "2 files".
#include <QString>

inline QString countOf(qint64 n, const char* one, const char* many)
{
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}
