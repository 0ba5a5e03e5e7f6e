/*
 * Keeps and checks the small record that ties a dat folder to one project file. ownerRecord makes
 * the bytes, otherOwner reads them back and compares the name with the asking project, and
 * DataFolderTaken turns a conflict into a message that carries both paths.
 */
#include "document/DataOwner.h"
#include "document/ProjectFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace projectfile {

QString ownerFileName()
{
    return QStringLiteral("owner.txt");
}

QByteArray ownerRecord(const QString& projectPath)
{
    return QFileInfo(projectPath).fileName().toUtf8() + '\n';
}

QString otherOwner(const QString& projectPath)
{
    QFile f(QDir(datFolder(projectPath)).filePath(ownerFileName()));
    // Anything over 4096 bytes counts as no record, which bounds what readAll below can load.
    if (!isRegularFile(f.fileName()) || f.size() > 4096 || !f.open(QIODevice::ReadOnly))
        return {};
    const QString name = QString::fromUtf8(f.readAll()).trimmed();
    // Only a plain file name of this folder counts as a record.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    const QFileInfo self(projectPath);
    if (name == self.fileName())
        return {};
    // The record holds a bare name, resolved beside the asking project, so it still holds after
    // the whole folder is moved.
    const QString owner = self.absoluteDir().filePath(name);
    return isRegularFile(owner) ? owner : QString();
}

DataFolderTaken::DataFolderTaken(const QString& projectPath, const QString& ownerPath)
    : TavrinoError(QStringLiteral("The folder \"%1\" already holds the data of the project \"%2\"; saving \"%3\" there "
                                  "would overwrite it, so nothing was written. Save it in another folder.")
                       .arg(datFolder(projectPath), QFileInfo(ownerPath).fileName(), QFileInfo(projectPath).fileName())),
      project(projectPath),
      owner(ownerPath)
{
}

}  // namespace projectfile
