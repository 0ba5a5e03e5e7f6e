// The frame encoder of the SD-card writers: one controller's share of a frame
// turned into the controller's byte layout.
#include "model/ControllerModels.h"
#include "model/Controller.h"
#include "output/SdOutput.h"
#include <QByteArray>
#include <algorithm>
#include <cmath>
#include <cstring>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
// Guards the vector code, which needs x86-64 and GCC-style target attributes and builtins. Without
// it cpu_has refuses Avx2 and Wide, and encode consists of the portable gather alone.
#define TV_SD_X86 1
#endif

namespace sdout {

namespace {

constexpr int kW = kLampW;

// Lets the environment choose the path when the constructor was asked for Auto. Case and outer
// blanks do not matter; an unset or unknown value gives Auto, as does "auto" itself, which
// therefore needs no place in the loop.
FrameEncoder::Path path_from_environment()
{
    const QByteArray v = qgetenv("TAVRINO_SD_ENCODER").trimmed().toLower();
    for (const auto p : {FrameEncoder::Path::Portable, FrameEncoder::Path::Avx2, FrameEncoder::Path::Wide})
        if (v == FrameEncoder::path_name(p))
            return p;
    return FrameEncoder::Path::Auto;
}

}  // namespace

// Both plan functions ask this first, because running an instruction the processor lacks would end
// the program. The answers are kept in statics, so the processor is queried once for each path.
bool FrameEncoder::cpu_has(Path p)
{
    switch (p) {
    case Path::Auto:
    case Path::Portable: return true;
#ifdef TV_SD_X86
    case Path::Avx2: {
        static const bool ok = __builtin_cpu_supports("avx2");
        return ok;
    }
    case Path::Wide: {
        // All three extensions are required since the wide functions are compiled for all three;
        // the byte permutes in wide_chunk come from the last.
        static const bool ok = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                               __builtin_cpu_supports("avx512vbmi");
        return ok;
    }
#else
    case Path::Avx2:
    case Path::Wide: return false;
#endif
    }
    return false;
}

// These strings are also the values path_from_environment accepts, so changing one changes the
// setting.
const char* FrameEncoder::path_name(Path p)
{
    switch (p) {
    case Path::Auto: return "auto";
    case Path::Portable: return "portable";
    case Path::Avx2: return "avx2";
    case Path::Wide: return "wide";
    }
    return "";
}

// Works out everything that depends on the layout and options but not on a frame's colours: byte
// offsets, channel tables, the cell of each position and, if possible, a vector plan. encode then
// just reads these members. The order matters, as the plans are built from the finished offsets,
// shifts, tables and cells. A controller number outside the project throws through at().
FrameEncoder::FrameEncoder(const ExportSource& p, int controller, const ExportOptions& opts, Path path)
{
    const FileGeometry g = geometry_of(p.type);
    m_rgbClass = g.lampType;
    m_G = group_bytes(g.lampType);
    m_P = int(std::max<int64_t>(g.P, 0));
    m_groups = std::max<int64_t>(g.groups(), 0);
    m_length = std::max<int64_t>(g.L(), 0);
    // A "W" position takes three cells, one for each slot a channel can name; other lamps take one
    // cell per position.
    m_cellsPerGroup = m_rgbClass == kW ? 3 : 1;

    int stride = 0;
    const Layout layout = layout_of(g.modelIndex, g.lampType, &stride);
    // The strides are the model's port counts; using P keeps every byte
    // inside its group even for a project whose port count does not match.
    if (layout != Layout::Sequential)
        stride = m_P;
    // One group's byte map: entry B * G + j is where byte j of port B lands. It is the same for
    // each group, so encoding adds just the group's start.
    m_offsets.assign(size_t(m_P) * size_t(m_G), 0);
    for (int B = 0; B < m_P; ++B)
        for (int j = 0; j < m_G; ++j)
            m_offsets[size_t(B * m_G + j)] = group_offset(layout, stride, m_P, m_G, B, j);

    // Channel j sends colour source channelOrder[j].ID; the "W" lamp has no fourth
    // value for a channel set to W, so that channel sends 0.
    for (int j = 0; j < 4; ++j) {
        const int id = opts.output.channelOrder[size_t(j)].ID;
        // A constant channel ignores the frame: its table is filled with one value, so the shift
        // and slot of 0 chosen below have no effect on the result.
        const bool constant = id < 0 || id > 3 || (m_rgbClass == kW && id == 3);
        // The shift picks a byte of the 32-bit colour value: ID 2 gives 16. For "W" the byte is
        // fixed at the top one, shift 24, and the ID instead picks which of the three cells to
        // read.
        m_shift[size_t(j)] = constant ? 0 : (m_rgbClass == kW ? 24 : 8 * id);
        m_slot[size_t(j)] = m_rgbClass == kW && !constant ? id : 0;
        // The maximum is looked up by colour ID, not by channel number, so it stays with its
        // colour when the order changes.
        const uint8_t mx = constant ? 0 : opts.output.colourMax[size_t(id)];
        // Scaling and the conversion by channel_byte are folded into one 256-entry table per
        // channel, which leaves a single lookup per byte while encoding.
        for (int v = 0; v < 256; ++v)
            m_table[size_t(j)][size_t(v)] = constant ? channel_byte(0, opts.pwm) : channel_byte(scale(uint8_t(v), mx), opts.pwm);
    }

    // Cell index of every position (or -1): no dot, or a point outside the
    // frame, reads as black, which encodes exactly like a blank position.
    m_frameCells = std::max<int64_t>(p.frame_size(), 0);
    // Ordered by group, then port, then cell within the position, which is the order the encoders
    // read. With 4 ports and one cell each, group 2 of port 1 is entry 9. Ports and positions the
    // controller does not have keep -1 and encode as black.
    m_cells.assign(size_t(m_groups * m_P * m_cellsPerGroup), -1);
    const Controller& c = *p.controllers.at(size_t(controller));
    const int w = p.w;
    for (int B = 0; B < m_P && B < int(c.ports.size()); ++B) {
        const auto& dots = c.ports[size_t(B)].points;
        for (int64_t gi = 0; gi < m_groups; ++gi) {
            for (int k = 0; k < m_cellsPerGroup; ++k) {
                const int64_t pos = gi * m_cellsPerGroup + k;
                if (pos >= int64_t(dots.size()))
                    break;
                const float fx = dots[size_t(pos)].cellPos.x, fy = dots[size_t(pos)].cellPos.y;
                // Row times width plus column: width 10, x 3, y 2 gives cell 23. The sum stays a
                // double until the range test has passed, because converting a NaN or an outsize
                // value to an integer is undefined.
                const double idx = std::trunc(double(w) * double(fy) + double(fx));
                if (std::isfinite(idx) && idx >= 0 && idx < double(m_frameCells))
                    m_cells[size_t((gi * m_P + B) * m_cellsPerGroup + k)] = int32_t(idx);
            }
        }
    }

    // A path named by the caller beats the environment. Auto tries Wide first and Avx2 second, but
    // a Wide that was asked for by name and cannot be planned does not go on to Avx2.
    if (path == Path::Auto)
        path = path_from_environment();
    const bool wide = (path == Path::Auto || path == Path::Wide) && plan_wide();
    if (!wide && (path == Path::Auto || path == Path::Avx2))
        plan_avx2();
}

// Leaves the members alone when it refuses. Otherwise it prepares the byte permutation, the
// channel masks and the list of 16-cell runs that wide_encode uses.
bool FrameEncoder::plan_wide()
{
    // 16 positions fill whole groups for every port count (1, 2, 4, 8).
    if (!cpu_has(Path::Wide) || m_rgbClass == kW || m_P <= 0 || 16 % m_P != 0 || m_frameCells > INT32_MAX)
        return false;
    m_path = Path::Wide;
    const int groupsPerChunk = 16 / m_P;
    for (int gg = 0; gg < groupsPerChunk; ++gg)
        for (int B = 0; B < m_P; ++B)
            for (int j = 0; j < m_G; ++j) {
                // o is the byte's place in the 16 * G output bytes, and the entry stored there is
                // its source among the 64 colour bytes. With 4 ports, group 1, port 2 and a shift
                // of 8, the source is colour 6, byte 25.
                const int o = gg * m_P * m_G + m_offsets[size_t(B * m_G + j)];
                m_perm[size_t(o)] = uint8_t((gg * m_P + B) * 4 + m_shift[size_t(j)] / 8);
                // Bit o marks an output byte as belonging to channel j, so wide_chunk can take
                // that byte from table j.
                m_channelMask[size_t(j)] |= uint64_t(1) << o;
            }
    // Wiring runs along rows, so 16 positions often sit on 16 neighbouring
    // cells, forwards or backwards: one load instead of a gather.
    const int64_t chunks = m_groups * m_P / 16;
    m_runStart.assign(size_t(chunks), -1);
    m_runBackwards.assign(size_t(chunks), 0);
    for (int64_t c = 0; c < chunks; ++c) {
        const int32_t* cl = m_cells.data() + c * 16;
        // Testing the lowest cell of either direction keeps out runs of blank positions, whose
        // cells are all -1.
        bool up = cl[0] >= 0, down = cl[15] >= 0;
        for (int k = 1; k < 16; ++k) {
            up = up && cl[k] == cl[0] + k;
            down = down && cl[k] == cl[0] - k;
        }
        if (up || down) {
            // The lowest cell is kept for both directions, since a load starts there. Cells 40 to
            // 55 and cells 55 down to 40 both store 40; the second also sets the backwards flag.
            m_runStart[size_t(c)] = up ? cl[0] : cl[15];
            m_runBackwards[size_t(c)] = down && !up;
        }
    }
    plan_rows();
    // Channels with the same table (equal maxima, the usual case) share one lookup.
    m_wideTables = m_G;
    if (std::all_of(m_table.begin() + 1, m_table.begin() + m_G, [&](const auto& t) { return t == m_table[0]; })) {
        m_wideTables = 1;
        // With one shared table a single pass must fill each output byte, so the mask built above
        // for channel 0 is widened to all 64 bits.
        m_channelMask[0] = ~uint64_t(0);
    }
    return true;
}

// Prepares the shuffles for blocks of 8 colours and finds out whether plain bit reversal can
// replace the table lookups. Unlike plan_wide it also accepts "W" lamps.
bool FrameEncoder::plan_avx2()
{
    // A block of 8 colours holds whole groups when P divides 8.
    if (!cpu_has(Path::Avx2) || m_P <= 0 || 8 % m_P != 0 || m_frameCells > INT32_MAX)
        return false;
    m_path = Path::Avx2;
    const int P = m_P, G = m_G;
    // A shuffle index with its top bit set produces 0. Entries left at 0x80 thus add nothing when
    // put joins its two shuffles with an OR.
    m_shuffle.fill(0x80);
    for (int o = 0; o < 8 * G; ++o) {
        const int gg = o / (P * G), within = o % (P * G);
        int B = 0, j = 0;
        // Searches the offsets backwards, from output byte to port and channel. The search ends
        // because group_offset must give each byte of a group to one pair; a layout that left a
        // byte out would run past the table.
        while (m_offsets[size_t(B * G + j)] != within)
            if (++j == G) {
                j = 0;
                ++B;
            }
        // The byte's place in the block: colour d's byte; for "W" the white of
        // colour d, 4 a lane from each of the three vectors.
        int s = (gg * P + B) * 4 + m_shift[size_t(j)] / 8;
        if (m_rgbClass == kW) {
            // d is the position among the block's 24. Position 13 sits in vector 1, upper lane,
            // second place, so its white is byte 16 + 4 + 1 = 21, matching how avx2_encode_white
            // packs them.
            const int d = (gg * P + B) * 3 + m_slot[size_t(j)];
            s = d % 8 / 4 * 16 + d / 8 * 4 + d % 4;
        }
        // Byte shuffles cannot cross a 16-byte lane. A source in the output byte's own lane goes
        // into the first 32 entries; otherwise it goes into the second 32, which put applies to
        // the vector with its lanes swapped. Source 21 for output 3 becomes entry 35 with value 5.
        m_shuffle[size_t(o + (s / 16 == o / 16 ? 0 : 32))] = uint8_t(s % 16);
        m_byteChannel[size_t(o)] = uint8_t(j);
    }

    // Tables that only reverse the bits, perhaps inverted, or send a constant.
    std::array<uint8_t, 256> reversed{};
    for (int v = 0; v < 256; ++v)
        reversed[size_t(v)] = reverse_bits(uint8_t(v));
    std::array<uint8_t, 4> keep{}, flip{};
    m_reversalOnly = true;
    for (int j = 0; j < G; ++j) {
        const auto& t = m_table[size_t(j)];
        const bool constant = std::all_of(t.begin(), t.end(), [&](uint8_t v) { return v == t[0]; });
        keep[size_t(j)] = constant ? 0x00 : 0xFF;
        // The result is (reversed & keep) ^ flip. A table running 0xFF, 0x7F and so on gets flip
        // 0xFF, and value 1 checks out as 0x80 ^ 0xFF = 0x7F. A constant table keeps no bits and
        // sends its value through flip.
        flip[size_t(j)] = constant ? t[0] : uint8_t(t[0] ^ reversed[0]);
        // One entry that does not fit clears the flag for all channels, and put then uses the
        // tables.
        for (int v = 0; v < 256 && m_reversalOnly; ++v)
            m_reversalOnly = t[size_t(v)] == uint8_t((reversed[size_t(v)] & keep[size_t(j)]) ^ flip[size_t(j)]);
    }
    // Spreads the per-channel values over the block's bytes, so put can apply them to a whole
    // vector at once.
    for (int o = 0; o < 8 * G; ++o) {
        m_keep[size_t(o)] = keep[m_byteChannel[size_t(o)]];
        m_flip[size_t(o)] = flip[m_byteChannel[size_t(o)]];
    }

    // "W" lamps have three cells per position, which is not the cell order plan_rows reads.
    if (m_rgbClass != kW)
        plan_rows();
    return true;
}

// Finds, for each run of 8 groups, the ports whose 8 cells are neighbours. Both vector plans use
// it; on a port count it does not take, the row lists stay empty and wide_encode works by chunks
// alone.
void FrameEncoder::plan_rows()
{
    // Port counts 1, 2, 4 and 8 only.
    if (m_P <= 0 || 8 % m_P != 0)
        return;
    // Wiring runs along rows: the 8 positions of a port in 8 groups are often
    // 8 neighbouring cells, forwards or backwards, read with one load.
    const int P = m_P;
    const int64_t rows = m_groups / 8;
    m_rowStart.assign(size_t(rows * P), -1);
    m_rowsBackwards.assign(size_t(rows), 0);
    m_rowsAll.assign(size_t(rows), 0);
    for (int64_t r = 0; r < rows; ++r) {
        bool all = true;
        for (int B = 0; B < P; ++B) {
            // Steps from group to group within one port: with 4 ports, run 1, port 3, position 2
            // is entry (8 + 2) * 4 + 3 = 43.
            auto cell = [&](int k) { return m_cells[size_t((r * 8 + k) * P + B)]; };
            bool up = cell(0) >= 0, down = cell(7) >= 0;
            for (int k = 1; k < 8; ++k) {
                up = up && cell(k) == cell(0) + k;
                down = down && cell(k) == cell(0) - k;
            }
            if (up || down) {
                // As in plan_wide, the lowest cell is stored for both directions, and bit B of the
                // run's byte records that port B goes backwards.
                m_rowStart[size_t(r * P + B)] = up ? cell(0) : cell(7);
                if (!up)
                    m_rowsBackwards[size_t(r)] |= uint8_t(1u << B);
            }
            all = all && (up || down);
        }
        // The fast read needs a row from each port, so one scattered port sends the whole run to
        // single loads.
        m_rowsAll[size_t(r)] = all;
    }
}

// The portable encoder, with G bytes per port and group and N cells per position. It checks each
// cell against the frame size n, so it can take a frame shorter than the layout expects. The
// vector paths also use it for the groups they leave over, passing cells and out already moved to
// the first of those.
template <int G, int N>
static void gather(const Colour* f, int64_t n, const int32_t* cells, int64_t groups, int P, const int32_t* offsets,
                   const std::array<std::array<uint8_t, 256>, 4>& tab, const std::array<int, 4>& shift,
                   const std::array<int, 4>& slot, uint8_t* out)
{
    const int64_t groupBytes = int64_t(P) * G;
    constexpr int64_t kAhead = 64;  // groups; see the prefetch in wide_gather
    for (int64_t gi = 0; gi < groups; ++gi) {
        // Every eighth group asks for the cells of the group 64 further on. cells has already
        // advanced to the current group, so the distance is counted from there.
        if ((gi & 7) == 0 && gi + kAhead < groups)
            for (int k = 0; k < P * N; ++k)
                if (const int32_t c = cells[kAhead * P * N + k]; c >= 0 && c < n)
                    __builtin_prefetch(f + c);
        uint8_t* o = out + gi * groupBytes;
        for (int B = 0; B < P; ++B, cells += N) {
            uint32_t v[N];
            for (int k = 0; k < N; ++k) {
                const int32_t c = cells[k];
                v[k] = (c >= 0 && c < n) ? f[c].value() : 0u;
            }
            // The offsets restart for each port and are relative to the group's start, so the
            // bytes land in layout order although the ports are read in turn.
            const int32_t* off = offsets + B * G;
            // With one cell per position the slot is left out of the index; with three it picks
            // the cell whose white this channel sends.
            for (int j = 0; j < G; ++j)
                o[off[j]] = tab[size_t(j)][(v[N == 1 ? 0 : slot[size_t(j)]] >> shift[size_t(j)]) & 0xFF];
        }
    }
}

#ifdef TV_SD_X86
namespace {

// Borrowed pointers into the encoder and the frame, gathered for one encode call; nothing here
// owns memory. The three row pointers are null for "W" lamps.
struct Avx2Frame {
    const Colour* f;
    const int32_t* cells;
    const int32_t* rowStart;
    const uint8_t* rowsBackwards;
    const uint8_t* rowsAll;
    int64_t rows;  // runs of 8 groups; for "W" blocks of 24 positions
    const uint8_t* shuffle;
    const uint8_t* keep;
    const uint8_t* flip;
    const uint8_t* byteChannel;
    const uint8_t* table;  // 4 x 256
    bool reversalOnly;
    uint8_t* out;
    // One past the output buffer, which put needs to decide whether a full 32-byte store still
    // fits.
    uint8_t* end;
};

// Rows of 8 positions per port to blocks of 8 colours in (position, port) order.
template <int P>
__attribute__((target("avx2"))) inline void transpose(const __m256i* r, __m256i* b)
{
    if constexpr (P == 1) {
        b[0] = r[0];
    } else if constexpr (P == 2) {
        // Unpacking works within each lane: t0 holds positions 0, 1 and 4, 5 of both ports, t1
        // holds 2, 3 and 6, 7. Joining the low lanes gives positions 0 to 3, joining the high
        // lanes 4 to 7.
        const __m256i t0 = _mm256_unpacklo_epi32(r[0], r[1]), t1 = _mm256_unpackhi_epi32(r[0], r[1]);
        b[0] = _mm256_permute2x128_si256(t0, t1, 0x20);
        b[1] = _mm256_permute2x128_si256(t0, t1, 0x31);
    } else {
        // Four ports at a time: u[k] holds positions k (low lane) and k + 4.
        __m256i u[2][4];
        for (int h = 0; h < P / 4; ++h) {
            const __m256i* q = r + 4 * h;
            const __m256i t0 = _mm256_unpacklo_epi32(q[0], q[1]), t1 = _mm256_unpacklo_epi32(q[2], q[3]);
            const __m256i t2 = _mm256_unpackhi_epi32(q[0], q[1]), t3 = _mm256_unpackhi_epi32(q[2], q[3]);
            // Pairs of ports become fours: u[h][0] now has position 0 of four ports in its low
            // lane and position 4 in its high lane.
            u[h][0] = _mm256_unpacklo_epi64(t0, t1);
            u[h][1] = _mm256_unpackhi_epi64(t0, t1);
            u[h][2] = _mm256_unpacklo_epi64(t2, t3);
            u[h][3] = _mm256_unpackhi_epi64(t2, t3);
        }
        if constexpr (P == 4) {
            // A block holds two positions of four ports, so the low lanes supply positions 0 to 3
            // and the high lanes 4 to 7.
            b[0] = _mm256_permute2x128_si256(u[0][0], u[0][1], 0x20);
            b[1] = _mm256_permute2x128_si256(u[0][2], u[0][3], 0x20);
            b[2] = _mm256_permute2x128_si256(u[0][0], u[0][1], 0x31);
            b[3] = _mm256_permute2x128_si256(u[0][2], u[0][3], 0x31);
        } else {
            // With 8 ports a block is one position: ports 0 to 3 come from u[0], ports 4 to 7 from
            // u[1].
            for (int k = 0; k < 4; ++k) {
                b[k] = _mm256_permute2x128_si256(u[0][k], u[1][k], 0x20);
                b[k + 4] = _mm256_permute2x128_si256(u[0][k], u[1][k], 0x31);
            }
        }
    }
}

// The same kind of borrowed bundle for the wide path. It serves both ways of finding neighbours:
// runs of 16 positions across the ports, and rows of 8 positions per port.
struct WideFrame {
    const Colour* f;
    const int32_t* cells;
    const int32_t* runStart;
    const uint8_t* runBackwards;
    const int32_t* rowStart;
    const uint8_t* rowsBackwards;
    const uint8_t* rowsAll;
    int64_t rows;   // runs of 8 groups
    int64_t count;  // positions
    int G;
    int tables;
    const uint8_t* perm;
    const uint64_t* channelMask;
    const std::array<std::array<uint8_t, 256>, 4>* tab;
    uint8_t* out;
};

struct WideConstants {
    // Each 256-entry table as four 64-byte quarters: two 128-entry lookups,
    // chosen by bit 7 of the index.
    __m512i q[4][4];
    __m512i perm;
    // Limits each store to the 16 * G bytes a chunk really produces.
    __mmask64 store;
};

// 16 colours in (group, port) order to 16 * G frame bytes.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline void wide_chunk(const WideFrame& a, const WideConstants& k,
                                                                             __m512i colours, uint8_t* out)
{
    // Moves each colour byte to its output place first, so the lookups below work in place and the
    // channel masks can refer to output bytes.
    const __m512i bytes = _mm512_maskz_permutexvar_epi8(~__mmask64(0), k.perm, colours);
    const __mmask64 top = _mm512_movepi8_mask(bytes);
    __m512i res = _mm512_setzero_si512();
    for (int j = 0; j < a.tables; ++j) {
        // This lookup uses the low 7 bits of an index, so both halves are read and the top bit
        // chooses. Value 200 reads entry 72 of each half and takes it from the upper one.
        const __m512i lo = _mm512_permutex2var_epi8(k.q[j][0], bytes, k.q[j][1]);
        const __m512i hi = _mm512_permutex2var_epi8(k.q[j][2], bytes, k.q[j][3]);
        // Takes just channel j's bytes from this table and leaves those of earlier channels in
        // place.
        res = _mm512_mask_blend_epi8(a.channelMask[j], res, _mm512_mask_blend_epi8(top, lo, hi));
    }
    // With three bytes per position the last 16 of the 64 must not be written, as they belong to
    // the next chunk or lie past the buffer.
    _mm512_mask_storeu_epi8(out, k.store, res);
}

__attribute__((target("avx512f,avx512bw,avx512vbmi"))) inline __m512i wide_gather(const WideFrame& a, int64_t i)
{
    // The 16 positions come from up to 16 separate runs of cells; the
    // hardware prefetcher follows few of them, so ask ahead.
    constexpr int64_t kAhead = 16 * 48;
    // i moves in steps of 16, so this runs for every other chunk, 768 positions ahead, and stops
    // where the cell list would end.
    if ((i & 31) == 0 && i + kAhead + 16 <= a.count)
        for (int k = 0; k < 16; ++k)
            if (const int32_t c = a.cells[i + kAhead + k]; c >= 0)
                _mm_prefetch(reinterpret_cast<const char*>(a.f + c), _MM_HINT_T0);
    // Single loads: vpgatherdd measured slower here, and is slowed further
    // by microcode on some processors.
    const int32_t* c = a.cells + i;
    // Just blanks are tested. Cells are below m_frameCells by construction, and encode takes this
    // path only for a frame at least that large.
    auto at = [&](int k) { return c[k] >= 0 ? int(a.f[c[k]].value()) : 0; };
    const __m512i low = _mm512_castsi256_si512(_mm256_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7)));
    return _mm512_mask_inserti64x4(low, __mmask8(0xFF), low,
                                   _mm256_setr_epi32(at(8), at(9), at(10), at(11), at(12), at(13), at(14), at(15)), 1);
}

// Returns the number of positions done (a multiple of 16); the rest is left
// to the scalar gather. With RowPorts (2, 4 or 8 ports) 8 groups whose ports
// all run along neighbouring cells are read with one load per port.
template <int RowPorts>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) int64_t wide_encode(const WideFrame& a)
{
    WideConstants k;
    for (int j = 0; j < 4; ++j)
        for (int h = 0; h < 4; ++h)
            k.q[j][h] = _mm512_loadu_si512((*a.tab)[size_t(j)].data() + 64 * h);
    k.perm = _mm512_loadu_si512(a.perm);
    // Three bytes per position set the low 48 bits. Four would need a shift by 64, which is
    // undefined, so the full mask is given directly.
    k.store = a.G == 4 ? ~__mmask64(0) : (__mmask64(1) << (16 * a.G)) - 1;
    const int G = a.G;
    int64_t i = 0;
    if constexpr (RowPorts > 1) {
        const __m256i backwards = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
        // One run of 8 groups is RowPorts / 2 chunks: 4 ports make 32 positions, or two chunks. i
        // moves on in step with r, so the loop below starts exactly where the rows end.
        for (int64_t r = 0; r < a.rows; ++r, i += 8 * RowPorts) {
            if (!a.rowsAll[r]) {
                // One scattered port is enough to come here; cells are then in chunk order already
                // and need no transposing.
                for (int c = 0; c < RowPorts / 2; ++c)
                    wide_chunk(a, k, wide_gather(a, i + 16 * c), a.out + (i + 16 * c) * G);
                continue;
            }
            __m256i row[RowPorts], blk[RowPorts];
            const int32_t* start = a.rowStart + r * RowPorts;
            const unsigned back = a.rowsBackwards[r];
            for (int B = 0; B < RowPorts; ++B) {
                // The start is the row's lowest cell for either direction, so the same load fits
                // both and a backwards row is turned round afterwards.
                row[B] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.f + start[B]));
                if (back & (1u << B))
                    row[B] = _mm256_permutevar8x32_epi32(row[B], backwards);
            }
            transpose<RowPorts>(row, blk);
            for (int c = 0; c < RowPorts / 2; ++c) {
                // The masked form: the plain one reads an undefined register GCC warns about.
                const __m512i low = _mm512_castsi256_si512(blk[2 * c]);
                wide_chunk(a, k, _mm512_mask_inserti64x4(low, __mmask8(0xFF), low, blk[2 * c + 1], 1),
                           a.out + (i + 16 * c) * G);
            }
        }
    }
    // Arguments run from the highest element down, so element 0 receives index 15 and the order is
    // reversed.
    const __m512i reversed = _mm512_set_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    // Handles the chunks after the last whole row run, or all chunks when RowPorts is 1. i stays a
    // multiple of 16, which makes i / 16 the index of the planned run.
    for (; i + 16 <= a.count; i += 16) {
        const int32_t run = a.runStart[i / 16];
        __m512i colours;
        if (run >= 0) {
            colours = _mm512_loadu_si512(a.f + run);
            if (a.runBackwards[i / 16])
                colours = _mm512_maskz_permutexvar_epi32(__mmask16(0xFFFF), reversed, colours);
        } else {
            colours = wide_gather(a, i);
        }
        wide_chunk(a, k, colours, a.out + i * G);
    }
    return i;
}

// Shuffled colour bytes of one block to frame bytes, and the store.
struct Avx2Block {
    // own and other are the two halves of the planned shuffle: sources in the same lane and
    // sources in the opposite one.
    __m256i own, other, keep, flip;
    // One table pointer per output byte, so the lookup does not have to work out the channel
    // again.
    const uint8_t* tables[32];
    bool lookup;
    uint8_t* end;

    __attribute__((target("avx2"))) explicit Avx2Block(const Avx2Frame& a)
    {
        own = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.shuffle));
        other = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.shuffle + 32));
        keep = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.keep));
        flip = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.flip));
        for (int i = 0; i < 32; ++i)
            tables[i] = a.table + 256 * a.byteChannel[i];
        lookup = !a.reversalOnly;
        end = a.end;
    }

    // Turns one block into Bytes frame bytes at o: arrange the bytes, then convert them by table
    // or by bit reversal. Blocks must be written in rising order, because a 24-byte block may be
    // stored as 32 bytes.
    template <int Bytes>
    __attribute__((target("avx2"))) void put(__m256i x, uint8_t* o) const
    {
        // 0x4E swaps the two lanes. Each output byte has a real index in one shuffle and 0x80 in
        // the other, so the OR joins them without a clash.
        __m256i y = _mm256_or_si256(_mm256_shuffle_epi8(x, own),
                                    _mm256_shuffle_epi8(_mm256_permute4x64_epi64(x, 0x4E), other));
        if (lookup) {
            // Looked up byte by byte, 8 bytes per store: local copies keep
            // the compiler from reloading after every byte written.
            alignas(32) uint8_t v[32];
            _mm256_store_si256(reinterpret_cast<__m256i*>(v), y);
            // Writes exactly Bytes bytes, so this branch needs no look at end.
            for (int i = 0; i < Bytes; i += 8) {
                uint64_t word = 0;
                for (int k = 0; k < 8; ++k)
                    word |= uint64_t(tables[i + k][v[i + k]]) << (8 * k);
                std::memcpy(o + i, &word, 8);
            }
            return;
        }
        // Bit reversal by nibbles: the low nibble reversed into the high one and back.
        const __m256i fromLow = _mm256_setr_epi8(0x00, char(0x80), 0x40, char(0xC0), 0x20, char(0xA0), 0x60, char(0xE0),
                                                 0x10, char(0x90), 0x50, char(0xD0), 0x30, char(0xB0), 0x70, char(0xF0),
                                                 0x00, char(0x80), 0x40, char(0xC0), 0x20, char(0xA0), 0x60, char(0xE0),
                                                 0x10, char(0x90), 0x50, char(0xD0), 0x30, char(0xB0), 0x70, char(0xF0));
        const __m256i fromHigh = _mm256_setr_epi8(0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15,  //
                                                  0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15);
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        // The shift works on 16-bit units and drags in bits of the neighbouring byte; the mask
        // removes them.
        const __m256i lo = _mm256_and_si256(y, nibble), hi = _mm256_and_si256(_mm256_srli_epi16(y, 4), nibble);
        // For 0x12 the low nibble 2 gives 0x40 and the high nibble 1 gives 0x08, together 0x48,
        // the bits of 0x12 in reverse.
        y = _mm256_or_si256(_mm256_shuffle_epi8(fromLow, lo), _mm256_shuffle_epi8(fromHigh, hi));
        y = _mm256_xor_si256(_mm256_and_si256(y, keep), flip);
        // A 24-byte block may spill 8 bytes, which the next block or the code after the loop
        // overwrites. Near the end of the buffer it is stored as 16 + 8 bytes instead.
        if (Bytes == 32 || o + 32 <= end) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), y);
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(y));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 16), _mm256_extracti128_si256(y, 1));
        }
    }
};

// Encodes whole runs of 8 groups; encode passes the remaining groups to gather. P and G are
// template arguments, so the block count and size are fixed in each instance.
template <int P, int G>
__attribute__((target("avx2"))) void avx2_encode(const Avx2Frame& a)
{
    const Avx2Block put(a);
    const __m256i backwards = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    constexpr int kBlock = 8 * G;
    constexpr int64_t kAheadRows = 96 / P;  // 768 positions
    uint8_t* o = a.out;
    for (int64_t r = 0; r < a.rows; ++r) {
        __m256i blk[P];
        const int32_t* cl = a.cells + r * 8 * P;
        // Neighbouring cells arrive as one row per port and must be transposed into block order;
        // single loads below follow the cell list, which has that order already.
        if (a.rowsAll[r]) {
            __m256i row[P];
            const int32_t* start = a.rowStart + r * P;
            const unsigned back = a.rowsBackwards[r];
            for (int B = 0; B < P; ++B) {
                row[B] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.f + start[B]));
                if (back & (1u << B))
                    row[B] = _mm256_permutevar8x32_epi32(row[B], backwards);
            }
            transpose<P>(row, blk);
        } else {
            // Scattered cells: asked for well ahead, as the wide path does,
            // then read one by one (see wide_gather).
            if (r + kAheadRows < a.rows)
                for (int k = 0; k < 8 * P; k += 2)
                    if (const int32_t c = cl[kAheadRows * 8 * P + k]; c >= 0)
                        _mm_prefetch(reinterpret_cast<const char*>(a.f + c), _MM_HINT_T0);
            for (int b = 0; b < P; ++b) {
                const int32_t* c = cl + 8 * b;
                auto at = [&](int k) { return c[k] >= 0 ? int(a.f[c[k]].value()) : 0; };
                blk[b] = _mm256_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
            }
        }
        // A run makes P blocks of 8 colours, and o advances by 8 * G for each, so the output is
        // filled without gaps.
        for (int b = 0; b < P; ++b, o += kBlock)
            put.template put<kBlock>(blk[b], o);
    }
}

// "W" lamps: blocks of 24 colours in (group, port, position) order; their
// white bytes, 4 a lane from each of three vectors, shuffled into 24 frame bytes.
__attribute__((target("avx2"))) void avx2_encode_white(const Avx2Frame& a)
{
    const Avx2Block put(a);
    __m256i white[3];
    for (int i = 0; i < 3; ++i) {
        alignas(32) int8_t m[32];
        // Vector i puts its four whites per lane into bytes 4 * i to 4 * i + 3: for i = 1, bytes 4
        // to 7 take source bytes 3, 7, 11 and 15. The rest become 0, so the three results can be
        // joined with an OR.
        for (int k = 0; k < 32; ++k)
            m[k] = k % 16 / 4 == i ? int8_t(k % 4 * 4 + 3) : int8_t(-128);
        white[i] = _mm256_load_si256(reinterpret_cast<const __m256i*>(m));
    }
    constexpr int64_t kAhead = 32;  // blocks
    uint8_t* o = a.out;
    for (int64_t r = 0; r < a.rows; ++r, o += 24) {
        const int32_t* cl = a.cells + r * 24;
        if (r + kAhead < a.rows)
            for (int k = 0; k < 24; k += 2)
                if (const int32_t c = cl[kAhead * 24 + k]; c >= 0)
                    _mm_prefetch(reinterpret_cast<const char*>(a.f + c), _MM_HINT_T0);
        __m256i w = _mm256_setzero_si256();
        for (int i = 0; i < 3; ++i) {
            const int32_t* c = cl + 8 * i;
            auto at = [&](int k) { return c[k] >= 0 ? int(a.f[c[k]].value()) : 0; };
            const __m256i x = _mm256_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
            w = _mm256_or_si256(w, _mm256_shuffle_epi8(x, white[i]));
        }
        put.put<24>(w, o);
    }
}

}  // namespace
#endif

// Writes one frame for this controller; out must have room for m_length bytes. The vector paths
// skip the upper bound check on cells, so a frame with fewer than m_frameCells colours goes to the
// portable gather whatever was planned.
void FrameEncoder::encode(const Frame& f, uint8_t* out) const
{
    const int64_t n = int64_t(f.size());
#ifdef TV_SD_X86
    // Past the frame's end cells read as black: only the portable path checks.
    if (m_path == Path::Wide && n >= m_frameCells) {
        const WideFrame a{f.data(), m_cells.data(), m_runStart.data(), m_runBackwards.data(),
                          m_rowStart.data(), m_rowsBackwards.data(), m_rowsAll.data(), int64_t(m_rowsAll.size()),
                          m_groups * m_P, m_G, m_wideTables, m_perm.data(), m_channelMask.data(), &m_table, out};
        // The row version exists for 2, 4 and 8 ports; other counts use the instance without a row
        // part.
        const int64_t done = m_P == 8   ? wide_encode<8>(a)
                             : m_P == 4 ? wide_encode<4>(a)
                             : m_P == 2 ? wide_encode<2>(a)
                                        : wide_encode<1>(a);
        // done is a multiple of 16 and the port count divides 16, so this is a whole number of
        // groups. 10 groups of 4 ports are 40 positions: 32 are done, g0 is 8, and gather finishes
        // two groups.
        const int64_t g0 = done / m_P;
        const int64_t off = done * m_G;
        if (m_G == 4)
            gather<4, 1>(f.data(), n, m_cells.data() + done, m_groups - g0, m_P, m_offsets.data(), m_table, m_shift,
                         m_slot, out + off);
        else
            gather<3, 1>(f.data(), n, m_cells.data() + done, m_groups - g0, m_P, m_offsets.data(), m_table, m_shift,
                         m_slot, out + off);
        return;
    }
    // A block covers 8 / P groups of 24 cells. With 4 ports and 5 groups, two blocks cover 4
    // groups, so done is 48, which counts cells and bytes alike because each cell position yields
    // one byte.
    if (m_path == Path::Avx2 && n >= m_frameCells && m_rgbClass == kW) {
        // 24 positions a block: 8 / P groups.
        const int64_t blocks = m_groups * m_P / 8, g0 = blocks * 8 / m_P, done = g0 * m_P * 3;
        const Avx2Frame a{f.data(), m_cells.data(), nullptr, nullptr, nullptr, blocks, m_shuffle.data(),
                          m_keep.data(), m_flip.data(), m_byteChannel.data(), m_table[0].data(), m_reversalOnly,
                          out, out + m_length};
        avx2_encode_white(a);
        gather<3, 3>(f.data(), n, m_cells.data() + done, m_groups - g0, m_P, m_offsets.data(), m_table, m_shift,
                     m_slot, out + done);
        // Must come after the blocks, as it also clears what the last 32-byte store may have
        // spilled past the groups.
        const int64_t used = m_groups * m_P * 3;
        if (used < m_length)
            std::fill(out + used, out + m_length, uint8_t(0));
        return;
    }
    if (m_path == Path::Avx2 && n >= m_frameCells) {
        const int64_t rows = m_groups / 8;
        const Avx2Frame a{f.data(), m_cells.data(), m_rowStart.data(), m_rowsBackwards.data(), m_rowsAll.data(),
                          rows, m_shuffle.data(), m_keep.data(), m_flip.data(), m_byteChannel.data(),
                          m_table[0].data(), m_reversalOnly, out, out + m_length};
        using Fn = void (*)(const Avx2Frame&);
        // Indexed by port count less one. The null entries are the counts plan_avx2 refuses, so
        // its port test and these tables must change together.
        static constexpr Fn three[] = {avx2_encode<1, 3>, avx2_encode<2, 3>, nullptr, avx2_encode<4, 3>,
                                       nullptr, nullptr, nullptr, avx2_encode<8, 3>};
        static constexpr Fn four[] = {avx2_encode<1, 4>, avx2_encode<2, 4>, nullptr, avx2_encode<4, 4>,
                                      nullptr, nullptr, nullptr, avx2_encode<8, 4>};
        (m_G == 4 ? four : three)[m_P - 1](a);
        // The runs cover g0 whole groups. The rest start at cell g0 * P and, in the output, at G
        // times that.
        const int64_t g0 = rows * 8, done = g0 * m_P;
        if (m_G == 4)
            gather<4, 1>(f.data(), n, m_cells.data() + done, m_groups - g0, m_P, m_offsets.data(), m_table, m_shift,
                         m_slot, out + done * 4);
        else
            gather<3, 1>(f.data(), n, m_cells.data() + done, m_groups - g0, m_P, m_offsets.data(), m_table, m_shift,
                         m_slot, out + done * 3);
        return;
    }
#endif
    // Reached on the portable path, for frames too short for the vector paths and in builds
    // without vector code; here gather encodes all groups from the start.
    if (m_rgbClass == kW) {
        gather<3, 3>(f.data(), n, m_cells.data(), m_groups, m_P, m_offsets.data(), m_table, m_shift, m_slot, out);
        // Positions past the last whole group of three are not sent.
        const int64_t used = m_groups * m_P * 3;
        if (used < m_length)
            std::fill(out + used, out + m_length, uint8_t(0));
    } else if (m_G == 4) {
        gather<4, 1>(f.data(), n, m_cells.data(), m_groups, m_P, m_offsets.data(), m_table, m_shift, m_slot, out);
    } else {
        gather<3, 1>(f.data(), n, m_cells.data(), m_groups, m_P, m_offsets.data(), m_table, m_shift, m_slot, out);
    }
}

}  // namespace sdout
