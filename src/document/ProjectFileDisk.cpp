// Saving and opening a project on disk: the staged all-or-nothing save, and
// swapping a loaded project into the open one.
#include "layout/LayoutEngine.h"
#include "document/DataOwner.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "document/ProjectFile.h"
#include "document/ProjectFileIo.h"
#include "document/SaveJournal.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace projectfile {

namespace {

constexpr qint64 kMaxTextBytes = qint64(256) << 20;

using journal::Folder;
using journal::ProjectFolders;
using journal::ProjectLock;

QString systemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

std::function<void(int)>& commitHook()
{
    static std::function<void(int)> hook;
    return hook;
}

void step(int n)
{
    if (commitHook())
        commitHook()(n);
}

// Files written beside their targets under one save id; commit() makes the
// whole set take its place as one step through the journal.
class StagedFiles : public DatSink {
public:
    StagedFiles(const ProjectFolders& folders, ProjectLock& lock)
        : m_folders(folders), m_lock(lock), m_id(journal::newSaveId())
    {
    }
    ~StagedFiles() override { discard(); }

    QIODevice* create(const QString& name) override { return stage(true, name); }
    QString pathOf(const QString& name) const override { return QDir(datFolder(m_folders.projectPath)).filePath(name); }
    QIODevice* stageText() { return stage(false, m_folders.fileName); }

    void commit()
    {
        std::vector<journal::Move> moves;
        for (Entry& e : m_entries) {
            if (!e.file->flush() || e.file->error() != QFileDevice::NoError)
                throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(e.shown, e.file->errorString()));
            if (::fdatasync(e.file->handle()) != 0)
                throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(e.shown, systemReason(errno)));
            e.file->close();
            if (e.file->error() != QFileDevice::NoError)
                throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(e.shown, e.file->errorString()));
            moves.push_back(e.move);
        }
        step(0);
        const int top = m_folders.top.fd();
        const QByteArray jname = journal::journalName(m_folders.fileName);
        const QByteArray jstaged = journal::stagedName(jname, m_id);
        {
            const QByteArray bytes = journal::journalBytes(m_id, moves);
            const int fd = ::openat(top, jstaged.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            bool ok = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fdatasync(fd) == 0;
            const int err = errno;
            if (fd >= 0)
                ok = ::close(fd) == 0 && ok;
            if (!ok) {
                ::unlinkat(top, jstaged.constData(), 0);
                throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(QFile::decodeName(jstaged), systemReason(err)));
            }
        }
        step(1);
        m_lock.holdCommit();
        if (::renameat(top, jstaged.constData(), top, jname.constData()) != 0) {
            const int err = errno;
            m_lock.releaseCommit();
            ::unlinkat(top, jstaged.constData(), 0);
            throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(QFile::decodeName(jname), systemReason(err)));
        }
        journal::syncFolder(m_folders.top);
        // From here the new project stands: the renames only finish it, and
        // every one must be done, or the save did not land.
        for (Entry& e : m_entries)
            e.done = true;
        step(2);
        int k = 0;
        for (const Entry& e : m_entries) {
            const int dir = e.move.inDat ? m_folders.dat.fd() : top;
            if (::renameat(dir, e.move.staged.constData(), dir, e.move.target.constData()) != 0) {
                const int err = errno;
                m_lock.releaseCommit();
                throw TavrinoError(QStringLiteral("Cannot replace \"%1\": %2").arg(e.shown, systemReason(err)));
            }
            step(3 + k++);
        }
        journal::syncFolder(m_folders.dat);
        const bool removed = ::unlinkat(top, jname.constData(), 0) == 0;
        const int err = errno;
        journal::syncFolder(m_folders.top);
        m_lock.releaseCommit();
        m_entries.clear();
        if (!removed)
            throw TavrinoError(QStringLiteral("Cannot remove \"%1\": %2").arg(QFile::decodeName(jname), systemReason(err)));
    }

    void discard()
    {
        for (Entry& e : m_entries)
            if (!e.done) {
                e.file->close();
                ::unlinkat(e.move.inDat ? m_folders.dat.fd() : m_folders.top.fd(), e.move.staged.constData(), 0);
            }
        m_entries.clear();
    }

private:
    struct Entry {
        journal::Move move;
        QString shown;  // the target's path, for messages
        std::unique_ptr<QFile> file;
        bool done = false;
    };

    QIODevice* stage(bool inDat, const QString& name)
    {
        Entry e;
        e.move.inDat = inDat;
        e.move.target = QFile::encodeName(name);
        e.move.staged = journal::stagedName(e.move.target, m_id);
        e.shown = inDat ? pathOf(name) : m_folders.projectPath;
        const int dir = inDat ? m_folders.dat.fd() : m_folders.top.fd();
        struct stat st;
        const bool exists = ::fstatat(dir, e.move.target.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (exists && S_ISDIR(st.st_mode))
            throw TavrinoError(QStringLiteral("Cannot write \"%1\": a folder of that name is in the way").arg(e.shown));
        // A link there is replaced by the file, never followed.
        if (exists && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            throw TavrinoError(QStringLiteral("Cannot write \"%1\": it is not a regular file").arg(e.shown));
        const int fd = ::openat(dir, e.move.staged.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            throw TavrinoError(QStringLiteral("Cannot write beside \"%1\": %2").arg(e.shown, systemReason(errno)));
        if (exists && S_ISREG(st.st_mode))
            (void)::fchmod(fd, st.st_mode & 07777);
        e.file = std::make_unique<QFile>();
        if (!e.file->open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            ::unlinkat(dir, e.move.staged.constData(), 0);
            throw TavrinoError(QStringLiteral("Cannot write beside \"%1\": %2").arg(e.shown, e.file->errorString()));
        }
        m_entries.push_back(std::move(e));
        return m_entries.back().file.get();
    }

    const ProjectFolders& m_folders;
    ProjectLock& m_lock;
    QByteArray m_id;
    std::vector<Entry> m_entries;
};

// Under the save slot: finishes the journal of a save that died (holding
// the commit slot, as a save's own renames do, so nobody reads meanwhile) and
// removes what dead saves left. The reason a journal was left alone, or empty.
QString cleanUp(const ProjectFolders& folders, ProjectLock& lock)
{
    lock.holdCommit();
    QString why;
    try {
        why = journal::replay(folders, [](int k) { step(3 + k); });
    } catch (...) {
        lock.releaseCommit();
        throw;
    }
    lock.releaseCommit();
    journal::removeLeftovers(folders);
    return why;
}

}  // namespace

bool isRegularFile(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

QString recoverInterruptedSave(const QString& projectPath)
{
    const ProjectFolders folders = journal::openFolders(resolvedProjectPath(projectPath), false);
    ProjectLock lock = ProjectLock::forSave(folders);
    return cleanUp(folders, lock);
}

QString resolvedProjectPath(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    const QString target = info.canonicalFilePath();
    if (target.isEmpty())
        throw TavrinoError(QStringLiteral("\"%1\" is a link to nothing").arg(path));
    return target;
}

namespace test_hooks {
void setCommitHook(std::function<void(int)> hook)
{
    commitHook() = std::move(hook);
}
}  // namespace test_hooks

void savePrj(const Project& p, const ProgressFn& progress)
{
    savePrj(p, p.filePath, progress);
}

void savePrj(const Project& p, const QString& requested, const ProgressFn& progress)
{
    if (requested.isEmpty())
        throw TavrinoError(QStringLiteral("The project has no file path"));
    const QString path = resolvedProjectPath(requested);
    if (QFileInfo::exists(path) && !isRegularFile(path))
        throw TavrinoError(QStringLiteral("Cannot save over \"%1\": it is not a regular file").arg(path));
    check_saveable(p, project_text(p), path);
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw TavrinoError(QStringLiteral("Cannot create the folder \"%1\"").arg(QFileInfo(path).absolutePath()));
    // Refused before anything is written, even the lock; checked again
    // under it, after the clean-up, which may finish another project's save.
    if (const QString owner = otherOwner(path); !owner.isEmpty())
        throw DataFolderTaken(path, owner);
    ProjectFolders folders = journal::openFolders(path, false);
    // Held to the last rename: another save of this project waits, and no
    // open removes what this one is writing.
    ProjectLock lock = ProjectLock::forSave(folders);
    if (const QString why = cleanUp(folders, lock); !why.isEmpty())
        throw TavrinoError(QStringLiteral("Cannot save \"%1\": %2").arg(path, why));
    if (const QString owner = otherOwner(path); !owner.isEmpty())
        throw DataFolderTaken(path, owner);
    if (::mkdirat(folders.top.fd(), "dat", 0777) != 0 && errno != EEXIST)
        throw TavrinoError(QStringLiteral("Cannot create the folder \"%1\": %2").arg(datFolder(path), systemReason(errno)));
    folders = journal::openFolders(path, true);
    StagedFiles files(folders, lock);
    QIODevice* text = files.stageText();
    save_project(p, *text, path, files, progress);
    // The record goes with the files it speaks for, in the same journal.
    const QByteArray owner = ownerRecord(path);
    detail::write_all(*files.create(ownerFileName()), owner.constData(), owner.size(), files.pathOf(ownerFileName()));
    files.commit();
}

namespace {

// Reads the project's files as they are.
LoadResult readProject(const QString& path, const CanvasGeometry& geometry, const ProgressFn& progress)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileFormatError(QStringLiteral("Cannot open the project file \"%1\": %2").arg(path, f.errorString()));
    if (f.size() > kMaxTextBytes)
        throw FileFormatError(QStringLiteral("The project file \"%1\" is %2 bytes long; a project file has at most %3")
                                  .arg(path)
                                  .arg(f.size())
                                  .arg(kMaxTextBytes));
    const QByteArray bytes = f.readAll();
    DatFolderSource dat(datFolder(path));
    return load_project(bytes, path, dat, geometry, progress);
}

}  // namespace

LoadResult open(const QString& requested, const CanvasGeometry& geometry, const ProgressFn& progress)
{
    const QString path = resolvedProjectPath(requested);
    if (QFileInfo::exists(path) && !isRegularFile(path))
        throw FileFormatError(QStringLiteral("Cannot open \"%1\": it is not a regular file").arg(path));
    const QString journalPath = path + QStringLiteral(".saving");
    if (!QFileInfo::exists(path) && !QFileInfo::exists(journalPath))
        return readProject(path, geometry, progress);
    // A save that died is finished (or its leftovers removed) first, so the
    // files read always belong together; while another process saves, its
    // files are left to it and the old or the new project is read whole.
    const ProjectFolders folders = journal::openFolders(path, false);
    bool waitForSave = false;
    for (int attempt = 0;; ++attempt) {
        bool idle = false;
        ProjectLock lock = ProjectLock::forRead(folders, QFileInfo::exists(journalPath), waitForSave, idle);
        QString leftAlone;
        if (idle)
            leftAlone = cleanUp(folders, lock);
        lock.readerDone();
        // Under the commit slot a journal stands only when the save that put
        // it there died amid its renames (while this open waited for them):
        // that one is finished first, once the dead save's lock is free.
        if (!idle && !lock.isEmpty() && attempt < 3 && QFileInfo::exists(journalPath)) {
            waitForSave = true;
            continue;
        }
        // Read without a lock file, a save that made one meanwhile may have
        // replaced some of the files read (so that they do not even load
        // together): they are read again under the lock.
        const bool again = lock.isEmpty() && attempt == 0 && !waitForSave;
        std::optional<LoadResult> read;
        try {
            read.emplace(readProject(path, geometry, progress));
        } catch (const FileFormatError&) {
            if (!again || !ProjectLock::fileExists(folders))
                throw;
            continue;
        }
        if (again && ProjectLock::fileExists(folders))
            continue;
        LoadResult r = std::move(*read);
        if (!leftAlone.isEmpty())
            r.notices << leftAlone;
        return r;
    }
}

void adopt(Project& target, Project& loaded)
{
    target.reset();
    target.grid = loaded.grid;
    target.controllerType = loaded.controllerType;
    target.chip = loaded.chip;
    target.filePath = loaded.filePath;
    target.pictureColours = std::move(loaded.pictureColours);
    target.scenes = std::move(loaded.scenes);
    target.currentSceneIndex = loaded.currentSceneIndex;
    target.frameCountShown = loaded.frameCountShown;
    target.lastFrameNumber = loaded.lastFrameNumber;
    target.controllers = std::move(loaded.controllers);

    // The grid moves whole: points find their cell lists by their cell.
    LayoutEngine& to = *target.engine;
    to.swapGrid(*loaded.engine);
    target.viewNewGrid();
    loaded.reset();
}

LoadResult open_into(Project& target, const QString& path, const ProgressFn& progress)
{
    LoadResult r = open(path, target.tools().canvas, progress);
    adopt(target, *r.project);
    r.project.reset();
    upload_to_view(target);
    return r;
}

}  // namespace projectfile
