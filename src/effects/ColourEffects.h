#pragma once
// Colour-effect editor core: colour ramps, the gradient, the list of selected
// colours with its insert position, colour-list (.cli) and colour-table (.txt)
// files, and the five frame generators. No widgets: the window turns clicks
// into these calls and shows messages itself.
#include "model/records.h"
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class QIODevice;

namespace effects {

using ColourList = std::vector<Colour>;
using Ramps = std::array<ColourList, 14>;

// Choices of the colour fineness box; N is the entry count of every ramp.
inline constexpr std::array<int, 10> kFineness{8, 16, 24, 32, 40, 48, 56, 64, 128, 256};
inline constexpr int kDefaultFineness = 32;

// Single-colour ramps: 0..6 rise (red, green, blue, yellow, magenta, cyan,
// white), 7..13 are the same ramps falling. N must be 1..256.
Ramps rampStartColour(int N);
// Full-colour ramps: 0..6 walk the hue circle from shared running values,
// 7..13 are the same ramps reversed. N must be 1..256.
Ramps rampEndColour(int N);
// Ramps 6 and 13 of the single-colour set are the white ones.
inline bool is_white_ramp(int k) { return k == 6 || k == 13; }

// Two-colour gradient from start to end in steps of 256 div N; starts one step
// after start and always ends exactly at end (a single entry when equal).
ColourList gradient(Colour start, Colour end, int N);

// The custom colour: (r, g, b) each modulo 256 on the RGB channel (channel 0);
// on the W channel (0, 0, 0, W) with W the red byte of shape3 when shape3 is
// grey, else 0.
Colour custom_colour(int r, int g, int b, Colour shape3, uint8_t channel);

// Most colours the list holds: as many as a colour-list file may carry.
inline constexpr int64_t kMaxColours = int64_t(1) << 24;

// Insert modes (insertAt).
enum InsertMode : int { kAppend = 0, kInsertBefore = 1, kInsertAfter = 2 };

// The selected colours and where the next insertion goes: the state of the
// colour-effect editor that outlives its window.
class ColourEditor {
public:
    ColourList Tcolortlist;  // the selected colours, in order
    int currentFrameNumber = 0;     // insert position, an index into Tcolortlist
    int insertAt = 0;  // insert mode (InsertMode)
    Frame canvasFrame;           // work canvas, h * w, row-major

    // Insert modes. column is the list grid's current column (0-based).
    void N1();                // append: position := count
    void N2(int column);      // insert before column: position := column
    void N3(int column);      // insert after column: position := column + 1

    // Column the list display selects: min(position, count - 1), not below 0.
    int selected_column() const;

    enum class Added { Ok, NeedWhite };
    // A single-colour ramp k of ramps (rampStartColour): on the RGB channel inserted
    // at the insert position, which advances past it. On the W channel only
    // the white ramps add, appended as (0, 0, 0, L); any other ramp adds
    // nothing and returns NeedWhite (the caller shows the message).
    Added add_single_ramp(const Ramps& ramps, int k, uint8_t channel);
    // A full-colour ramp k (rampEndColour): appended; insert position unchanged.
    void add_full_ramp(const Ramps& ramps, int k);
    // The gradient (see gradient()): appended; insert position unchanged.
    void add_gradient(Colour start, Colour end, int N);
    // c inserted n times at the insert position, which does not move.
    // Throws TavrinoError, adding nothing, when the list would pass kMaxColours.
    void add_custom(Colour c, int n);
    // Colours of a loaded file, inserted in order at the insert position,
    // which advances past them. Throws like add_custom.
    void insert_colours(const ColourList& colours);

    // Removes columns first..last (inclusive, either order, clipped to the
    // list). Zeroes the work canvas when the list and the scene end up empty.
    // Does nothing on an empty list.
    void delete_columns(int first, int last, bool sceneEmpty);
    // Empties the list, position 0; zeroes the work canvas when sceneEmpty.
    void clear(bool sceneEmpty);
    // Work canvas to h * w entries: existing entries kept in order, new ones zero.
    void resize_canvas(int h, int w);

private:
    // Append mode moves the position to the end before every addition;
    // other modes keep it, clipped to the list.
    void prepare_insert();
    void check_room(int64_t n) const;
};

// Refuses counts above this in a colour-list file: 16 M colours (64 MB).
inline constexpr int64_t kMaxCliColours = kMaxColours;

// Colour-list file bytes: int32 count N, then N records r, g, b, w. Records
// missing from a short file are zero colours (their number goes to *padded,
// for a notice); bytes after them are ignored. A negative count, one above
// kMaxCliColours, or a file too short to hold the count throws
// FileFormatError naming fileName (and saying so when the file is a colour
// table text instead).
ColourList read_cli(const QByteArray& bytes, const QString& fileName, qint64* padded = nullptr);
ColourList read_cli(QIODevice& dev, const QString& fileName, qint64* padded = nullptr);
QByteArray cli_bytes(const ColourList& colours);
// Colour table text: r, g, b of each colour with width-padding commas,
// CR LF after every 16th colour.
QByteArray txt_bytes(const ColourList& colours);

// File wrappers. Failures throw TavrinoError naming the file.
ColourList load_cli(const QString& path, qint64* padded = nullptr);
void save_cli(const QString& path, const ColourList& colours);  // replaces the file whole
bool save_txt(const QString& path, const ColourList& colours);   // false (no file) when empty

// Which file the save dialog's name asks for: exactly ".txt" or ".cli".
enum class SaveKind { None, Txt, Cli };
SaveKind save_kind(const QString& fileName);

// Generators. Each writes B frames into a scene from the work canvas canvasFrame
// (resized to the grid when it does not fit), cycling through colours from
// index 0; nothing happens when colours is empty or B <= 0. Return: frames
// written. A beat whose new frames would need more than kMaxNewFrameBytes
// throws TavrinoError before anything changes.
inline constexpr int64_t kMaxNewFrameBytes = int64_t(8) << 30;

// The scene a generator writes into, with the grid it was made for.
struct FrameTarget {
    std::vector<Frame>& frames;
    int h = 0;
    int w = 0;
    uint8_t channel = 0;     // the channel being edited: 0 RGB, 1 W
    int64_t playhead = 0;    // lastFrameNumber: where the left push starts
    int64_t frame_size() const { return int64_t(h) * w; }
};

// What a run changed: the frames it overwrote (their other contents, from
// index `first` on) and how many it appended after them. Undo and redo move
// frames between the scene and this record; nothing is copied.
struct GeneratorRun {
    size_t first = 0;
    std::vector<Frame> overwritten;  // done: the old frames; undone: the new ones
    size_t appended = 0;
    std::vector<Frame> removed;      // undone: the appended frames
};

// Left push (channel-aware, from the playhead, overwriting then appending);
// the others append.
int lmove(const FrameTarget& t, Frame& canvasFrame, const ColourList& colours, int B, GeneratorRun* run = nullptr);
int rmove(const FrameTarget& t, Frame& canvasFrame, const ColourList& colours, int B, GeneratorRun* run = nullptr);
int umove(const FrameTarget& t, Frame& canvasFrame, const ColourList& colours, int B, GeneratorRun* run = nullptr);
int dmove(const FrameTarget& t, Frame& canvasFrame, const ColourList& colours, int B, GeneratorRun* run = nullptr);
int wholeGridEffect(const FrameTarget& t, Frame& canvasFrame, const ColourList& colours, int B, GeneratorRun* run = nullptr);

enum class Generator { Left, Right, Up, Down, Whole };
int run_generator(Generator g, const FrameTarget& t, Frame& canvasFrame, const ColourList& colours, int B,
                  GeneratorRun* run = nullptr);

// Takes a run back (the appended frames go, the overwritten ones return) and
// puts it in again.
void undo_run(std::vector<Frame>& frames, GeneratorRun& run);
void redo_run(std::vector<Frame>& frames, GeneratorRun& run);

}  // namespace effects
