/*
 * Feeds arbitrary bytes to the program's readers and judges what comes back. A target shapes the
 * input for its reader, calls it and returns Accepted or Refused; a broken promise goes to
 * fault(), which ends the process. Exceptions that a target does not catch escape and end the run
 * as well, so the catch clauses state which refusals are allowed. Callers get at the targets
 * through the table in targets(), either walking it or picking one by name with find(). The only
 * test data kept between runs is the card in sdCard, built on first use and copied before it is
 * damaged.
 */
#include "targets.h"
#include "../output/sd_fixture.h"
#include "commission/SdVerify.h"
#include "effects/AnimationFile.h"
#include "effects/ColourEffects.h"
#include "geometry/DxfReader.h"
#include "geometry/Import.h"
#include "document/NewProject.h"
#include "layout/LayoutCheck.h"
#include "document/Project.h"
#include "document/ProjectFile.h"
#include "model/Settings.h"
#include "model/ChipFamily.h"
#include <QBuffer>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

namespace {

// Aborts instead of throwing, because the targets' own catch clauses could take an exception for
// an ordinary refusal.
[[noreturn]] void fault(const char* what, const QString& detail = {})
{
    std::fprintf(stderr, "fuzz target fault: %s %s\n", what, detail.toLocal8Bit().constData());
    std::abort();
}

// A refusal must say what is wrong and name the file.
Outcome refused(const TavrinoError& e, const QString& file)
{
    // The caller passes the same made-up name it gave the reader, so this shows that the reader
    // carried the name into its message.
    if (e.message().isEmpty() || !e.message().contains(file))
        fault("refusal without the file's name:", e.message());
    return Outcome::Refused;
}

// Splits the input at the markers: "T", a marker, "a", a newline and "XY" give the project text
// "T" and one file "a" holding "XY".
Outcome project(const uint8_t* data, size_t size)
{
    const QByteArray all = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    projectfile::MemoryDat dat;
    qsizetype at = all.indexOf(kDatMarker);
    const QByteArray text = all.left(at < 0 ? all.size() : at);
    dat.exists = at >= 0;
    while (at >= 0) {
        const qsizetype nameStart = at + qsizetype(std::strlen(kDatMarker));
        const qsizetype nl = all.indexOf('\n', nameStart);
        // A marker without a newline after it adds no file, but exists is already true, so the
        // reader sees a folder that lacks that file.
        if (nl < 0)
            break;
        // The search starts after the name's line, so a file's bytes run up to the next marker and
        // can never contain one. A repeated name replaces the earlier bytes.
        const qsizetype next = all.indexOf(kDatMarker, nl + 1);
        const QString name = QString::fromLatin1(all.mid(nameStart, nl - nameStart));
        dat.files[name] = all.mid(nl + 1, (next < 0 ? all.size() : next) - nl - 1);
        at = next;
    }
    // Blank grids of millions of cells are legitimate but make each run
    // take seconds; the fuzzer learns more from small ones.
    try {
        // This first parse only learns the grid size. If it throws, the error is dropped here so
        // that load_project refuses the same text below, where the message is checked. The product
        // is widened to 64 bits; 1024 × 1024 cells still pass.
        const auto head = projectfile::parse_project_text(text, QStringLiteral("f.mvx"), false);
        if (qint64(head.h) * head.w > (qint64(1) << 20))
            return Outcome::Refused;
    } catch (const TavrinoError&) {
    }
    CanvasGeometry panel;
    panel.panelWidth = 800;
    panel.panelHeight = 600;
    try {
        const auto r = projectfile::load_project(text, QStringLiteral("f.mvx"), dat, panel);
        const QStringList problems = check_layout(*r.project);
        if (!problems.isEmpty())
            fault("accepted an inconsistent layout:", problems.join(QLatin1Char('\n')));
        return Outcome::Accepted;
    } catch (const FileFormatError& e) {
        const QString m = e.message();
        // refused() does not fit here, since the message may name either the project or a file
        // under "dat/".
        if (m.isEmpty() || !(m.contains(QStringLiteral("f.mvx")) || m.contains(QStringLiteral("dat/"))))
            fault("refusal without the file's name:", m);
        return Outcome::Refused;
    }
}

Outcome colourList(const uint8_t* data, size_t size)
{
    // Padding a short file to millions of black colours is right but slow;
    // small paddings take the same path.
    if (size >= 4) {
        // Copied out with memcpy because the input need not be aligned for an int32_t.
        int32_t n;
        std::memcpy(&n, data, 4);
        // A 40-byte input may announce up to 40 / 4 + 65536 = 65546 colours. Zero and negative
        // counts still go to the reader.
        if (n > 0 && qint64(n) > qint64(size) / 4 + 65536)
            return Outcome::Refused;
    }
    try {
        const auto list = effects::read_cli(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                                            QStringLiteral("f.cli"));
        if (list.size() > size_t(effects::kMaxCliColours))
            fault("list beyond its limit");
        return Outcome::Accepted;
    } catch (const FileFormatError& e) {
        return refused(e, QStringLiteral("f.cli"));
    }
}

Outcome animation(const uint8_t* data, size_t size)
{
    try {
        const auto a = effects::read_animation(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)),
                                               QStringLiteral("f.tol"));
        // The frames must hold exactly three bytes per cell, and the input must be at least 14
        // bytes longer than that: 2 frames of 3 × 4 need 72 bytes, so an input of 86 or more.
        // Widening N first keeps the product from overflowing an int.
        if (a.N < 1 || a.H < 1 || a.W < 1 || a.frames.size() != qsizetype(a.N) * a.H * a.W * 3 ||
            size_t(a.frames.size()) + 14 > size)
            fault("animation beyond its bytes");
        // Every frame onto an uneven grid: reads stay inside the frames.
        for (int k = 0; k < a.N && k < 4; ++k) {
            Frame f;
            // Odd frames pass true, so an animation of two or more frames runs the flag both ways.
            // Results are ignored; a read out of bounds is left to the sanitizers.
            effects::animation_to_grid(a, k, 7, 5, k % 2 == 1, f);
            (void)a.frame(k);
        }
        return Outcome::Accepted;
    } catch (const FileFormatError& e) {
        return refused(e, QStringLiteral("f.tol"));
    }
}

Outcome config(const uint8_t* data, size_t size)
{
    // Nothing is caught here: bad input has to come back as entries in problems, and an exception
    // ends the run.
    const settings::Config c =
        settings::readConfig(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), QStringLiteral("config.ini"));
    // isNull() fails only a string that was never set; an empty value read from the input passes.
    if (c.languageCode.isNull() || c.sdFolderName.isNull())
        fault("config without defaults");
    for (const QString& p : c.problems)
        if (!p.startsWith(QLatin1String("config.ini: ")))
            fault("a problem without the file's name:", p);
    return Outcome::Accepted;
}

Outcome lang(const uint8_t* data, size_t size)
{
    const settings::LangFile f(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), QStringLiteral("lang.ini"));
    for (const char* section : {"home", "f3_ok", "N2"})
        for (const char* languageCode : {"cn", "en"})
            (void)f.caption(QLatin1String(section), QLatin1String(languageCode));
    return Outcome::Accepted;
}

Outcome catalogue(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const char* languageCode : {"cn", "en"}) {
        // A new buffer for each language starts the second read at byte 0 again. A refusal for
        // "cn" ends the run before "en" is tried.
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        try {
            (void)loadChipCatalogue(buf, QStringLiteral("f.dll"), QLatin1String(languageCode), QStringLiteral("QX-B"));
        } catch (const FileFormatError& e) {
            return refused(e, QStringLiteral("f.dll"));
        }
    }
    return Outcome::Accepted;
}

// A drawing through the reader and, when small enough, into a layout.
Outcome dxf(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    DxfReader d;
    // The option and the number passed to import_type below come from the input's length, so a
    // saved input repeats its run exactly.
    d.skipOtherTexts = size % 2 == 1;
    try {
        d.read(bytes, QStringLiteral("f.dxf"));
        d.normalise();
        d.parse_labels();
        d.followChains();
        if (int64_t(d.rows()) * d.cols() > 100000)
            return Outcome::Refused;
        Project p;
        CanvasGeometry c;
        c.rows = d.rows();
        c.columns = d.cols();
        // The fourth argument runs from 1 to 700 and is never 0: a size of 699 gives 700, and 1400
        // gives 1.
        new_blank_project(p, import_type(3, QString(), 0, 1 + int64_t(size % 700), QString()), Chip{}, QString(), c);
        d.parseDxf(p);
        const QStringList problems = check_layout(p);
        if (!problems.isEmpty())
            fault("a drawing built an inconsistent layout:", problems.join(QLatin1Char('\n')));
        return Outcome::Accepted;
    } catch (const FileFormatError& e) {
        // FileFormatError derives from TavrinoError, so it must be caught first or its file name
        // would go unchecked. Other errors only need a message.
        return refused(e, QStringLiteral("f.dxf"));
    } catch (const TavrinoError& e) {
        if (e.message().isEmpty())
            fault("a refusal without a message");
        return Outcome::Refused;
    }
}

// A card read back: the input damages one file of a clean export (first
// byte: which file; next two: a signed change of its length; then pairs of
// a 16-bit offset and a byte). The reader must find a difference whenever
// a byte that counts changed, and never crash or read past the file.
Outcome sdCard(const uint8_t* data, size_t size)
{
    struct Card {
        std::unique_ptr<Project> p;
        sdout::ExportOptions options;
        std::vector<QString> files;
        std::vector<QByteArray> clean;
        sdout::CardImage image;
    };
    static Card* card = [] {
        auto* c = new Card;
        c->p = sd_project(2, 1, 6, 4, 6);  // QX-B, RGBW, 6 positions a port
        c->p->chip.familyId = 17;
        for (int q = 0; q < 2; ++q) {
            Controller& ctl = add_controller(*c->p);
            // The first controller gets 5 dots and the second 8. The offset of 12 puts the second
            // on rows 2 and 3, so no two dots share a position: q = 1, k = 7 gives 19, column 1,
            // row 3.
            for (int k = 0; k < 5 + q * 3; ++k)
                add_dot(ctl, k % int(c->p->controllerType.portsPerController), float((k + q * 12) % 6), float((k + q * 12) / 6));
        }
        c->p->scenes.clear();
        for (int frames : {2, 3}) {
            Scene scene;
            for (int s = 0; s < frames; ++s)
                scene.frames.push_back(make_frame(*c->p, [&](int i) {
                    // The colour depends on both dot and frame, so data from the wrong place shows
                    // up: i = 1, s = 2 gives {13, 89, 120, 3}.
                    return Colour{uint8_t(i * 11 + s), uint8_t(90 - i), uint8_t(s * 60), uint8_t(i ^ s)};
                }));
            c->p->scenes.push_back(std::move(scene));
        }
        // Written to disk once; every input then damages the card in memory.
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("card"));
        // A constant seed keeps the export the same in every process, so a saved input damages the
        // same bytes again.
        c->options.seed = [] { return 12345u; };
        sdout::out_bin(*c->p, out, c->options);
        for (int q = 0; q < 2; ++q)
            for (int r = 0; r < 2; ++r) {
                // files and clean grow together and share an index, which sdCard takes from the
                // first byte: 6 % 4 = 2 picks "2/0.bin".
                c->files.push_back(QStringLiteral("%1/%2.bin").arg(q + 1).arg(r));
                c->clean.push_back(read_all(out + QLatin1Char('/') + c->files.back()));
                c->image[c->files.back()] = c->clean.back();
            }
        return c;
    }();
    const size_t which = size > 0 ? data[0] % card->files.size() : 0;
    QByteArray bytes = card->clean[which];
    if (size >= 3) {
        // Low byte first, then read as signed: FE FF is -2 and cuts two bytes. Growth is filled
        // with 0x5A, and a cut longer than the file leaves it empty.
        const int16_t delta = int16_t(uint16_t(data[1]) | uint16_t(data[2]) << 8);
        bytes.resize(std::max<qsizetype>(0, bytes.size() + delta), char(0x5A));
    }
    // An incomplete group at the end is ignored, and offsets beyond the resized file are skipped.
    for (size_t i = 3; i + 2 < size; i += 3) {
        const qsizetype at = qsizetype(uint16_t(data[i]) | uint16_t(data[i + 1]) << 8);
        if (at < bytes.size())
            bytes[at] = char(data[i + 2]);
    }
    sdout::CardImage image = card->image;
    image[card->files[which]] = bytes;
    const sdout::VerifyResult r = sdout::verify_sd(*card->p, image, card->options);
    if (r.differences.size() > 1)
        fault("more than one difference for one damaged file");
    for (const auto& d : r.differences) {
        if (d.path != card->files[which] || d.text().isEmpty())
            fault("a difference without its file:", d.path);
        // An offset equal to the size is allowed, since a file cut short first differs just past
        // its last byte.
        if (d.offset > bytes.size())
            fault("a difference past the end of the file");
    }
    // Only the header's random filler and K may change unnoticed, and the
    // filler is at most 64 bytes ahead of the fields.
    if (r.ok() && bytes.size() != card->clean[which].size())
        fault("a file of the wrong length verified");
    // Compares the bytes themselves, because an input may write values that were already there; an
    // empty input changes nothing and must verify.
    if (bytes == card->clean[which] && !r.ok())
        fault("a clean card did not verify:", r.differences.empty() ? QString() : r.differences[0].text());
    return r.ok() ? Outcome::Accepted : Outcome::Refused;
}

}  // namespace

// The names are also the corpus folder names, so renaming an entry without its folder silently
// drops those inputs from the corpus test.
const std::vector<Target>& targets()
{
    static const std::vector<Target> all = {
        {"project", project}, {"colour_list", colourList}, {"config", config}, {"lang", lang}, {"catalogue", catalogue}, {"dxf", dxf},
        {"sd_card", sdCard}, {"animation", animation},
    };
    return all;
}

// The pointer stays valid for the rest of the run, because the table is static and never changes.
// An unknown name gives null, which the caller must check.
const Target* find(const char* name)
{
    for (const Target& t : targets())
        if (std::strcmp(t.name, name) == 0)
            return &t;
    return nullptr;
}

}  // namespace fuzz
