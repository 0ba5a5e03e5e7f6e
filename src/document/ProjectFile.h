#pragma once
// The project file: a ".mvx" text file carrying every count, and beside it
// the folder "dat" with the points of all controllers (tcontroller.bin), the
// picture colours of a picture grid (bmp.bin) and the frames of each scene
// (mov0.bin, mov1.bin, ...). The binary files have no headers.
#include "model/errors.h"
#include "model/records.h"
#include <QByteArray>
#include <QMap>
#include <QStringList>
#include <functional>
#include <memory>

class Project;
class QIODevice;

// ProgressFn and OperationCancelled (model/errors.h): saves and loads
// report bytes done and in all.

namespace projectfile {

inline constexpr int kPointRecordSize = 28;
inline constexpr int kPictureRecordSize = 9;

// D: the folder "dat" beside the project file.
QString datFolder(const QString& projectPath);
QString pointsFileName();               // "tcontroller.bin"
QString pictureFileName();              // "bmp.bin"
QString sceneFileName(qint64 scene);    // "mov" N ".bin"

// 16-bit big-endian fields: high byte (v div 256) and low byte (v mod 256),
// each cut to 8 bits, division truncating toward zero.
void put16(uchar* at, qint64 v);
int get16(const uchar* at);

// One 28-byte point record from a port's logic and render record, and back
// (the reader's defaults for the fields the record does not carry).
void encode_point(const CellRecord& L, const Sprite& R, uchar* out);
void decode_point(const uchar* in, CellRecord& L, Sprite& R);

// The text file's contents as read.
struct ProjectText {
    Chip chip;
    int32_t h = 0, w = 0;
    ControllerType type;  // modelName, modelIndex, lampType, port_n, pointsPerPort, pointsPerPortTyped
    int32_t controllers = 0;
    std::vector<int32_t> sceneFrames;  // frameCount per scene
    struct Port {
        int32_t count = 0;
        GlColour color;
    };
    std::vector<Port> ports;  // controllers × port_n, in file order; empty when skipped
    QString remark;
};

// Parses the text (GB18030, never guessed to be UTF-8). With portLines false the port
// lines are skipped, not parsed. Every count is checked against sane limits;
// a problem throws FileFormatError naming `fileName`, the line and the fault.
ProjectText parse_project_text(const QByteArray& bytes, const QString& fileName, bool portLines = true);
// The text of a project in GB18030 (GBK bytes wherever GBK has the character).
QByteArray project_text(const Project& p);

// Where the binary files are read from: the "dat" folder, or memory in tests.
class DatSource {
public:
    virtual ~DatSource() = default;
    virtual bool folderExists() const = 0;
    // The file open for reading, or null when it does not exist.
    virtual std::unique_ptr<QIODevice> open(const QString& name) = 0;
    // How the file is named in messages.
    virtual QString pathOf(const QString& name) const = 0;
    // The file on disk, to be mapped in place of reading it; empty when the
    // bytes are not in a file of their own.
    virtual QString localFile(const QString& /*name*/) const { return {}; }
};

// Where the binary files are written.
class DatSink {
public:
    virtual ~DatSink() = default;
    // A device open for writing; it stays owned by the sink.
    virtual QIODevice* create(const QString& name) = 0;
    virtual QString pathOf(const QString& name) const = 0;
};

class DatFolderSource : public DatSource {
public:
    explicit DatFolderSource(const QString& folder) : m_folder(folder) {}
    bool folderExists() const override;
    std::unique_ptr<QIODevice> open(const QString& name) override;
    QString pathOf(const QString& name) const override;
    QString localFile(const QString& name) const override { return pathOf(name); }

private:
    QString m_folder;
};

// In-memory "dat" folder: name → bytes. A null source has no folder.
class MemoryDat : public DatSource, public DatSink {
public:
    bool exists = true;
    QMap<QString, QByteArray> files;
    bool folderExists() const override { return exists; }
    std::unique_ptr<QIODevice> open(const QString& name) override;
    QIODevice* create(const QString& name) override;
    QString pathOf(const QString& name) const override { return QStringLiteral("dat/") + name; }
    // Moves what was written through create() into `files`.
    void flush();

private:
    std::vector<std::pair<QString, std::unique_ptr<QIODevice>>> m_open;
};

// Refuses (TavrinoError naming the file and the reason) a project whose
// files the loader would refuse or read back differently: a name holding a
// line break, a count or colour beyond the loader's limits, a point off the
// grid. `text` is project_text(p).
void check_saveable(const Project& p, const QByteArray& text, const QString& textName);

// Checks the project (check_saveable), then writes the text to `text` and
// the binary files through `dat`. Throws
// TavrinoError on a write failure, OperationCancelled on cancel.
void save_project(const Project& p, QIODevice& text, const QString& textName, DatSink& dat,
                  const ProgressFn& progress = {});

struct LoadResult {
    std::unique_ptr<Project> project;
    // Boxes to show (caption "提示"), in order: "有控制器信息",
    // "no file tcontroller.bin", "没有布局信息".
    QStringList notices;
    // Status panel 0: "[canvas:" h " X " w "]".
    QString statusText;
};

// Loads into a new project; `geometry` gives the panel size and point size
// the grid is centred with (its other geometry is replaced). Throws
// FileFormatError naming the file and the fault, OperationCancelled on
// cancel; nothing is built then. The caller swaps the new project in, its
// view takes the geometry the grid was laid out with (viewNewGrid), and it
// uploads it to its view (upload_to_view).
LoadResult load_project(const QByteArray& text, const QString& textName, DatSource& dat,
                        const CanvasGeometry& geometry, const ProgressFn& progress = {});

// File versions. savePrj writes the project to its filePath (or `path`):
// every file is written beside its target and flushed, then a journal naming
// them all is put in place, then they are renamed over their targets. A save
// that fails or is cancelled before the journal leaves the previous project
// as it was; once the journal stands, whoever finds it (the save itself, the
// next save or open) finishes the renames. A kill at any moment therefore
// leaves the old project or the new one, never a mix. The save holds the
// project's lock (".NAME.lock" beside it) throughout, so a second save waits
// and an open in another process never removes its files. Only regular
// files are written; a link as the project file is followed to the file it
// names, a "dat" that is a link is refused.
void savePrj(const Project& p, const ProgressFn& progress = {});
void savePrj(const Project& p, const QString& path, const ProgressFn& progress = {});
// Opens a project file (a link is resolved once: filePath of the result and
// its "dat" folder are the link's target's). A save of it that died is
// finished or cleaned away first; a journal beside it that is not ours is
// left alone and reported among the notices.
LoadResult open(const QString& path, const CanvasGeometry& geometry, const ProgressFn& progress = {});

// Pieces of the above, for the command line and tests.
bool isRegularFile(const QString& path);
// The path made absolute once, a link resolved to the file it names.
QString resolvedProjectPath(const QString& path);
// Waits for any save of the project to end, then finishes the journal of a
// save that died and removes what dead saves left. Returns why a journal
// found there was left alone (it names files that are not this project's,
// or links), empty otherwise.
QString recoverInterruptedSave(const QString& projectPath);
namespace test_hooks {
// Called at each step of a save's commit (0: staged files flushed, 1: journal
// written, 2: journal in place, 3+k: rename k done), so a test can stop the
// process there.
void setCommitHook(std::function<void(int)> hook);
}  // namespace test_hooks

// Moves a loaded project into `target` (which keeps its view and output
// settings); the grid's assignment lists are handed over, not copied.
void adopt(Project& target, Project& loaded);

// What the main window calls: loads `path` with target's panel geometry and,
// only when the whole load succeeded, replaces target's contents with it and
// uploads the grid to target's view. On failure target is untouched and the
// error is thrown. Returns the notices and the status text (project unset).
LoadResult open_into(Project& target, const QString& path, const ProgressFn& progress = {});

}  // namespace projectfile
