#pragma once
// SD-card output: one folder per controller, one "<scene>.bin" per scene, each
// a 512-byte header followed by the scene's frames in the controller's byte
// layout. The dialog and the command-line program both drive out_bin().
#include "model/errors.h"
#include "model/OutputTarget.h"
#include "model/Controller.h"
#include "model/records.h"
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace sdout {

// What the writers read of a project: its controller type and chip, its
// scenes, the playback copy of its layout and the grid size.
struct ExportSource {
    const ControllerType& type;
    const Chip& chip;
    const std::vector<Scene>& scenes;
    const ControllerList& controllers;  // the layout's controllers
    int h = 0;
    int w = 0;
    int64_t frame_size() const { return int64_t(h) * w; }
};

inline constexpr int kHeaderSize = 512;

// R, G, B, W on channels 0..3.
std::array<ChannelName, 4> default_order();

// 3 for "RGB", 4 for "RGBW", 1 for "W" (lampType 0, 1, 2); 0 otherwise.
int bytes_per_pixel(int lampType);
// Bytes of one pixel group and port: 3, 4, 3 ("W" groups three positions).
int group_bytes(int lampType);

// component / 100 * maxPercent in long double, rounded half to even.
uint8_t scale(uint8_t component, uint8_t maxPercent);
// 0b00000001 -> 0b10000000 ...
uint8_t reverse_bits(uint8_t v);
// What goes on the card for value v: inverted when pwm, then bit-reversed.
uint8_t channel_byte(uint8_t v, bool pwm);

// Model names by modelIndex are kControllerModels; these take modelIndex.
bool is_known_model(int modelIndex);
// Whether the model's writer accepts the chip C (familyId) with variant V (firstChip).
bool chip_accepted(int modelIndex, int32_t C, int32_t V);
// All models but "QX-W" write into chosen folder + "/" + sdFolderName.
bool model_uses_zpath(int modelIndex);

enum class Layout { Sequential, Interleaved, Reversed };
// Byte layout of a frame for the model and lamp type; `stride` gets S.
Layout layout_of(int modelIndex, int lampType, int* stride = nullptr);
// Offset of channel j of port B inside a pixel group of P ports.
int group_offset(Layout layout, int stride, int P, int G, int B, int j);

struct FileGeometry {
    int modelIndex = 0;
    int lampType = 0;
    int64_t P = 1;  // ports per controller
    int64_t M = 0;  // pixel positions per port
    int64_t L() const;       // frame length: P * M * bytes_per_pixel
    int64_t groups() const;  // M, or M / 3 for "W"
    int E_high() const;      // E bits 8..15 (RGBW: from (P*M*4)/3)
    int E_low() const;       // E bits 0..7 (RGBW: from P*((M*4)/3))
};
FileGeometry geometry_of(const ControllerType&);

// The 512-byte header of a scene file with F frames. firstController selects
// the K+4 value (2 for folder 1, else 3). K is drawn from 1..63; on "QX-W"
// byte 0 is then overwritten with F bits 16..23 and read back as K.
std::array<uint8_t, kHeaderSize> make_header(const FileGeometry&, int64_t F, int32_t C, int32_t V,
                                             bool firstController, std::mt19937& rng);
// Writes the fixed fields into a header whose byte 0 holds K and whose other
// bytes are filler, byte 511 last; make_header is random filler plus this.
void set_header_fields(std::array<uint8_t, kHeaderSize>& h, const FileGeometry&, int64_t F, int32_t C, int32_t V,
                       bool firstController);

struct ExportOptions {
    // colourMax and channelOrder are read; pwm is not. Default: 100 % and R, G, B, W.
    OutputSettings output{0, {100, 100, 100, 100}, default_order()};
    bool pwm = false;
    // Seed of each file's header bytes; empty: taken from the clock. Tests inject.
    std::function<uint32_t()> seed;
    // Called after every frame (encoded for every controller of a pass) and
    // before the files of a scene are committed, with bytes done / total;
    // returning false cancels.
    std::function<bool(int64_t done, int64_t total)> progress;
    // Free bytes of the file system holding a folder; empty: asked of the
    // system. Tests inject.
    std::function<int64_t(const QString& folder)> freeSpace;
    // Files no SD file may be written over (the project's own); null: none.
    std::shared_ptr<const OutputGuard> guard;
    // Controller folders holding anything an export does not write are
    // deleted all the same (the user was asked); otherwise they stop it.
    bool replaceForeign = false;
};

struct ExportResult {
    int controllers = 0;
    int files = 0;
    int64_t bytes = 0;
};

class ExportCancelled : public TavrinoError {
public:
    ExportCancelled() : TavrinoError(QStringLiteral("Export cancelled")) {}
    explicit ExportCancelled(const QString& msg) : TavrinoError(msg) {}
};

// The folder the files go to: "QX-W" the chosen folder itself, the others
// chosen + "/" + sdFolderName.
QString output_folder(const ControllerType&, const QString& chosen, const QString& sdFolderName);

// Deletes `name` inside `parent` with its contents, never following a symbolic
// link out of it (a link is removed, not its target). Throws TavrinoError when
// name would leave parent or the removal fails. Missing: nothing to do.
void remove_folder_inside(const QString& parent, const QString& name);

// What an export of `controllers` controllers into `root` would delete: the
// controller folders 1..n. Ours hold nothing but scene files ("<number>.bin")
// and can be replaced; foreign lists, relative to root, what else is in the
// way ("2/notes.txt", "3/photos/", "4" for a file or link named like a folder).
struct FolderReplacement {
    QStringList ours;
    QStringList foreign;
};
FolderReplacement inspect_controller_folders(const QString& root, size_t controllers);

// Throws TavrinoError when `dir` holds, at any depth (links not followed), a
// file the guard protects: deleting the folder would delete it.
void refuse_guarded_inside(const QString& dir, const OutputGuard& guard);

// The controller folders hold things no export wrote; nothing was written.
class ForeignContent : public TavrinoError {
public:
    ForeignContent(const QString& root, const QStringList& items);
    QString root;
    QStringList items;
    // The items one a line, at most `max` of them and "…" for the rest.
    QString list(int max = 12) const;
};

// Writes the controller folders 1..n, one file per scene, into `folder`
// (created when missing; numbered folders inside are replaced, all of them
// before the first file), from the playback copy as given (the document's
// version rebuilds it first). An unknown model or an empty folder name writes
// nothing. The files of one scene are written together, each frame read
// once for all controllers; each file is written beside its name and flushed
// to disk before it takes the name. Throws TavrinoError naming the folder or
// file that failed, ExportCancelled when progress returns false; either way
// the files being written are left out, files committed earlier stay complete.
// Refused before anything is deleted or written: a show without frames, a
// file the guard protects, and controller folders holding anything else than
// scene files (ForeignContent) unless opts.replaceForeign.
ExportResult out_bin(const ExportSource&, const QString& folder, const ExportOptions&);

// A port wired with more points than the model's file has positions for
// (pointsPerPort): the points past the last position are not in the files.
struct PortOverflow {
    int controller = 0;  // from 0
    int port = 0;        // from 0
    int64_t points = 0;
    int64_t positions = 0;
};
// One line per port for a message: "controller 1 port 2: 3000 points, 2048
// positions, 952 left out" (cn: "控制器1 端口2：…").
QString overflow_text(const std::vector<PortOverflow>&, bool chinese);

// One controller's frame encoder: dot cell indices and per-channel tables
// precomputed, each frame a gather.
class FrameEncoder {
public:
    // Which code fills the frames; all give the same bytes. Auto takes the
    // fastest the processor and the layout allow, unless TAVRINO_SD_ENCODER
    // names one ("portable", "avx2", "wide"). A path that is not available
    // falls back to Portable; path() tells which one runs.
    enum class Path { Auto, Portable, Avx2, Wide };
    FrameEncoder(const ExportSource&, int controller, const ExportOptions&, Path = Path::Auto);
    // Fills length() bytes of `out` from the frame (one Colour per cell).
    void encode(const Frame&, uint8_t* out) const;
    int64_t length() const { return m_length; }
    Path path() const { return m_path; }
    static bool cpu_has(Path);
    static const char* path_name(Path);

private:
    bool plan_wide();
    bool plan_avx2();
    void plan_rows();

    int64_t m_length = 0;
    int64_t m_groups = 0;
    int64_t m_frameCells = 0;
    int m_P = 0;
    int m_G = 3;
    int m_rgbClass = 0;
    int m_cellsPerGroup = 1;          // 3 for "W": positions p, p+1, p+2
    Path m_path = Path::Portable;
    std::vector<int32_t> m_cells;     // per (group, port, k): cell index or -1
    std::vector<int32_t> m_offsets;   // per (port, j): byte offset inside a group
    std::array<std::array<uint8_t, 256>, 4> m_table{};  // per channel j: max, rounding, PWM, bit reversal
    std::array<int, 4> m_shift{};     // per channel j: bit shift of the source byte in Colour::value()
    std::array<int, 4> m_slot{};      // per channel j ("W"): which of the three positions
    // Wide path (x86-64 with AVX-512 VBMI): 16 positions at a time, their
    // colour bytes permuted into frame order, then looked up per channel.
    int m_wideTables = 0;  // lookups per 16 positions: 1 when every channel has the same table
    std::array<uint8_t, 64> m_perm{};
    std::array<uint64_t, 4> m_channelMask{};
    std::vector<int32_t> m_runStart;      // per 16 positions: first cell of a run of 16, or -1
    std::vector<uint8_t> m_runBackwards;  // the run goes from high cells to low
    // AVX2 path: blocks of 8 colours in (group, port) order, each shuffled
    // into 8 * G frame bytes ("W": 24 colours into 24 bytes). Tables that are
    // a bit reversal, optionally inverted or constant per channel, become
    // masks; others a table pass.
    bool m_reversalOnly = false;
    std::array<uint8_t, 64> m_shuffle{};   // pshufb masks: from the own lane, from the other lane
    std::array<uint8_t, 32> m_keep{};      // per block byte: AND after the reversal
    std::array<uint8_t, 32> m_flip{};      // per block byte: XOR after that
    std::array<uint8_t, 32> m_byteChannel{};  // per block byte: its channel, for the table pass
    // Both vector paths: per 8 groups and port, the lowest of 8 neighbouring
    // cells the port's positions run along, or -1; m_rowsBackwards has bit B
    // when port B runs from high cells to low, m_rowsAll whether every port of
    // the 8 groups runs.
    std::vector<int32_t> m_rowStart;
    std::vector<uint8_t> m_rowsBackwards;
    std::vector<uint8_t> m_rowsAll;
};

}  // namespace sdout
