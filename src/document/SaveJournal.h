#pragma once
// The pieces of the all-or-nothing save that touch the disk: the project's
// lock, its folder handles, the journal that makes a set of staged files take
// their places, and the clean-up after a save that died.
//
// Every name is taken relative to an opened folder (the project's, or its
// "dat" opened without following a link), so a folder from someone else,
// holding links or a planted journal, cannot make us rename or remove a
// file anywhere else.
#include "model/errors.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace projectfile::journal {

// An open folder; closed with the object.
class Folder {
public:
    Folder() = default;
    explicit Folder(int fd) : m_fd(fd) {}
    Folder(Folder&& o) noexcept : m_fd(o.m_fd) { o.m_fd = -1; }
    Folder& operator=(Folder&& o) noexcept;
    ~Folder();
    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The project's folder and, when it is a real folder (no link), its "dat".
struct ProjectFolders {
    QString projectPath;  // absolute
    QString fileName;     // the project file's name in its folder
    Folder top;
    Folder dat;
};
// Opens the project's folder (throws TavrinoError naming it when it cannot).
// "dat" is opened when it exists; a "dat" that is a link or not a folder is
// an error when `needDat`, otherwise it is left closed.
ProjectFolders openFolders(const QString& absoluteProjectPath, bool needDat);

// The lock on a project, in ".NAME.lock" beside it. A save holds the save
// slot from its first check to its last rename, so two saves never mix and
// nobody removes what a live save is writing; while the staged files are
// renamed it also holds the commit slot, which a reader holds while it
// reads, so it reads the old files or the new ones, never some of each.
class ProjectLock {
public:
    ProjectLock() = default;
    ProjectLock(ProjectLock&& o) noexcept : m_fd(o.m_fd) { o.m_fd = -1; }
    ProjectLock& operator=(ProjectLock&&) = delete;
    ~ProjectLock();

    // Waits for any other save of the project. Throws TavrinoError naming
    // the lock file when it cannot be made.
    static ProjectLock forSave(const ProjectFolders& f);
    // For an open: true in `idle` when no save of the project is alive (its
    // leftovers may then be cleaned up). The lock file is made only when
    // `create` (there is something to clean up): a mere open writes nothing.
    // Without a lock file, or in a folder where none can be made (read-only),
    // the lock is empty.
    // With `wait`, it waits for a live save to end (and `idle` is true once
    // it has the save slot).
    static ProjectLock forRead(const ProjectFolders& f, bool create, bool wait, bool& idle);
    bool isEmpty() const { return m_fd < 0; }
    // Whether the project's lock file exists, so a save may have begun.
    static bool fileExists(const ProjectFolders& f);

    // The commit slot (blocking).
    void holdCommit();
    void releaseCommit();
    // For a reader once its clean-up is done: lets saves start, and waits
    // for a commit in progress to end.
    void readerDone();

private:
    explicit ProjectLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

QString lockFileName(const QString& projectFileName);

// One staged file and its target, by name in its folder.
struct Move {
    bool inDat = false;
    QByteArray staged, target;  // file names as the file system has them
};

// A fresh save id: 16 hex digits.
QByteArray newSaveId();
// The name a target is staged under in a save.
QByteArray stagedName(const QByteArray& target, const QByteArray& saveId);

// The journal's bytes for a save: its id and the targets, escaped so that
// any name round-trips.
QByteArray journalBytes(const QByteArray& saveId, const std::vector<Move>& moves);
QByteArray journalName(const QString& projectFileName);

// Replays the journal found beside the project, if any: renames its staged
// files over their targets and removes it. A journal that names anything
// but this project's own files, staged under the journal's save id, plain
// files reached without following a link, is left alone: the reason is
// returned (empty when there was nothing to do or it was finished).
// `afterEach` is told the index of each rename done.
QString replay(const ProjectFolders& f, const std::function<void(int)>& afterEach = {});

// Removes the staged files dead saves left (plain files named like ours).
void removeLeftovers(const ProjectFolders& f);

// fsync of a folder, so renames in it reach the disk.
void syncFolder(const Folder& f);

}  // namespace projectfile::journal
