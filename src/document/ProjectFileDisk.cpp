// Saving and opening a project on disk: the staged all-or-nothing save, and
// swapping a loaded project into the open one.
#include "layout/Tp_back_dot.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "document/ProjectFile.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <filesystem>

namespace projectfile {

namespace {

constexpr qint64 kMaxTextBytes = qint64(256) << 20;

// Files written beside their targets and renamed into place together: the
// old targets are moved aside first, so a failed rename puts them all back.
class StagedFiles : public DatSink {
public:
    explicit StagedFiles(const QString& folder) : m_folder(folder) {}
    ~StagedFiles() override { discard(); }

    QIODevice* create(const QString& name) override { return stage(pathOf(name)); }
    QString pathOf(const QString& name) const override { return QDir(m_folder).filePath(name); }

    QIODevice* stage(const QString& target)
    {
        if (QFileInfo(target).isDir())
            throw TavrinoError(QStringLiteral("Cannot write \"%1\": a folder of that name is in the way").arg(target));
        Entry e;
        e.target = target;
        e.file = std::make_unique<QFile>(uniqueBeside(target, "part"));
        if (!e.file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            throw TavrinoError(QStringLiteral("Cannot write beside \"%1\": %2").arg(target, e.file->errorString()));
        if (QFileInfo::exists(target))
            e.file->setPermissions(QFile::permissions(target));
        m_entries.push_back(std::move(e));
        return m_entries.back().file.get();
    }

    // Closes every staged file and renames them over their targets, the
    // entry staged first (the text file) last.
    void commit()
    {
        for (Entry& e : m_entries) {
            if (!e.file->flush() || e.file->error() != QFileDevice::NoError)
                throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(e.target, e.file->errorString()));
            e.file->close();
            if (e.file->error() != QFileDevice::NoError)
                throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(e.target, e.file->errorString()));
        }
        if (!m_entries.empty())
            std::rotate(m_entries.begin(), m_entries.begin() + 1, m_entries.end());
        try {
            for (Entry& e : m_entries) {
                if (QFileInfo::exists(e.target)) {
                    e.backup = uniqueBeside(e.target, "old");
                    move(e.target, e.backup);
                }
                move(e.file->fileName(), e.target);
                e.done = true;
            }
        } catch (...) {
            rollback();
            throw;
        }
        for (Entry& e : m_entries)
            if (!e.backup.isEmpty())
                QFile::remove(e.backup);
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
        QString backup;
        bool done = false;
    };

    static QString uniqueBeside(const QString& target, const char* tag)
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

    // rename(2): replaces the target in one step.
    static void move(const QString& from, const QString& to)
    {
        std::error_code ec;
        std::filesystem::rename(QFile::encodeName(from).toStdString(), QFile::encodeName(to).toStdString(), ec);
        if (ec)
            throw TavrinoError(
                QStringLiteral("Cannot replace \"%1\": %2").arg(to, QString::fromLocal8Bit(ec.message().c_str())));
    }

    void rollback()
    {
        for (Entry& e : m_entries) {
            std::error_code ec;
            if (e.done)
                std::filesystem::rename(QFile::encodeName(e.target).toStdString(),
                                        QFile::encodeName(e.file->fileName()).toStdString(), ec);
            if (!e.backup.isEmpty() && QFileInfo::exists(e.backup))
                std::filesystem::rename(QFile::encodeName(e.backup).toStdString(),
                                        QFile::encodeName(e.target).toStdString(), ec);
            e.done = false;
        }
    }

    QString m_folder;
    std::vector<Entry> m_entries;
};

}  // namespace

void savePrj(const Project& p, const ProgressFn& progress)
{
    savePrj(p, p.p_savepath, progress);
}

void savePrj(const Project& p, const QString& path, const ProgressFn& progress)
{
    if (path.isEmpty())
        throw TavrinoError(QStringLiteral("The project has no file path"));
    const QString dat = datFolder(path);
    if (!QDir().mkpath(dat))
        throw TavrinoError(QStringLiteral("Cannot create the folder \"%1\"").arg(dat));
    StagedFiles files(dat);
    QIODevice* text = files.stage(path);
    save_project(p, *text, path, files, progress);
    files.commit();
}

LoadResult open(const QString& path, const z_canvas_class& geometry, const ProgressFn& progress)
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

void adopt(Project& target, Project& loaded)
{
    target.reset();
    target.p_canvas = loaded.p_canvas;
    target.Tcontroller_t = loaded.Tcontroller_t;
    target.P_ic = loaded.P_ic;
    target.p_savepath = loaded.p_savepath;
    target.bmp_dat = std::move(loaded.bmp_dat);
    target.ZTcolor_list = std::move(loaded.ZTcolor_list);
    target.ZTColor_n = loaded.ZTColor_n;
    target.TotalFrames = loaded.TotalFrames;
    target.TotalFrames_d = loaded.TotalFrames_d;
    target.Tcontroller = std::move(loaded.Tcontroller);

    Tp_back_dot& from = *loaded.z_pbackdot;
    Tp_back_dot& to = *target.z_pbackdot;
    const z_canvas_class& c = target.p_canvas;
    to.set_p_zcanvas(c);
    // Sizes the grid's own assignment lists; the records come from `from`.
    to.create_dot(c);
    to.z_back_dot = std::move(from.z_back_dot);
    to.z_back_line = std::move(from.z_back_line);
    auto& cells = to.z_back_dot.dot_cs;
    for (size_t k = 0; k < cells.size(); ++k) {
        to.cellAssignments(k).swap(from.cellAssignments(k));
        cells[k].t_array_dot = &to.cellAssignments(k);
    }
    for (auto& ctl : target.Tcontroller)
        for (auto& port : ctl->portlist)
            for (auto& L : port.dot_cs) {
                const int idx = Project::frame_index(L, c.w);
                L.t_array_dot = idx >= 0 && size_t(idx) < cells.size() ? &to.cellAssignments(size_t(idx)) : nullptr;
            }
    loaded.reset();
}

LoadResult open_into(Project& target, const QString& path, const ProgressFn& progress)
{
    LoadResult r = open(path, target.p_canvas, progress);
    adopt(target, *r.project);
    r.project.reset();
    upload_to_view(target);
    return r;
}

}  // namespace projectfile
