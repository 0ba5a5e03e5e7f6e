/*
 * Builds the set of paths from the settings lookup or from one given folder, and resolves picture
 * names by checking the disk at each call.
 */
#include "app/AppPaths.h"
#include "model/Settings.h"
#include <QDir>
#include <QFileInfo>

AppPaths AppPaths::standard()
{
    // The working directory is read once here; changing it later does not move workDir.
    return {settings::configPath(), settings::dataFile(QStringLiteral("lang.ini")), QDir::currentPath()};
}

AppPaths AppPaths::inFolder(const QString& dir)
{
    const QDir d(dir);
    return {d.filePath(QStringLiteral("config.ini")), d.filePath(QStringLiteral("lang.ini")), d.absolutePath()};
}

QString AppPaths::curFile(const QString& name) const
{
    const QString inWorkDir = QDir(workDir).filePath(QStringLiteral("cur/") + name);
    // An installed program started from another folder uses its own copy.
    return QFileInfo::exists(inWorkDir) ? inWorkDir : settings::dataFile(QStringLiteral("cur/") + name);
}
