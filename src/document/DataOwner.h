#pragma once
// Which project owns the "dat" folder beside it. Two projects saved in one
// folder would share that folder and overwrite each other's points and
// frames; a small record inside it names the project file it belongs to.
#include "model/errors.h"
#include <QByteArray>
#include <QString>

namespace projectfile {

QString ownerFileName();  // "owner.txt"

// The record's bytes for a project file: its file name (UTF-8) and a line break.
QByteArray ownerRecord(const QString& projectPath);

// The project file (full path) whose data the "dat" folder beside
// `projectPath` holds, when that is another project file that still exists;
// empty when there is no record, the record is unreadable, it names this
// project, or the project it names is gone.
QString otherOwner(const QString& projectPath);

// Saving `project` would overwrite the data of `owner`; nothing was written.
class DataFolderTaken : public TavrinoError {
public:
    DataFolderTaken(const QString& project, const QString& owner);
    QString project, owner;
};

}  // namespace projectfile
