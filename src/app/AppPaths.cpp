#include "app/AppPaths.h"
#include "model/Settings.h"
#include <QDir>

AppPaths AppPaths::standard()
{
    return {settings::configPath(), settings::dataFile(QStringLiteral("lang.ini")), QDir::currentPath()};
}

AppPaths AppPaths::inFolder(const QString& dir)
{
    const QDir d(dir);
    return {d.filePath(QStringLiteral("config.ini")), d.filePath(QStringLiteral("lang.ini")), d.absolutePath()};
}

QString AppPaths::curFile(const QString& name) const
{
    return QDir(workDir).filePath(QStringLiteral("cur/") + name);
}
