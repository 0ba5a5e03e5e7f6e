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
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>

namespace {

const QString kInfo = QStringLiteral("recovery.txt");
const QString kProjectName = QStringLiteral("recovered.mvx");

struct Snapshot {
    QByteArray text;
    QMap<QString, QByteArray> dat;
    QByteArray info;
};

// The info file is written last: a folder without it is not a whole copy.
void writeSnapshot(const QString& folder, const Snapshot& s)
{
    const QDir dir(folder);
    QFile::remove(dir.filePath(kInfo));
    if (!QDir().mkpath(dir.filePath(QStringLiteral("dat"))))
        throw TavrinoError(QStringLiteral("Cannot create the folder \"%1\"").arg(dir.filePath(QStringLiteral("dat"))));
    for (auto it = s.dat.begin(); it != s.dat.end(); ++it)
        write_whole_file(dir.filePath(QStringLiteral("dat/") + it.key()), it.value());
    write_whole_file(dir.filePath(kProjectName), s.text);
    write_whole_file(dir.filePath(kInfo), s.info);
}

std::optional<Recovery> readInfo(const QString& folder)
{
    QFile f(QDir(folder).filePath(kInfo));
    if (f.size() > 65536 || !f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QList<QByteArray> lines = f.readAll().split('\n');
    if (lines.size() < 3 || lines[0] != "tavrino-recovery 1")
        return std::nullopt;
    Recovery r;
    r.folder = folder;
    r.projectFile = QDir(folder).filePath(kProjectName);
    r.original = QString::fromUtf8(lines[1]);
    r.time = QDateTime::fromString(QString::fromUtf8(lines[2]), Qt::ISODateWithMs);
    if (!r.time.isValid() || !QFileInfo(r.projectFile).isFile())
        return std::nullopt;
    return r;
}

QString lockPath(const QString& folder)
{
    return folder + QStringLiteral(".lock");
}

}  // namespace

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
    snap->info = "tavrino-recovery 1\n" + m_project.p_savepath.toUtf8() + '\n'
                 + QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toUtf8() + '\n';
    m_written = m_revision;
    m_busy = true;
    const QString folder = m_folder;
    m_pool.start([this, folder, snap] {
        QString error;
        try {
            writeSnapshot(folder, *snap);
        } catch (const TavrinoError& e) {
            error = e.message();
        }
        QMetaObject::invokeMethod(this, [this, folder, error] { finished(QDir(folder).filePath(kProjectName), error); },
                                  Qt::QueuedConnection);
    });
}

void Autosave::finished(const QString& projectFile, const QString& error)
{
    m_busy = false;
    if (!error.isEmpty()) {
        m_written = 0;  // tried again at the next tick
        emit failed(error);
        return;
    }
    // Saved or thrown away while the copy was being written.
    if (m_folder.isEmpty() || !projectFile.startsWith(m_folder)) {
        QDir(QFileInfo(projectFile).absolutePath()).removeRecursively();
        return;
    }
    emit written(projectFile);
}

void Autosave::discard()
{
    if (m_folder.isEmpty())
        return;
    m_pool.waitForDone();
    QDir(m_folder).removeRecursively();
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
        if (folder == m_folder)
            continue;
        auto lock = std::make_unique<QLockFile>(lockPath(folder));
        lock->setStaleLockTime(0);
        // Held: its editor is still running.
        if (!lock->tryLock(0))
            continue;
        if (auto r = readInfo(folder)) {
            out.push_back(*r);
            m_claimed.emplace_back(folder, std::move(lock));
        } else {
            // Killed before its first copy was whole.
            QDir(folder).removeRecursively();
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
            QDir(r.folder).removeRecursively();
            m_claimed.erase(it);  // the lock goes last
            return;
        }
}
