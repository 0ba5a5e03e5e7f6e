#include "app/Autosave.h"
#include "app/RecentFiles.h"
#include "document/Project.h"
#include "document/ProjectFile.h"
#include "model/SafeWrite.h"
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kInfo = QStringLiteral("recovery.txt");
const QString kProjectName = QStringLiteral("recovered.mvx");
const QString kCopyPrefix = QStringLiteral("copy");

struct Snapshot {
    QByteArray text;
    QMap<QString, QByteArray> dat;
    QString original;
    QString originalId;
    QDateTime time;
};

// "<pid>-<msecs>": the only names of the recovery folder this editor makes.
bool isRecoveryName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]{1,10}-[0-9]{1,20}$"));
    return re.match(name).hasMatch();
}

int copyNumber(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^copy([0-9]{1,9})$"));
    const QRegularExpressionMatch m = re.match(name);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

mode_t typeOf(const QString& path, uid_t* owner = nullptr)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    if (owner)
        *owner = st.st_uid;
    return st.st_mode & S_IFMT;
}

// A folder (not a link to one) of this user.
bool isOwnFolder(const QString& path)
{
    uid_t owner = 0;
    return typeOf(path, &owner) == S_IFDIR && owner == ::geteuid();
}

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// Removes what autosave writes: regular files and real folders. A link, or
// anything else put there, stays, and with it the folders holding it; no
// link is followed out of the folder.
void removeOurs(const QString& folder)
{
    if (typeOf(folder) != S_IFDIR)
        return;
    for (const QString& name : entriesOf(folder)) {
        const QString path = QDir(folder).filePath(name);
        const mode_t type = typeOf(path);
        if (type == S_IFDIR)
            removeOurs(path);
        else if (type == S_IFREG)
            ::unlink(QFile::encodeName(path).constData());
    }
    ::rmdir(QFile::encodeName(folder).constData());
}

// Whether a folder holds nothing but what autosave writes there (a copy's
// files, half-written ones included), so it may go without asking. Depth 0:
// the recovery folder; 1: a copy's sub-folder; 2: a "dat" folder.
bool holdsOnlyOurs(const QString& folder, int depth = 0)
{
    static const QRegularExpression ours(QStringLiteral("^(recovery\\.txt|recovered\\.mvx)(\\.[0-9a-f]+\\.part)?$"));
    for (const QString& name : entriesOf(folder)) {
        const QString path = QDir(folder).filePath(name);
        const mode_t type = typeOf(path);
        if (type == S_IFREG && (depth == 2 || ours.match(name).hasMatch()))
            continue;
        if (type == S_IFDIR && depth < 2 && name == QLatin1String("dat") && holdsOnlyOurs(path, 2))
            continue;
        if (type == S_IFDIR && depth == 0 && copyNumber(name) > 0 && holdsOnlyOurs(path, 1))
            continue;
        return false;
    }
    return true;
}

// The copies' sub-folders, by number.
std::vector<std::pair<int, QString>> copiesIn(const QString& folder)
{
    std::vector<std::pair<int, QString>> out;
    for (const QString& name : entriesOf(folder))
        if (const int n = copyNumber(name); n > 0 && typeOf(QDir(folder).filePath(name)) == S_IFDIR)
            out.emplace_back(n, name);
    std::sort(out.begin(), out.end());
    return out;
}

QByteArray recordOf(const Snapshot& s, const QString& copy)
{
    return "tavrino-recovery 2\noriginal=" + QFile::encodeName(s.original).toPercentEncoding() + "\nidentity="
           + s.originalId.toUtf8().toPercentEncoding() + "\ntime=" + s.time.toString(Qt::ISODateWithMs).toUtf8()
           + "\ncopy=" + copy.toUtf8() + '\n';
}

// The copy goes to a new sub-folder; the record is then replaced (written
// beside and renamed) to name it, and only then do older copies go.
// Gives the project file of the new copy.
QString writeSnapshot(const QString& folder, const Snapshot& s)
{
    const QDir dir(folder);
    const auto before = copiesIn(folder);
    const QString name = kCopyPrefix + QString::number(before.empty() ? 1 : before.back().first + 1);
    const QString copy = dir.filePath(name);
    try {
        const QString dat = QDir(copy).filePath(QStringLiteral("dat"));
        if (!QDir().mkpath(dat))
            throw TavrinoError(QStringLiteral("Cannot create the folder \"%1\"").arg(dat));
        for (auto it = s.dat.begin(); it != s.dat.end(); ++it)
            write_whole_file(QDir(dat).filePath(it.key()), it.value());
        write_whole_file(QDir(copy).filePath(kProjectName), s.text);
        write_whole_file(dir.filePath(kInfo), recordOf(s, name));
    } catch (...) {
        removeOurs(copy);
        throw;
    }
    for (const auto& [n, old] : before)
        removeOurs(dir.filePath(old));
    // A copy an earlier version left at the folder's top, adopted.
    if (typeOf(dir.filePath(kProjectName)) == S_IFREG) {
        QFile::remove(dir.filePath(kProjectName));
        removeOurs(dir.filePath(QStringLiteral("dat")));
    }
    return QDir(copy).filePath(kProjectName);
}

QByteArray valueOf(const QList<QByteArray>& lines, const QByteArray& key)
{
    for (const QByteArray& l : lines)
        if (l.startsWith(key + '='))
            return l.mid(key.size() + 1);
    return {};
}

std::optional<Recovery> readRecord(const QString& folder)
{
    QFile f(QDir(folder).filePath(kInfo));
    if (typeOf(f.fileName()) != S_IFREG || f.size() > 65536 || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = f.readAll().split('\n');
    Recovery r;
    r.folder = folder;
    if (lines.size() >= 3 && lines[0] == "tavrino-recovery 1") {
        r.projectFile = QDir(folder).filePath(kProjectName);
        r.original = QString::fromUtf8(lines[1]);
        r.time = QDateTime::fromString(QString::fromUtf8(lines[2]), Qt::ISODateWithMs);
    } else if (lines.size() >= 5 && lines[0] == "tavrino-recovery 2") {
        const QString copy = QString::fromUtf8(valueOf(lines, "copy"));
        if (copyNumber(copy) == 0)
            return std::nullopt;
        r.projectFile = QDir(folder).filePath(copy + QLatin1Char('/') + kProjectName);
        r.original = QFile::decodeName(QByteArray::fromPercentEncoding(valueOf(lines, "original")));
        r.originalId = QString::fromUtf8(QByteArray::fromPercentEncoding(valueOf(lines, "identity")));
        r.time = QDateTime::fromString(QString::fromUtf8(valueOf(lines, "time")), Qt::ISODateWithMs);
    } else {
        return std::nullopt;
    }
    if (!r.time.isValid() || typeOf(r.projectFile) != S_IFREG || (!r.original.isEmpty() && !QDir::isAbsolutePath(r.original)))
        return std::nullopt;
    return r;
}

// Without a readable record: the newest copy in the folder, of unknown origin.
std::optional<Recovery> unknownCopy(const QString& folder)
{
    QStringList candidates;
    const auto copies = copiesIn(folder);
    for (auto it = copies.rbegin(); it != copies.rend(); ++it)
        candidates << QDir(folder).filePath(it->second + QLatin1Char('/') + kProjectName);
    candidates << QDir(folder).filePath(kProjectName);
    for (const QString& file : candidates)
        if (typeOf(file) == S_IFREG) {
            Recovery r;
            r.folder = folder;
            r.projectFile = file;
            r.time = QFileInfo(file).lastModified();
            r.known = false;
            return r;
        }
    return std::nullopt;
}

QString lockPath(const QString& folder)
{
    return folder + QStringLiteral(".lock");
}

}  // namespace

QString fileIdentity(const QString& path)
{
    struct stat st;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return QStringLiteral("%1:%2:%3:%4.%5")
        .arg(st.st_dev)
        .arg(st.st_ino)
        .arg(st.st_size)
        .arg(st.st_mtim.tv_sec)
        .arg(st.st_mtim.tv_nsec);
}

Autosave::Autosave(Project& project, QObject* parent) : QObject(parent), m_project(project)
{
    m_pool.setMaxThreadCount(1);
    connect(&m_project, &Project::changed, this, [this] { ++m_revision; });
    // Saved, or back at the saved state: the copy is not needed. Checked
    // once the edit is over, since an edit outside the history passes
    // through a clean, empty history on its way.
    connect(&m_project.history(), &QUndoStack::cleanChanged, this, [this](bool clean) {
        if (clean)
            QMetaObject::invokeMethod(
                this, [this] {
                    if (m_project.history().isClean())
                        discard();
                },
                Qt::QueuedConnection);
    });
    connect(&m_timer, &QTimer::timeout, this, &Autosave::tick);
    setIntervalSeconds(configuredSeconds());
}

Autosave::~Autosave()
{
    m_pool.waitForDone();
}

int Autosave::configuredSeconds()
{
    bool ok = false;
    const int s = userSettings()->value(QStringLiteral("autosave/seconds"), 120).toInt(&ok);
    return ok ? std::clamp(s, 0, 24 * 3600) : 120;
}

void Autosave::setIntervalSeconds(int seconds)
{
    m_seconds = std::max(0, seconds);
    if (m_seconds == 0)
        m_timer.stop();
    else
        m_timer.start(m_seconds * 1000);
}

QString Autosave::baseFolder()
{
    // By the program's name, whatever the running executable is called.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("tavrino/recovery"));
}

bool Autosave::ensureFolder()
{
    if (!m_folder.isEmpty())
        return true;
    const QString base = baseFolder();
    if (!QDir().mkpath(base))
        return false;
    const QString folder = QDir(base).filePath(QStringLiteral("%1-%2")
                                                    .arg(QCoreApplication::applicationPid())
                                                    .arg(QDateTime::currentMSecsSinceEpoch()));
    auto lock = std::make_unique<QLockFile>(lockPath(folder));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    m_folder = folder;
    return true;
}

void Autosave::tick()
{
    if (m_busy || m_project.history().isClean() || m_revision == m_written)
        return;
    // A save, an open or a question is under way; the project waits for it.
    if (QApplication::activeModalWidget())
        return;
    writeNow();
}

void Autosave::writeNow()
{
    if (m_busy || m_revision == m_written)
        return;
    if (!ensureFolder()) {
        emit failed(QStringLiteral("Cannot create the recovery folder in \"%1\"").arg(baseFolder()));
        return;
    }
    auto snap = std::make_shared<Snapshot>();
    try {
        QBuffer text(&snap->text);
        text.open(QIODevice::WriteOnly);
        projectfile::MemoryDat dat;
        projectfile::save_project(m_project, text, kProjectName, dat);
        dat.flush();
        snap->dat = dat.files;
    } catch (const TavrinoError& e) {
        emit failed(e.message());
        return;
    } catch (const std::bad_alloc&) {
        emit failed(QStringLiteral("Not enough memory for the recovery copy"));
        return;
    }
    // Absolute: the next start may run in another working folder.
    snap->original = m_project.filePath.isEmpty() ? QString() : QFileInfo(m_project.filePath).absoluteFilePath();
    snap->originalId = originalIdentity ? originalIdentity() : QString();
    snap->time = QDateTime::currentDateTime();
    m_written = m_revision;
    m_busy = true;
    const QString folder = m_folder;
    m_pool.start([this, folder, snap] {
        QString file, error;
        try {
            file = writeSnapshot(folder, *snap);
        } catch (const TavrinoError& e) {
            error = e.message();
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("Not enough memory for the recovery copy");
        }
        QMetaObject::invokeMethod(this, [this, folder, file, error] { finished(folder, file, error); }, Qt::QueuedConnection);
    });
}

void Autosave::finished(const QString& folder, const QString& projectFile, const QString& error)
{
    m_busy = false;
    if (!error.isEmpty()) {
        m_written = 0;  // tried again at the next tick
        emit failed(error);
        return;
    }
    // Saved or thrown away while the copy was being written.
    if (folder != m_folder) {
        removeOurs(folder);
        return;
    }
    emit written(projectFile);
}

void Autosave::discard()
{
    if (m_folder.isEmpty())
        return;
    m_pool.waitForDone();
    removeOurs(m_folder);
    m_folder.clear();
    m_lock.reset();  // removes the lock file
    m_written = 0;
}

std::vector<Recovery> Autosave::orphans()
{
    std::vector<Recovery> out;
    const QDir base(baseFolder());
    for (const QString& name : base.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = base.filePath(name);
        // Links, and anything but a folder this editor could have made, are
        // not ours to read or remove.
        if (folder == m_folder || !isRecoveryName(name) || !isOwnFolder(folder))
            continue;
        auto lock = std::make_unique<QLockFile>(lockPath(folder));
        lock->setStaleLockTime(0);
        // Held: its editor is still running.
        if (!lock->tryLock(0))
            continue;
        std::optional<Recovery> r = readRecord(folder);
        if (!r)
            r = unknownCopy(folder);
        if (r) {
            out.push_back(*r);
            m_claimed.emplace_back(folder, std::move(lock));
        } else if (holdsOnlyOurs(folder)) {
            // Killed before its first copy was whole.
            removeOurs(folder);
        }
    }
    std::sort(out.begin(), out.end(), [](const Recovery& a, const Recovery& b) { return a.time > b.time; });
    return out;
}

void Autosave::adopt(const Recovery& r)
{
    discard();
    for (auto it = m_claimed.begin(); it != m_claimed.end(); ++it)
        if (it->first == r.folder) {
            m_lock = std::move(it->second);
            m_claimed.erase(it);
            m_folder = r.folder;
            return;
        }
}

void Autosave::remove(const Recovery& r)
{
    for (auto it = m_claimed.begin(); it != m_claimed.end(); ++it)
        if (it->first == r.folder) {
            removeOurs(r.folder);
            m_claimed.erase(it);  // the lock goes last
            return;
        }
}
