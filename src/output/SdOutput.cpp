#include "output/SdOutput.h"
#include "model/NewProject.h"
#include "model/Project.h"
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <system_error>
#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TV_SD_WIDE 1
#endif

namespace sdout {

namespace {

enum Model { QX_W, QX_A, QX_B, QX_C, QX_D, QX_E };
constexpr int kRgb = 0, kRgbw = 1, kW = 2;

const std::array<uint8_t, 256>& reversal_table()
{
    static const std::array<uint8_t, 256> t = [] {
        std::array<uint8_t, 256> r{};
        for (int v = 0; v < 256; ++v) {
            int x = 0;
            for (int b = 0; b < 8; ++b)
                if (v & (1 << b))
                    x |= 1 << (7 - b);
            r[size_t(v)] = uint8_t(x);
        }
        return r;
    }();
    return t;
}

std::filesystem::path fs_path(const QString& s)
{
    return std::filesystem::path(s.toStdU16String());
}

QString os_reason(const std::error_code& ec)
{
    return QString::fromLocal8Bit(ec.message().c_str());
}

void make_folder(const QString& path)
{
    std::error_code ec;
    std::filesystem::create_directories(fs_path(path), ec);
    if (ec || !QFileInfo(path).isDir())
        throw TavrinoError(QStringLiteral("Cannot create folder %1: %2")
                               .arg(QDir::toNativeSeparators(path), ec ? os_reason(ec) : QStringLiteral("not a folder")));
}

uint32_t clock_seed()
{
    // Files written within one clock tick still get different headers.
    static std::atomic<uint32_t> counter{0};
    const auto t = uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    return uint32_t(t ^ (t >> 32)) ^ (++counter * 0x9E3779B9u);
}

// The commit flushes every file to the card; starting the disk writes while
// the next frames are encoded keeps that wait short.
void start_writeback(QFileDevice& f)
{
#ifdef Q_OS_LINUX
    const int fd = f.handle();
    if (fd >= 0)
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(f);
#endif
}

}  // namespace

std::array<ord_color, 4> default_order()
{
    static const char* const names[4] = {"R", "G", "B", "W"};
    std::array<ord_color, 4> ord;
    for (int k = 0; k < 4; ++k)
        ord[size_t(k)] = {k, QLatin1String(names[k])};
    return ord;
}

int bytes_per_pixel(int RGB_Class)
{
    switch (RGB_Class) {
    case kRgb: return 3;
    case kRgbw: return 4;
    case kW: return 1;
    default: return 0;
    }
}

int group_bytes(int RGB_Class)
{
    return RGB_Class == kRgbw ? 4 : 3;
}

uint8_t scale(uint8_t component, uint8_t maxPercent)
{
    // Division first, then the product, in extended precision; rint rounds
    // half to even in the default rounding mode.
    const long double v = (static_cast<long double>(component) / 100.0L) * static_cast<long double>(maxPercent);
    const long double r = std::rint(v);
    return uint8_t(std::clamp(r, 0.0L, 255.0L));
}

uint8_t reverse_bits(uint8_t v)
{
    return reversal_table()[v];
}

uint8_t channel_byte(uint8_t v, bool pwm)
{
    return reverse_bits(pwm ? uint8_t(255 - v) : v);
}

bool is_known_model(int t_num)
{
    return t_num >= 0 && t_num < int(kControllerModels.size());
}

bool chip_accepted(int t_num, int32_t C, int32_t V)
{
    auto in = [C](std::initializer_list<int32_t> l) { return std::find(l.begin(), l.end(), C) != l.end(); };
    switch (t_num) {
    case QX_W:
    case QX_B: return in({17, 13, 4, 32, 63, 52, 16});
    case QX_A: return in({32, 16, 97});
    case QX_C: return (C == 13 && V == 2) || in({200, 201, 203, 16});
    case QX_D: return (C == 1 && V == 2) || in({4, 3, 6, 8});
    case QX_E: return in({154, 153, 151, 155, 152, 158});
    default: return false;
    }
}

bool model_uses_zpath(int t_num)
{
    return is_known_model(t_num) && t_num != QX_W;
}

Layout layout_of(int t_num, int RGB_Class, int* stride)
{
    Layout l = Layout::Sequential;
    int s = 0;
    switch (t_num) {
    case QX_C:
        if (RGB_Class == kRgb) {
            l = Layout::Interleaved;
            s = 2;
        }
        break;
    case QX_D:
        l = Layout::Interleaved;
        s = 4;
        break;
    case QX_E:
        l = Layout::Reversed;
        s = 8;
        break;
    default: break;
    }
    if (stride)
        *stride = s;
    return l;
}

int group_offset(Layout layout, int stride, int P, int G, int B, int j)
{
    switch (layout) {
    case Layout::Interleaved: return j * stride + B;
    case Layout::Reversed: return j * stride + (P - 1 - B);
    case Layout::Sequential: break;
    }
    return B * G + j;
}

int64_t FileGeometry::L() const
{
    return P * M * bytes_per_pixel(RGB_Class);
}

int64_t FileGeometry::groups() const
{
    return RGB_Class == kW ? M / 3 : M;
}

int FileGeometry::E_high() const
{
    int64_t e = P * M;
    if (RGB_Class == kRgbw)
        e = (P * M * 4) / 3;
    else if (RGB_Class == kW)
        e = (P * M) / 3;
    return int((e / 256) & 0xFF);
}

int FileGeometry::E_low() const
{
    // The RGBW low byte comes from a slightly different count than the high
    // byte; controllers read it that way.
    int64_t e = P * M;
    if (RGB_Class == kRgbw)
        e = P * ((M * 4) / 3);
    else if (RGB_Class == kW)
        e = (P * M) / 3;
    return int(e % 256);
}

FileGeometry geometry_of(const Project& p)
{
    FileGeometry g;
    g.t_num = p.Tcontroller_t.t_num;
    g.RGB_Class = p.Tcontroller_t.RGB_Class;
    g.P = p.Tcontroller_t.port_n;
    g.M = p.Tcontroller_t.port_nmax;
    return g;
}

std::array<uint8_t, kHeaderSize> make_header(const FileGeometry& g, int64_t F, int32_t C, int32_t V,
                                             bool firstController, std::mt19937& rng)
{
    std::array<uint8_t, kHeaderSize> h{};
    // K from 1..63: with K = 0 the marker would overwrite K itself.
    std::uniform_int_distribution<int> kdist(1, 63), fill(0, 254);
    h[0] = uint8_t(kdist(rng));
    for (size_t i = 1; i < h.size(); ++i)
        h[i] = uint8_t(fill(rng));

    auto at = [&h](int off, int64_t v) { h[size_t(h[0] + off)] = uint8_t(v & 0xFF); };
    const int64_t L = g.L();
    if (g.t_num == QX_W) {
        h[0] = uint8_t(F >> 16);
        h[1] = uint8_t(F);
        h[2] = uint8_t(F >> 8);
        h[3] = uint8_t(F);
        h[4] = uint8_t((g.M * 3) >> 8);
        h[5] = uint8_t(g.M * 3);
        at(21, g.E_high());
        at(22, g.E_low());
        at(23, 0);
        at(24, 0);
        at(48, 0);
        at(31, V);
    } else {
        at(0, 0x5A);
        at(1, 0x42);
        at(2, C);
        at(3, 1);
        at(4, firstController ? 2 : 3);
        at(5, 1);
        at(6, F >> 8);
        at(7, F);
        at(8, 0);
        at(9, L >> 8);
        at(10, L);
        at(11, L >> 8);
        at(12, L);
        at(13, 0);
        at(14, 0);
        at(19, 1);
        at(21, g.E_high());
        at(22, g.E_low());
        at(23, F >> 16);
        at(24, 0);
        at(48, 0);
        at(31, V);
        at(16, 0);
    }
    h[511] = h[509] ^ h[510];
    return h;
}

QString output_folder(const Project& p, const QString& chosen, const QString& z_path)
{
    if (!model_uses_zpath(p.Tcontroller_t.t_num))
        return chosen;
    return chosen + QLatin1Char('/') + z_path.trimmed();
}

void remove_folder_inside(const QString& parent, const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        throw TavrinoError(QStringLiteral("Cannot delete \"%1\": not a folder name inside %2")
                               .arg(name, QDir::toNativeSeparators(parent)));
    const std::filesystem::path target = fs_path(parent) / fs_path(name);
    std::error_code ec;
    const auto st = std::filesystem::symlink_status(target, ec);
    if (ec || !std::filesystem::exists(st))
        return;
    // remove_all removes a symbolic link itself and never descends through one.
    std::filesystem::remove_all(target, ec);
    if (ec)
        throw TavrinoError(QStringLiteral("Cannot delete folder %1: %2")
                               .arg(QDir::toNativeSeparators(parent + QLatin1Char('/') + name), os_reason(ec)));
}

// ---------------------------------------------------------------------------
// Frame encoder

FrameEncoder::FrameEncoder(const Project& p, int controller, const ExportOptions& opts)
{
    const FileGeometry g = geometry_of(p);
    m_rgbClass = g.RGB_Class;
    m_G = group_bytes(g.RGB_Class);
    m_P = int(std::max<int64_t>(g.P, 0));
    m_groups = std::max<int64_t>(g.groups(), 0);
    m_length = std::max<int64_t>(g.L(), 0);
    m_cellsPerGroup = m_rgbClass == kW ? 3 : 1;

    int stride = 0;
    const Layout layout = layout_of(g.t_num, g.RGB_Class, &stride);
    // The strides are the model's port counts; using P keeps every byte
    // inside its group even for a project whose port count does not match.
    if (layout != Layout::Sequential)
        stride = m_P;
    m_offsets.assign(size_t(m_P) * size_t(m_G), 0);
    for (int B = 0; B < m_P; ++B)
        for (int j = 0; j < m_G; ++j)
            m_offsets[size_t(B * m_G + j)] = group_offset(layout, stride, m_P, m_G, B, j);

    // Channel j sends colour source rgb_ord[j].ID; the "W" lamp has no fourth
    // value for a channel set to W, so that channel sends 0.
    for (int j = 0; j < 4; ++j) {
        const int id = opts.output.rgb_ord[size_t(j)].ID;
        const bool constant = id < 0 || id > 3 || (m_rgbClass == kW && id == 3);
        m_shift[size_t(j)] = constant ? 0 : (m_rgbClass == kW ? 24 : 8 * id);
        m_slot[size_t(j)] = m_rgbClass == kW && !constant ? id : 0;
        const uint8_t mx = constant ? 0 : opts.output.color_max[size_t(id)];
        for (int v = 0; v < 256; ++v)
            m_table[size_t(j)][size_t(v)] = constant ? channel_byte(0, opts.pwm) : channel_byte(scale(uint8_t(v), mx), opts.pwm);
    }

    // Cell index of every position (or -1): no dot, or a point outside the
    // frame, reads as black, which encodes exactly like a blank position.
    m_frameCells = std::max<int64_t>(p.frame_size(), 0);
    m_cells.assign(size_t(m_groups * m_P * m_cellsPerGroup), -1);
    const TController_Class& c = *p.Tcontroller_color.at(size_t(controller));
    const int w = p.p_canvas.w;
    for (int B = 0; B < m_P && B < int(c.portlist.size()); ++B) {
        const auto& dots = c.portlist[size_t(B)].dot_cs;
        for (int64_t gi = 0; gi < m_groups; ++gi) {
            for (int k = 0; k < m_cellsPerGroup; ++k) {
                const int64_t pos = gi * m_cellsPerGroup + k;
                if (pos >= int64_t(dots.size()))
                    break;
                const float fx = dots[size_t(pos)].dot_t.x, fy = dots[size_t(pos)].dot_t.y;
                const double idx = std::trunc(double(w) * double(fy) + double(fx));
                if (std::isfinite(idx) && idx >= 0 && idx < double(m_frameCells))
                    m_cells[size_t((gi * m_P + B) * m_cellsPerGroup + k)] = int32_t(idx);
            }
        }
    }

#ifdef TV_SD_WIDE
    // 16 positions fill whole groups for every port count (1, 2, 4, 8).
    static const bool cpuOk = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                              __builtin_cpu_supports("avx512vbmi");
    if (cpuOk && m_rgbClass != kW && m_P > 0 && 16 % m_P == 0 && m_frameCells <= INT32_MAX) {
        m_wide = true;
        const int groupsPerChunk = 16 / m_P;
        for (int gg = 0; gg < groupsPerChunk; ++gg)
            for (int B = 0; B < m_P; ++B)
                for (int j = 0; j < m_G; ++j) {
                    const int o = gg * m_P * m_G + m_offsets[size_t(B * m_G + j)];
                    m_perm[size_t(o)] = uint8_t((gg * m_P + B) * 4 + m_shift[size_t(j)] / 8);
                    m_channelMask[size_t(j)] |= uint64_t(1) << o;
                }
        // Wiring runs along rows, so 16 positions often sit on 16 neighbouring
        // cells, forwards or backwards: one load instead of a gather.
        const int64_t chunks = m_groups * m_P / 16;
        m_runStart.assign(size_t(chunks), -1);
        m_runBackwards.assign(size_t(chunks), 0);
        for (int64_t c = 0; c < chunks; ++c) {
            const int32_t* cl = m_cells.data() + c * 16;
            bool up = cl[0] >= 0, down = cl[15] >= 0;
            for (int k = 1; k < 16; ++k) {
                up = up && cl[k] == cl[0] + k;
                down = down && cl[k] == cl[0] - k;
            }
            if (up || down) {
                m_runStart[size_t(c)] = up ? cl[0] : cl[15];
                m_runBackwards[size_t(c)] = down && !up;
            }
        }
        // Channels with the same table (equal maxima, the usual case) share one lookup.
        m_wideTables = m_G;
        if (std::all_of(m_table.begin() + 1, m_table.begin() + m_G, [&](const auto& t) { return t == m_table[0]; })) {
            m_wideTables = 1;
            m_channelMask[0] = ~uint64_t(0);
        }
    }
#endif
}

template <int G, int N>
static void gather(const t_color* f, int64_t n, const int32_t* cells, int64_t groups, int P, const int32_t* offsets,
                   const std::array<std::array<uint8_t, 256>, 4>& tab, const std::array<int, 4>& shift,
                   const std::array<int, 4>& slot, uint8_t* out)
{
    const int64_t groupBytes = int64_t(P) * G;
    constexpr int64_t kAhead = 64;  // positions; see the prefetch in wide_encode
    for (int64_t gi = 0; gi < groups; ++gi) {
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
            const int32_t* off = offsets + B * G;
            for (int j = 0; j < G; ++j)
                o[off[j]] = tab[size_t(j)][(v[N == 1 ? 0 : slot[size_t(j)]] >> shift[size_t(j)]) & 0xFF];
        }
    }
}

#ifdef TV_SD_WIDE
// Returns the number of positions done (a multiple of 16); the rest is left
// to the scalar gather.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) static int64_t
wide_encode(const t_color* f, const int32_t* cells, const int32_t* runStart, const uint8_t* runBackwards,
            int64_t count, int G, int tables, const uint8_t* permBytes,
            const uint64_t* channelMask, const std::array<std::array<uint8_t, 256>, 4>& tab, uint8_t* out)
{
    // Each 256-entry table as four 64-byte quarters: two 128-entry lookups,
    // chosen by bit 7 of the index.
    __m512i q[4][4];
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k)
            q[j][k] = _mm512_loadu_si512(tab[size_t(j)].data() + 64 * k);
    const __m512i perm = _mm512_loadu_si512(permBytes);
    const __m512i zero = _mm512_setzero_si512();
    const __mmask64 store = G == 4 ? ~__mmask64(0) : (__mmask64(1) << (16 * G)) - 1;
    int64_t i = 0;
    constexpr int64_t kAhead = 16 * 48;
    const __m512i reversed = _mm512_set_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (; i + 16 <= count; i += 16) {
        const int32_t run = runStart[i / 16];
        __m512i colours;
        if (run >= 0) {
            colours = _mm512_loadu_si512(f + run);
            if (runBackwards[i / 16])
                colours = _mm512_maskz_permutexvar_epi32(__mmask16(0xFFFF), reversed, colours);
        } else {
            // The 16 positions come from up to 16 separate runs of cells; the
            // hardware prefetcher follows few of them, so ask ahead.
            if ((i & 31) == 0 && i + kAhead + 16 <= count)
                for (int k = 0; k < 16; ++k)
                    if (const int32_t c = cells[i + kAhead + k]; c >= 0)
                        _mm_prefetch(reinterpret_cast<const char*>(f + c), _MM_HINT_T0);
            const __m512i idx = _mm512_loadu_si512(cells + i);
            const __mmask16 valid = _mm512_cmpge_epi32_mask(idx, zero);
            colours = _mm512_mask_i32gather_epi32(zero, valid, idx, f, 4);
        }
        const __m512i bytes = _mm512_maskz_permutexvar_epi8(~__mmask64(0), perm, colours);
        const __mmask64 top = _mm512_movepi8_mask(bytes);
        __m512i res = zero;
        for (int j = 0; j < tables; ++j) {
            const __m512i a = _mm512_permutex2var_epi8(q[j][0], bytes, q[j][1]);
            const __m512i b = _mm512_permutex2var_epi8(q[j][2], bytes, q[j][3]);
            res = _mm512_mask_blend_epi8(channelMask[j], res, _mm512_mask_blend_epi8(top, a, b));
        }
        _mm512_mask_storeu_epi8(out + i * G, store, res);
    }
    return i;
}
#endif

void FrameEncoder::encode(const Frame& f, uint8_t* out) const
{
    const int64_t n = int64_t(f.size());
#ifdef TV_SD_WIDE
    if (m_wide && n >= m_frameCells) {
        const int64_t done = wide_encode(f.data(), m_cells.data(), m_runStart.data(), m_runBackwards.data(),
                                         m_groups * m_P, m_G, m_wideTables, m_perm.data(),
                                         m_channelMask.data(), m_table, out);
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
#endif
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

// ---------------------------------------------------------------------------
// The writers

ExportResult out_bin(Project& p, const QString& folder, const ExportOptions& opts)
{
    ExportResult res;
    const FileGeometry g = geometry_of(p);
    if (!is_known_model(g.t_num) || folder.trimmed().isEmpty() || bytes_per_pixel(g.RGB_Class) == 0)
        return res;
    const QString root = folder.trimmed();
    make_folder(root);

    // The playback copy is only rebuilt when the overview is shown; the files
    // must follow the layout as it is now.
    p.tcontroller_to_color();

    const bool accepted = chip_accepted(g.t_num, p.P_ic.controllerID, p.P_ic.ff_chip);
    const int64_t L = g.L();
    int64_t total = 0;
    for (const auto& scene : p.ZTcolor_list)
        total += kHeaderSize + (accepted ? int64_t(scene.ZTcolor.size()) * L : 0);
    total *= int64_t(p.Tcontroller_color.size());

    // Several frames per write keep the system calls few.
    const int64_t batchFrames = L > 0 ? std::max<int64_t>(1, (int64_t(4) << 20) / L) : 1;
    std::vector<uint8_t> buf;
    int64_t done = 0;
    auto report = [&] {
        if (opts.progress && !opts.progress(done, total))
            throw ExportCancelled();
    };

    for (size_t q = 0; q < p.Tcontroller_color.size(); ++q) {
        const QString name = QString::number(q + 1);
        remove_folder_inside(root, name);
        const QString dir = root + QLatin1Char('/') + name;
        make_folder(dir);
        const FrameEncoder enc(p, int(q), opts);

        for (size_t r = 0; r < p.ZTcolor_list.size(); ++r) {
            const auto& frames = p.ZTcolor_list[r].ZTcolor;
            const QString path = dir + QLatin1Char('/') + QString::number(r) + QStringLiteral(".bin");
            QSaveFile file(path);
            auto fail = [&](const QString& why) {
                file.cancelWriting();
                throw TavrinoError(QStringLiteral("Cannot write file %1: %2").arg(QDir::toNativeSeparators(path), why));
            };
            if (!file.open(QIODevice::WriteOnly))
                fail(file.errorString());
            std::mt19937 rng(opts.seed ? opts.seed() : clock_seed());
            const auto header = make_header(g, int64_t(frames.size()), p.P_ic.controllerID, p.P_ic.ff_chip, q == 0, rng);
            if (file.write(reinterpret_cast<const char*>(header.data()), kHeaderSize) != kHeaderSize)
                fail(file.errorString());
            done += kHeaderSize;

            if (accepted && L > 0) {
                for (size_t s = 0; s < frames.size();) {
                    const size_t count = std::min<size_t>(size_t(batchFrames), frames.size() - s);
                    buf.resize(size_t(count) * size_t(L));
                    for (size_t i = 0; i < count; ++i) {
                        enc.encode(frames[s + i], buf.data() + i * size_t(L));
                        done += L;
                        report();
                    }
                    if (file.write(reinterpret_cast<const char*>(buf.data()), qint64(buf.size())) != qint64(buf.size()) ||
                        !file.flush())
                        fail(file.errorString());
                    start_writeback(file);
                    s += count;
                }
            }
            report();
            if (!file.commit())
                throw TavrinoError(
                    QStringLiteral("Cannot write file %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
            ++res.files;
            res.bytes += kHeaderSize + (accepted ? int64_t(frames.size()) * L : 0);
        }
        ++res.controllers;
    }
    return res;
}

}  // namespace sdout
