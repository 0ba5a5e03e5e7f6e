/*
 * Turns a controller type, a chip and a frame count into the parts of an SD export: sizes, byte
 * positions, the file header and the folder handling. Sizes flow from the geometry, which the
 * header code and the exporter both read, so a changed formula moves both. The functions keep no
 * state between calls except a bit table built once. For folders the order matters: the export
 * inspects them and refuses project files first, and deletes afterwards, since deletion itself
 * checks nothing but the folder name.
 */
#include "output/SdOutput.h"
#include "output/SdSpace.h"
#include "model/ControllerModels.h"
#include "model/Controller.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <system_error>

namespace sdout {

namespace {

constexpr int kRgb = kLampRgb, kRgbw = kLampRgbw, kW = kLampW;

// Bit b moves to bit 7 - b, so 0x01 becomes 0x80 and 0x03 becomes 0xC0. The static local is built
// on first use, and the language makes that initialisation thread-safe.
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
    // Names are bytes: a name that is not text in the locale still round-trips.
    return std::filesystem::path(QFile::encodeName(s).toStdString());
}

QString os_reason(const std::error_code& ec)
{
    return QString::fromLocal8Bit(ec.message().c_str());
}

}  // namespace

std::array<ChannelName, 4> default_order()
{
    static const char* const names[4] = {"R", "G", "B", "W"};
    std::array<ChannelName, 4> ord;
    for (int k = 0; k < 4; ++k)
        ord[size_t(k)] = {k, QLatin1String(names[k])};
    return ord;
}

// An unknown lamp type gives 0, which makes the frame length 0 too; the exporter tests for this
// and returns an empty result.
int bytes_per_pixel(int lampType)
{
    switch (lampType) {
    case kRgb: return 3;
    case kRgbw: return 4;
    case kW: return 1;
    default: return 0;
    }
}

// Single-colour lamps also count as 3 bytes here, because three of them share one group; see
// groups().
int group_bytes(int lampType)
{
    return lampType == kRgbw ? 4 : 3;
}

// A percentage above 100 brightens until the clamp stops it: 200 at 60 gives 120, while 200 at 150
// gives 300 and is stored as 255. Without the clamp the conversion to a byte would be out of
// range.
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

// With pwm the value is inverted before its bits are reversed: 1 gives 0x80 without pwm, and 254
// reversed, 0x7F, with it.
uint8_t channel_byte(uint8_t v, bool pwm)
{
    return reverse_bits(pwm ? uint8_t(255 - v) : v);
}

bool is_known_model(int modelIndex)
{
    return modelIndex >= 0 && modelIndex < int(kControllerModels.size());
}

// V matters in two cases: C 13 on QX_C and C 1 on QX_D pass only with V equal to 2. A refused chip
// does not stop the export; its files then hold a header and no frames.
bool chip_accepted(int modelIndex, int32_t C, int32_t V)
{
    auto in = [C](std::initializer_list<int32_t> l) { return std::find(l.begin(), l.end(), C) != l.end(); };
    switch (modelIndex) {
    case QX_W:
    case QX_B: return in({17, 13, 4, 32, 63, 52, 16});
    case QX_A: return in({32, 16, 97});
    case QX_C: return (C == 13 && V == 2) || in({200, 201, 203, 16});
    case QX_D: return (C == 1 && V == 2) || in({4, 3, 6, 8});
    case QX_E: return in({154, 153, 151, 155, 152, 158});
    default: return false;
    }
}

bool model_uses_zpath(int modelIndex)
{
    return is_known_model(modelIndex) && modelIndex != QX_W;
}

// stride may be null when the caller wants just the layout. Sequential reports a stride of 0,
// which includes QX_C with any lamp type other than RGB.
Layout layout_of(int modelIndex, int lampType, int* stride)
{
    Layout l = Layout::Sequential;
    int s = 0;
    switch (modelIndex) {
    case QX_C:
        if (lampType == kRgb) {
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

// With B = 1 and j = 2, Interleaved at stride 4 gives 9 and Sequential with G = 3 gives 5.
// Reversed counts B from the far end, so P = 8, stride 8, B = 0, j = 0 gives 7. In the strided
// layouts B has to stay below the stride, or it runs into the bytes of the next j.
int group_offset(Layout layout, int stride, int P, int G, int B, int j)
{
    switch (layout) {
    case Layout::Interleaved: return j * stride + B;
    case Layout::Reversed: return j * stride + (P - 1 - B);
    case Layout::Sequential: break;
    }
    return B * G + j;
}

// Bytes of one frame in one controller's file; batch sizes, progress totals and the header's
// length fields rest on it.
int64_t FileGeometry::L() const
{
    return P * M * bytes_per_pixel(lampType);
}

int64_t FileGeometry::groups() const
{
    return lampType == kW ? M / 3 : M;
}

int FileGeometry::E_high() const
{
    int64_t e = P * M;
    if (lampType == kRgbw)
        e = (P * M * 4) / 3;
    else if (lampType == kW)
        e = (P * M) / 3;
    return int((e / 256) & 0xFF);
}

// For P = 8 and M = 100 in RGBW, the high byte comes from 3200 / 3 = 1066 and is 4, while the low
// byte comes from 8 * 133 = 1064 and is 40, not 42. Merging the two formulas would change the
// header.
int FileGeometry::E_low() const
{
    // The RGBW low byte comes from a slightly different count than the high
    // byte; controllers read it that way.
    int64_t e = P * M;
    if (lampType == kRgbw)
        e = P * ((M * 4) / 3);
    else if (lampType == kW)
        e = (P * M) / 3;
    return int(e % 256);
}

FileGeometry geometry_of(const ControllerType& t)
{
    FileGeometry g;
    g.modelIndex = t.modelIndex;
    g.lampType = t.lampType;
    g.P = t.portsPerController;
    g.M = t.pointsPerPort;
    return g;
}

// Fills the whole header with random bytes and then lays the fixed fields over them, so positions
// without a field keep their noise. The first draw is K; changing the order of draws changes the
// header a given seed produces.
std::array<uint8_t, kHeaderSize> make_header(const FileGeometry& g, int64_t F, int32_t C, int32_t V,
                                             bool firstController, std::mt19937& rng)
{
    std::array<uint8_t, kHeaderSize> h{};
    // K from 1..63: with K = 0 the marker would overwrite K itself.
    std::uniform_int_distribution<int> kdist(1, 63), fill(0, 254);
    h[0] = uint8_t(kdist(rng));
    for (size_t i = 1; i < h.size(); ++i)
        h[i] = uint8_t(fill(rng));

    set_header_fields(h, g, F, C, V, firstController);
    return h;
}

void set_header_fields(std::array<uint8_t, kHeaderSize>& h, const FileGeometry& g, int64_t F, int32_t C, int32_t V,
                       bool firstController)
{
    // Offsets count from the current value of h[0], read again at each call, so h[0] must be final
    // before the first use. The largest offset is 48, so even h[0] = 255 stays within the header,
    // at 303.
    auto at = [&h](int off, int64_t v) { h[size_t(h[0] + off)] = uint8_t(v & 0xFF); };
    const int64_t L = g.L();
    if (g.modelIndex == QX_W) {
        // Here h[0] carries the top byte of F and so replaces the random K as the base: F = 70000
        // sets it to 1, and offset 21 lands on h[22]. The offsets used start at 21, which keeps
        // them clear of h[0] to h[5].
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
        // Third byte of F, whose lower two sit at offsets 6 and 7: 70000 is stored as 1, 0x11 and
        // 0x70.
        at(23, F >> 16);
        at(24, 0);
        at(48, 0);
        at(31, V);
        at(16, 0);
    }
    // Check byte over two positions no field reaches, so it follows the random fill when called
    // from make_header.
    h[511] = h[509] ^ h[510];
}

// QX_W and unknown models write straight into the chosen folder; the others get a subfolder named
// by sdFolderName without its outer spaces.
QString output_folder(const ControllerType& t, const QString& chosen, const QString& sdFolderName)
{
    if (!model_uses_zpath(t.modelIndex))
        return chosen;
    return chosen + QLatin1Char('/') + sdFolderName.trimmed();
}

void remove_folder_inside(const QString& parent, const QString& name)
{
    // The deletion below is recursive, so name must be a single path component: an empty name or
    // "." would take the parent itself, and ".." the folder above it.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        throw TavrinoError(QStringLiteral("Cannot delete \"%1\": not a folder name inside %2")
                               .arg(name, QDir::toNativeSeparators(parent)));
    const std::filesystem::path target = fs_path(parent) / fs_path(name);
    std::error_code ec;
    // The status is that of a link itself, so a link whose target is gone still counts as existing
    // and gets removed. A missing folder is no error.
    const auto st = std::filesystem::symlink_status(target, ec);
    if (ec || !std::filesystem::exists(st))
        return;
    // remove_all removes a symbolic link itself and never descends through one.
    std::filesystem::remove_all(target, ec);
    if (ec)
        throw TavrinoError(QStringLiteral("Cannot delete folder %1: %2")
                               .arg(QDir::toNativeSeparators(parent + QLatin1Char('/') + name), os_reason(ec)));
}

namespace {

bool is_scene_file_name(const std::string& name)
{
    // At least five characters are needed, so ".bin" alone fails for want of a digit. "12.bin"
    // gives dot = 2 and passes; "0.BIN" does not.
    const size_t dot = name.size() >= 5 ? name.size() - 4 : 0;
    if (dot == 0 || name.compare(dot, 4, ".bin") != 0)
        return false;
    return std::all_of(name.begin(), name.begin() + std::ptrdiff_t(dot), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// A folder lands in ours when it is empty or holds nothing but numbered .bin files; a single other
// entry moves it to foreign. Missing folders appear in neither list.
FolderReplacement inspect_controller_folders(const QString& root, size_t controllers)
{
    namespace fs = std::filesystem;
    FolderReplacement r;
    for (size_t q = 1; q <= controllers; ++q) {
        const QString name = QString::number(q);
        const fs::path dir = fs_path(root) / fs_path(name);
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(dir, ec);
        if (ec || !fs::exists(st))
            continue;
        // A link to a directory ends up here as well, since its own status is not that of a
        // directory.
        if (!fs::is_directory(st)) {
            r.foreign << name;
            continue;
        }
        QStringList other;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string leaf = it->path().filename().string();
            const fs::file_status s = it->symlink_status(ec);
            if (ec)
                break;
            if (fs::is_regular_file(s) && is_scene_file_name(leaf))
                continue;
            other << name + QLatin1Char('/') + QFile::decodeName(QByteArray::fromStdString(leaf)) +
                         (fs::is_directory(s) ? QStringLiteral("/") : QString());
        }
        // A folder that could not be read to its end is reported as foreign with the reason, so it
        // never passes as ours.
        if (ec)
            other << name + QStringLiteral("/ (") + os_reason(ec) + QLatin1Char(')');
        if (other.isEmpty()) {
            r.ours << name;
        } else {
            other.sort();
            r.foreign << other;
        }
    }
    return r;
}

// Throws at the first guarded file at any depth. Links are skipped and not followed, matching the
// deletion, which removes a link but leaves its target.
void refuse_guarded_inside(const QString& dir, const OutputGuard& guard)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(fs_path(dir), ec)))
        return;
    for (fs::recursive_directory_iterator it(fs_path(dir), ec), end; !ec && it != end; it.increment(ec)) {
        const QString file = QFile::decodeName(QByteArray::fromStdString(it->path().string()));
        if (!it->is_symlink(ec) && it->is_regular_file(ec) && guard.guards(file))
            throw TavrinoError(QStringLiteral("%1 is a file of the open project; nothing was deleted or written")
                                   .arg(QDir::toNativeSeparators(file)));
    }
}

ForeignContent::ForeignContent(const QString& root_, const QStringList& items_)
    : TavrinoError(QStringLiteral("%1 holds what no SD export writes; nothing was written:\n%2")
                       .arg(QDir::toNativeSeparators(root_), items_.join(QLatin1Char('\n')))),
      root(root_),
      items(items_)
{
}

// The result can have max + 1 lines, the last being the ellipsis; the exception's message carries
// the full list.
QString ForeignContent::list(int max) const
{
    QStringList shown = items.mid(0, max);
    if (items.size() > max)
        shown << QStringLiteral("…");
    return shown.join(QLatin1Char('\n'));
}

// Indices are stored from 0 and shown from 1: controller 0, port 2 with 600 points and 512
// positions reads "controller 1 port 3: 600 points, 512 positions, 88 left out". Both languages
// share the arguments, so their placeholders must keep the same meaning.
QString overflow_text(const std::vector<PortOverflow>& ports, bool chinese)
{
    QStringList lines;
    for (const PortOverflow& o : ports)
        lines << (chinese ? QStringLiteral("控制器%1 端口%2：%3 个点，只有 %4 个位置，%5 个点不输出")
                          : QStringLiteral("controller %1 port %2: %3 points, %4 positions, %5 left out"))
                     .arg(o.controller + 1)
                     .arg(o.port + 1)
                     .arg(o.points)
                     .arg(o.positions)
                     .arg(o.points - o.positions);
    return lines.join(QLatin1Char('\n'));
}

}  // namespace sdout
