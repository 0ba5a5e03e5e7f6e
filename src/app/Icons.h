#pragma once
// Line-art pictures for the tool buttons, drawn at run time so the program
// ships no icon files. Unknown names give an empty icon.
#include <QIcon>
#include <QString>

namespace icons {
QIcon tool(const QString& objectName);
}
