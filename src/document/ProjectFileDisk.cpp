// Saving and opening a project on disk: the staged all-or-nothing save, and
// swapping a loaded project into the open one.
#include "layout/Tp_back_dot.h"
#include "document/DataOwner.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "document/ProjectFile.h"
#include "document/ProjectFileIo.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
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

QString systemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

// Flushes a file or folder to the disk, so a power cut after the journal is
// in place cannot leave it pointing at files that never reached the disk.
void syncPath(const QString& path, bool folder)
{
    const int fd = ::open(QFile::encodeName(path).constData(), (folder ? O_DIRECTORY : 0) | O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    (void)(folder ? ::fsync(fd) : ::fdatasync(fd));
    ::close(fd);
}

// rename(2): replaces the target in one step.
void move(const QString& from, const QString& to)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw TavrinoError(QStringLiteral("Cannot replace \"%1\": %2").arg(to, systemReason(errno)));
}

QString journalPath(const QString& projectPath)
{
    return projectPath + QStringLiteral(".saving");
}

// A staged file's name: the target, eight hex digits, ".part".
bool isStagedName(const QString& fileName)
{
    static const QRegularExpression re(QStringLiteral("\\.[0-9a-f]{8}\\.(part|old)$"));
    return re.match(fileName).hasMatch();
}

QString uniqueBeside(const QString& target, const char* tag)
{
    for (;;) {
        const QString name = QStringLiteral("%1.%2.%3")
                                 .arg(target)
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))
                                 .arg(QLatin1String(tag));
        if (!QFileInfo::exists(name))
            return name;
    }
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

// The journal names, relative to the project's folder, each staged file and
// the file it replaces. It is complete (its last line is "end") and put in
// place by a rename only once every staged file is on the disk; from then on
// the save is done, and whoever finds the journal finishes the renames.
struct Journal {
    std::vector<std::pair<QString, QString>> moves;  // staged → target

    QByteArray bytes() const
    {
        QByteArray out("tavrino-save 1\n");
        for (const auto& [from, to] : moves)
            out += from.toUtf8() + '\t' + to.toUtf8() + '\n';
        return out + "end\n";
    }

    static std::optional<Journal> parse(const QByteArray& bytes)
    {
        const QList<QByteArray> lines = bytes.split('\n');
        if (lines.size() < 3 || lines.first() != "tavrino-save 1" || lines[lines.size() - 2] != "end"
            || !lines.last().isEmpty())
            return std::nullopt;
        Journal j;
        for (qsizetype k = 1; k < lines.size() - 2; ++k) {
            const QList<QByteArray> parts = lines[k].split('\t');
            if (parts.size() != 2)
                return std::nullopt;
            const QString from = QString::fromUtf8(parts[0]), to = QString::fromUtf8(parts[1]);
            // Only names inside the project's folder and its "dat" folder.
            for (const QString& name : {from, to})
            {
                const QStringList parts = name.split(QLatin1Char('/'));
                if (parts.size() > 2 || parts.contains(QString()) || parts.contains(QStringLiteral("."))
                    || parts.contains(QStringLiteral("..")))
                    return std::nullopt;
            }
            j.moves.emplace_back(from, to);
        }
        return j;
    }
};

// Files written beside their targets; commit() makes the whole set take its
// place as one step through the journal.
class StagedFiles : public DatSink {
public:
    StagedFiles(const QString& projectPath, const QString& folder) : m_project(projectPath), m_folder(folder) {}
    ~StagedFiles() override { discard(); }

    QIODevice* create(const QString& name) override { return stage(pathOf(name)); }
    QString pathOf(const QString& name) const override { return QDir(m_folder).filePath(name); }

    QIODevice* stage(const QString& target)
    {
        const QFileInfo info(target);
        if (info.isDir())
            throw TavrinoError(QStringLiteral("Cannot write \"%1\": a folder of that name is in the way").arg(target));
        if (info.exists() && !isRegularFile(target))
            throw TavrinoError(QStringLiteral("Cannot write \"%1\": it is not a regular file").arg(target));
        Entry e;
        e.target = target;
        e.file = std::make_unique<QFile>(uniqueBeside(target, "part"));
        if (!e.file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw TavrinoError(QStringLiteral("Cannot write beside \"%1\": %2").arg(target, e.file->errorString()));
        if (info.exists())
            e.file->setPermissions(QFile::permissions(target));
        m_entries.push_back(std::move(e));
        return m_entries.back().file.get();
    }

    void commit()
    {
        const QDir base = QFileInfo(m_project).absoluteDir();
        Journal journal;
        for (Entry& e : m_entries) {
            if (!e.file->flush() || e.file->error() != QFileDevice::NoError)
                throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(e.target, e.file->errorString()));
            if (::fdatasync(e.file->handle()) != 0)
                throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(e.target, systemReason(errno)));
            e.file->close();
            if (e.file->error() != QFileDevice::NoError)
                throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(e.target, e.file->errorString()));
            journal.moves.emplace_back(base.relativeFilePath(e.file->fileName()), base.relativeFilePath(e.target));
        }
        step(0);
        const QString jpath = journalPath(m_project);
        {
            QFile j(uniqueBeside(jpath, "part"));
            const QByteArray bytes = journal.bytes();
            if (!j.open(QIODevice::WriteOnly | QIODevice::NewOnly) || j.write(bytes) != bytes.size() || !j.flush()
                || ::fdatasync(j.handle()) != 0) {
                const QString why = j.errorString();
                j.close();
                j.remove();
                throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(j.fileName(), why));
            }
            j.close();
            step(1);
            move(j.fileName(), jpath);
        }
        syncPath(base.path(), true);
        // From here the new project stands: the renames only finish it.
        for (Entry& e : m_entries)
            e.done = true;
        step(2);
        finishJournal(m_project, [](int k) { step(3 + k); });
        m_entries.clear();
    }

    void discard()
    {
        for (Entry& e : m_entries)
            if (!e.done) {
                e.file->close();
                e.file->remove();
            }
        m_entries.clear();
    }

private:
    struct Entry {
        QString target;
        std::unique_ptr<QFile> file;
        bool done = false;
    };

    QString m_project;
    QString m_folder;
    std::vector<Entry> m_entries;
};

// Removes the staged files an interrupted save left in a folder.
void removeStaged(const QString& folder, const QString& prefix)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (name.startsWith(prefix) && isStagedName(name))
            QFile::remove(dir.filePath(name));
}

}  // namespace

bool isRegularFile(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

void finishJournal(const QString& projectPath, const std::function<void(int)>& afterEach)
{
    const QString jpath = journalPath(projectPath);
    QFile f(jpath);
    if (!f.exists())
        return;
    std::optional<Journal> j;
    if (f.size() < (qint64(1) << 20) && f.open(QIODevice::ReadOnly))
        j = Journal::parse(f.readAll());
    f.close();
    if (j) {
        const QDir base = QFileInfo(projectPath).absoluteDir();
        int k = 0;
        for (const auto& [from, to] : j->moves) {
            // A staged file already gone was renamed by an earlier attempt.
            if (QFileInfo::exists(base.filePath(from)))
                move(base.filePath(from), base.filePath(to));
            if (afterEach)
                afterEach(k++);
        }
        syncPath(base.filePath(QStringLiteral("dat")), true);
    }
    // A journal that is not whole was never put in place by a save.
    if (!f.remove())
        throw TavrinoError(QStringLiteral("Cannot remove \"%1\": %2").arg(jpath, f.errorString()));
    syncPath(QFileInfo(projectPath).absolutePath(), true);
}

void recoverInterruptedSave(const QString& projectPath)
{
    finishJournal(projectPath);
    const QFileInfo info(projectPath);
    removeStaged(info.absolutePath(), info.fileName() + QLatin1Char('.'));
    const QString dat = datFolder(projectPath);
    if (QFileInfo(dat).isDir())
        for (const QString& name : {pointsFileName(), pictureFileName(), QStringLiteral("mov"), ownerFileName()})
            removeStaged(dat, name);
}

QString resolvedProjectPath(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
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
    savePrj(p, p.p_savepath, progress);
}

void savePrj(const Project& p, const QString& requested, const ProgressFn& progress)
{
    if (requested.isEmpty())
        throw TavrinoError(QStringLiteral("The project has no file path"));
    const QString path = resolvedProjectPath(requested);
    if (QFileInfo::exists(path) && !isRegularFile(path))
        throw TavrinoError(QStringLiteral("Cannot save over \"%1\": it is not a regular file").arg(path));
    check_saveable(p, project_text(p), path);
    recoverInterruptedSave(path);
    // Checked after the recovery, which may finish another project's save.
    if (const QString owner = otherOwner(path); !owner.isEmpty())
        throw DataFolderTaken(path, owner);
    const QString dat = datFolder(path);
    if (!QDir().mkpath(dat))
        throw TavrinoError(QStringLiteral("Cannot create the folder \"%1\"").arg(dat));
    StagedFiles files(path, dat);
    QIODevice* text = files.stage(path);
    save_project(p, *text, path, files, progress);
    // The record goes with the files it speaks for, in the same journal.
    const QByteArray owner = ownerRecord(path);
    detail::write_all(*files.create(ownerFileName()), owner.constData(), owner.size(), files.pathOf(ownerFileName()));
    files.commit();
}

LoadResult open(const QString& requested, const z_canvas_class& geometry, const ProgressFn& progress)
{
    const QString path = resolvedProjectPath(requested);
    if (QFileInfo::exists(path) && !isRegularFile(path))
        throw FileFormatError(QStringLiteral("Cannot open \"%1\": it is not a regular file").arg(path));
    // An interrupted save is finished (or its leftovers removed) first, so
    // the files read always belong together.
    if (QFileInfo::exists(path) || QFileInfo::exists(journalPath(path)))
        recoverInterruptedSave(path);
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

void adopt(Project& target, Project& loaded)
{
    target.reset();
    target.p_grid = loaded.p_grid;
    target.Tcontroller_t = loaded.Tcontroller_t;
    target.P_ic = loaded.P_ic;
    target.p_savepath = loaded.p_savepath;
    target.bmp_dat = std::move(loaded.bmp_dat);
    target.ZTcolor_list = std::move(loaded.ZTcolor_list);
    target.ZTColor_n = loaded.ZTColor_n;
    target.TotalFrames = loaded.TotalFrames;
    target.TotalFrames_d = loaded.TotalFrames_d;
    target.Tcontroller = std::move(loaded.Tcontroller);

    // The grid moves whole: points find their cell lists by their cell.
    Tp_back_dot& to = *target.z_pbackdot;
    to.swap_grid(*loaded.z_pbackdot);
    target.viewNewGrid();
    loaded.reset();
}

LoadResult open_into(Project& target, const QString& path, const ProgressFn& progress)
{
    LoadResult r = open(path, target.tools().p_canvas, progress);
    adopt(target, *r.project);
    r.project.reset();
    upload_to_view(target);
    return r;
}

}  // namespace projectfile
