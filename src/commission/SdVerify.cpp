/*
 * Checks that an SD card, on disk or held in memory, carries the bytes the export would write.
 * Both verify_sd overloads wrap their source in two callbacks, one opening a file and one listing
 * a folder, and hand them to verify_card. It rebuilds the playback copy, makes one job per
 * controller and scene, and lets this thread and a few helpers draw jobs from a shared counter.
 * verify_file re-encodes the frames and stops at the first differing byte. Results are gathered in
 * job order, and find_unwritten then adds what else lies on the card.
 */
#include "commission/SdVerify.h"
#include "document/Project.h"
#include "model/FrameStore.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/statvfs.h>
#endif

namespace sdout {

namespace {

constexpr int kQxW = 0;
// Below this many bytes to compare, helper threads are not worth starting.
constexpr int64_t kHelperBytes = int64_t(4) << 20;

QString native(const QString& p)
{
    return QDir::toNativeSeparators(p);
}

// Two digits at least, so 10 gives "0A"; the "0x" before it stands in the message texts and keeps
// its small x.
QString hex(int v)
{
    return QStringLiteral("%1").arg(v, 2, 16, QLatin1Char('0')).toUpper();
}

// First index where a and b differ within n bytes, or -1.
int64_t first_difference(const uint8_t* a, const uint8_t* b, int64_t n)
{
    // memcmp settles the usual case, equal blocks, in one call; the byte loop runs just when a
    // difference is known to be there. n = 0 counts as equal, which verify_file relies on for a
    // frame with no bytes present.
    if (n <= 0 || std::memcmp(a, b, size_t(n)) == 0)
        return -1;
    for (int64_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return i;
    return -1;
}

// Reads up to n bytes; fewer only at the end of the file. -1 on an error.
int64_t read_fully(QIODevice& f, uint8_t* to, int64_t n)
{
    // A device may hand over less than asked without being at its end, so reading goes on until n
    // bytes are in or a read gives 0.
    int64_t got = 0;
    while (got < n) {
        const qint64 r = f.read(reinterpret_cast<char*>(to + got), n - got);
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        got += r;
    }
    return got;
}

}  // namespace

QString Difference::text(bool chinese) const
{
    const QString f = native(path);
    switch (kind) {
    case Kind::Missing:
        return chinese ? QStringLiteral("%1：文件缺失").arg(f) : QStringLiteral("%1: missing").arg(f);
    case Kind::Unreadable:
        return chinese ? QStringLiteral("%1：无法读取：%2").arg(f, reason)
                       : QStringLiteral("%1: cannot be read: %2").arg(f, reason);
    case Kind::Header:
        // verify_file leaves expected at -1 when the first byte is out of range, as no single
        // value would have been right there.
        if (expected < 0)
            return chinese ? QStringLiteral("%1：文件头第 %2 字节为 0x%3，不是 0 … 63 的偏移").arg(f).arg(offset).arg(hex(found))
                           : QStringLiteral("%1: header byte %2 is 0x%3, not an offset 0 … 63").arg(f).arg(offset).arg(hex(found));
        return chinese ? QStringLiteral("%1：文件头第 %2 字节为 0x%3，应为 0x%4").arg(f).arg(offset).arg(hex(found), hex(expected))
                       : QStringLiteral("%1: header byte %2 is 0x%3, expected 0x%4").arg(f).arg(offset).arg(hex(found), hex(expected));
    case Kind::Frame:
        return chinese ? QStringLiteral("%1：第 %2 帧，帧内第 %3 字节（文件第 %4 字节）为 0x%5，应为 0x%6")
                             .arg(f)
                             .arg(frame)
                             .arg(frameOffset)
                             .arg(offset)
                             .arg(hex(found), hex(expected))
                       : QStringLiteral("%1: frame %2, byte %3 of the frame (byte %4 of the file) is 0x%5, expected 0x%6")
                             .arg(f)
                             .arg(frame)
                             .arg(frameOffset)
                             .arg(offset)
                             .arg(hex(found), hex(expected));
    case Kind::Short:
        // No frame number means the file ended before the first frame, so the header wording is
        // used.
        if (frame < 0)
            return chinese ? QStringLiteral("%1：%2 字节，应为 %3 字节；文件在文件头第 %4 字节处结束").arg(f).arg(size).arg(expectedSize).arg(offset)
                           : QStringLiteral("%1: %2 bytes, expected %3; it ends inside the header at byte %4")
                                 .arg(f)
                                 .arg(size)
                                 .arg(expectedSize)
                                 .arg(offset);
        return chinese ? QStringLiteral("%1：%2 字节，应为 %3 字节；文件在第 %4 帧帧内第 %5 字节（文件第 %6 字节）处结束")
                             .arg(f)
                             .arg(size)
                             .arg(expectedSize)
                             .arg(frame)
                             .arg(frameOffset)
                             .arg(offset)
                       : QStringLiteral("%1: %2 bytes, expected %3; it ends in frame %4 at byte %5 of the frame (byte %6 of the file)")
                             .arg(f)
                             .arg(size)
                             .arg(expectedSize)
                             .arg(frame)
                             .arg(frameOffset)
                             .arg(offset);
    case Kind::Extra:
        // controller counts from 0, the card's folders from 1.
        return chinese ? QStringLiteral("%1：不是本工程的场景，控制器 %2 却会播放它").arg(f).arg(controller + 1)
                       : QStringLiteral("%1: no scene of this show, yet controller %2 would play it").arg(f).arg(controller + 1);
    case Kind::Long:
        return chinese ? QStringLiteral("%1：%2 字节，应为 %3 字节；最后一帧之后多出 %4 字节").arg(f).arg(size).arg(expectedSize).arg(size - expectedSize)
                       : QStringLiteral("%1: %2 bytes, expected %3; %4 bytes follow the last frame")
                             .arg(f)
                             .arg(size)
                             .arg(expectedSize)
                             .arg(size - expectedSize);
    }
    return f;
}

// ---------------------------------------------------------------------------
// Verify

namespace {

// False for an empty string, so ".bin" is no scene file. Only ASCII digits count; QChar::isDigit
// would also take digits of other scripts.
bool all_digits(const QString& s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// One name in a folder of the card; dir is a folder that is no symbolic link.
struct Entry {
    // path is what list() takes back to go one folder deeper, and what a Difference shows.
    QString name, path;
    bool dir = false;
};

// What lies in the folder beside the files the show writes: scene files
// beyond its scenes in its controllers' folders are differences, the rest
// goes to `others`. list(folder) names a folder's entries in order, folder
// being a path it returned or empty for the card itself.
void find_unwritten(const std::function<std::vector<Entry>(const QString&)>& list, size_t controllers, size_t scenes,
                    VerifyResult& res)
{
    for (const Entry& e : list(QString())) {
        const QString& name = e.name;
        // The name must be written as the export writes it: with 2 controllers "1" and "2" are
        // owned, while "0", "3" and "01" are not. At most 9 digits also keeps the toInt() below
        // within an int.
        const bool owned = all_digits(name) && name.size() <= 9 && name.toULongLong() >= 1 && name.toULongLong() <= controllers &&
                           !name.startsWith(QLatin1Char('0'));
        if (!owned || !e.dir) {
            res.others << name + (e.dir ? QStringLiteral("/") : QString());
            continue;
        }
        const int controller = name.toInt() - 1;
        for (const Entry& f : list(e.path)) {
            const QString& leaf = f.name;
            // Cuts ".bin" off, "12.bin" giving "12"; a name shorter than four characters is cut to
            // nothing.
            const QString stem = leaf.chopped(std::min<qsizetype>(4, leaf.size()));
            const bool sceneFile = leaf.endsWith(QLatin1String(".bin")) && all_digits(stem) &&
                                   (stem == QLatin1String("0") || !stem.startsWith(QLatin1Char('0')));
            // With 3 scenes "2.bin" is left to verify_file and "3.bin" is an extra one. More than
            // 9 digits count as beyond the scenes without converting, because toULongLong() gives
            // 0 for a number too large for it, which would look like scene 0.
            if (sceneFile && (stem.size() > 9 || stem.toULongLong() >= scenes)) {
                Difference d;
                d.kind = Difference::Kind::Extra;
                d.path = f.path;
                d.controller = controller;
                res.differences.push_back(d);
            } else if (!sceneFile) {
                res.others << name + QLatin1Char('/') + leaf + (f.dir ? QStringLiteral("/") : QString());
            }
        }
    }
}

// Opens a file of the card for reading, or sets d's kind (Missing,
// Unreadable) and reason and returns null.
using Opener = std::function<std::unique_ptr<QIODevice>(const QString& path, Difference& d)>;

// What verifying one file needs; shared read-only by the threads.
struct VerifyJob {
    // The pointers are borrowed: project, geometry, encoders and scenes must stay in place until
    // the last thread is through.
    const FileGeometry* g;
    const Project* p;
    const FrameEncoder* enc;
    const std::vector<Frame>* frames;
    QString path;
    int controller, scene;
    // False when the model does not take the project's chip; the file is then expected to hold a
    // header and no frames.
    bool accepted;
};

// Compares one file; adds the bytes it is through to `done` as it goes,
// calls tick (when given) after every chunk, and stops early when `stop` is
// set. Returns whether it matched; d holds the first difference otherwise.
bool verify_file(const VerifyJob& job, const Opener& open, Difference& d, std::vector<uint8_t>& buf,
                 std::vector<uint8_t>& encoded, std::atomic<int64_t>& done, const std::atomic<bool>& stop,
                 const std::function<void()>& tick)
{
    const FileGeometry& g = *job.g;
    const int64_t L = std::max<int64_t>(g.L(), 0);
    const auto& frames = *job.frames;
    const int64_t F = job.accepted && L > 0 ? int64_t(frames.size()) : 0;
    // The header plus whole frames: 3 frames of 1000 bytes make kHeaderSize + 3000.
    const int64_t expectedSize = kHeaderSize + F * L;
    d.path = job.path;
    d.controller = job.controller;
    d.scene = job.scene;
    d.expectedSize = expectedSize;
    int64_t counted = 0;
    // Counts the bytes that will not be compared any more as done. Without that, a file given up
    // early would keep the progress from reaching its total: of 5000 expected bytes with 2000
    // counted, 3000 are added here.
    auto differ = [&](Difference::Kind kind) {
        d.kind = kind;
        done += expectedSize - counted;
        return false;
    };

    const std::unique_ptr<QIODevice> dev = open(d.path, d);
    // The opener has already set the kind; passing it through differ() adds the file's bytes to
    // the progress.
    if (!dev)
        return differ(d.kind);
    QIODevice& f = *dev;
    d.size = f.size();

    // Header: the file's own K and filler with the fields written over them.
    std::array<uint8_t, kHeaderSize> head{};
    const int64_t headLen = read_fully(f, head.data(), kHeaderSize);
    if (headLen < 0) {
        d.reason = f.errorString();
        return differ(Difference::Kind::Unreadable);
    }
    // Starting from the bytes read makes each byte that set_header_fields leaves alone equal to
    // itself, so random filler is not reported as a difference.
    std::array<uint8_t, kHeaderSize> want = head;
    if (g.modelIndex != kQxW && headLen > 0) {
        // K = 0 leaves the marker in byte 0 and the fields at 0x5A.
        const int K = head[0] == 0x5A ? 0 : head[0];
        if (K > 63) {
            d.offset = 0;
            d.found = head[0];
            return differ(Difference::Kind::Header);
        }
        want[0] = uint8_t(K);
    }
    // The header counts the scene's frames even when the chip leaves them out.
    set_header_fields(want, g, int64_t(frames.size()), job.p->chip.familyId, job.p->chip.firstChip, job.controller == 0);
    // Just the bytes present are compared, and before the length is judged: a wrong byte in a cut
    // header is reported as Header, and Short means that all bytes before the end were right.
    const int64_t hd = first_difference(want.data(), head.data(), headLen);
    if (hd >= 0) {
        d.offset = hd;
        d.expected = want[size_t(hd)];
        d.found = head[size_t(hd)];
        return differ(Difference::Kind::Header);
    }
    if (headLen < kHeaderSize) {
        d.offset = headLen;
        return differ(Difference::Kind::Short);
    }
    done += kHeaderSize;
    counted += kHeaderSize;

    // Frames, a chunk at a time: read, encode and compare while the chunk is
    // still in the processor's cache.
    const int64_t chunkFrames = L > 0 ? std::max<int64_t>(1, (int64_t(256) << 10) / L) : 1;
    for (int64_t s = 0; s < F; s += chunkFrames) {
        // Leaves d without a kind. That does no harm, as stop is set just before verify_card
        // rethrows, and the results are dropped then.
        if (stop)
            return false;
        const int64_t count = std::min(chunkFrames, F - s);
        buf.resize(size_t(count * L));
        const int64_t got = read_fully(f, buf.data(), count * L);
        if (got < 0) {
            d.reason = f.errorString();
            return differ(Difference::Kind::Unreadable);
        }
        for (int64_t i = 0; i < count; ++i) {
            // How much of frame i was read. With L = 1000 and got = 2500 the first three frames
            // have 1000, 1000 and 500 bytes, and any later one 0.
            const int64_t present = std::clamp<int64_t>(got - i * L, 0, L);
            job.enc->encode(frames[size_t(s + i)], encoded.data());
            framestore::drop_resident(frames[size_t(s + i)]);  // read once here: need not stay
            const int64_t at = first_difference(encoded.data(), buf.data() + i * L, present);
            // Set before either test, since both a differing byte and an early end name this
            // frame.
            d.frame = s + i;
            if (at >= 0) {
                d.frameOffset = at;
                d.offset = kHeaderSize + (s + i) * L + at;
                // Byte 5 of frame 2 with L = 1000 lies at kHeaderSize + 2005 in the file.
                d.expected = encoded[size_t(at)];
                d.found = buf[size_t(i * L + at)];
                return differ(Difference::Kind::Frame);
            }
            // Tested after the bytes that are present, so a wrong byte before the end goes first.
            // A file ending exactly between two frames is reported at byte 0 of the next one.
            if (present < L) {
                d.frameOffset = present;
                d.offset = kHeaderSize + (s + i) * L + present;
                return differ(Difference::Kind::Short);
            }
        }
        done += count * L;
        counted += count * L;
        if (tick)
            tick();
    }
    // Reached when each expected byte matched. The size alone tells of surplus bytes, which are
    // not read; the frame number left by the loop is cleared because they belong to no frame.
    if (d.size > expectedSize) {
        d.frame = -1;
        d.offset = expectedSize;
        return differ(Difference::Kind::Long);
    }
    return true;
}

}  // namespace

namespace {

// root + '/' + name, or name alone for an unnamed root.
QString join(const QString& root, const QString& name)
{
    // A card in memory has no root, and its names, such as "1/0.bin", begin without a slash.
    return root.isEmpty() ? name : root + QLatin1Char('/') + name;
}

// The comparison behind both verify_sd overloads. open is called from several threads at once and
// must bear that; list is called on this thread alone, after the helpers are through.
VerifyResult verify_card(Project& p, const QString& root, const Opener& open,
                         const std::function<std::vector<Entry>(const QString&)>& list, const ExportOptions& opts)
{
    VerifyResult res;
    const FileGeometry g = geometry_of(p);
    // Both refusals come before the playback copy is rebuilt.
    if (!is_known_model(g.modelIndex))
        throw TavrinoError(QStringLiteral("The controller model is not one of QX-W … QX-E; there are no SD files to compare"));
    if (bytes_per_pixel(g.lampType) == 0)
        throw TavrinoError(QStringLiteral("Unknown lamp type %1; there are no SD files to compare").arg(g.lampType));
    // Must come before export_source and the loop over playbackControllers, which would otherwise
    // work from the copy as it was before.
    p.rebuildPlaybackCopy();

    const bool accepted = chip_accepted(g.modelIndex, p.chip.familyId, p.chip.firstChip);
    const int64_t L = std::max<int64_t>(g.L(), 0);
    const ExportSource source = export_source(p);
    std::vector<std::unique_ptr<FrameEncoder>> encoders;
    std::vector<VerifyJob> jobs;
    int64_t total = 0;
    for (size_t q = 0; q < p.playbackControllers.size(); ++q) {
        // Held by pointer, so the address a job keeps stays good when the vector grows.
        encoders.push_back(std::make_unique<FrameEncoder>(source, int(q), opts));
        const QString dir = join(root, QString::number(q + 1));
        for (size_t r = 0; r < p.scenes.size(); ++r) {
            const auto& frames = p.scenes[r].frames;
            jobs.push_back({&g, &p, encoders.back().get(), &frames,
                            dir + QLatin1Char('/') + QString::number(r) + QStringLiteral(".bin"), int(q), int(r), accepted});
            total += kHeaderSize + (accepted ? int64_t(frames.size()) * L : 0);
        }
    }

    // Files are compared on this thread and on helpers, a file each at a
    // time; reading and encoding are both about as fast as memory, so the
    // processors share the work. Only this thread reports progress.
    std::vector<Difference> found(jobs.size());
    // char and not bool: vector<bool> packs neighbours into one word, and threads writing
    // different slots would then collide.
    std::vector<char> matched(jobs.size(), 0);
    std::atomic<size_t> next{0};
    std::atomic<int64_t> done{0};
    std::atomic<bool> stop{false};
    auto work = [&] {
        // Scratch space of this thread, reused from file to file; encoded holds one frame.
        std::vector<uint8_t> buf, encoded(size_t(std::max<int64_t>(L, 1)));
        for (size_t i; !stop && (i = next++) < jobs.size();)
            matched[i] = verify_file(jobs[i], open, found[i], buf, encoded, done, stop, {});
    };
    // Starting a thread costs more than comparing a small card alone.
    const unsigned hw = std::thread::hardware_concurrency();
    // With 5 files, 8 processors and enough bytes this gives min(4, 3) = 3 helpers. The calling
    // thread takes files as well, hence one less than the files and the processors;
    // hardware_concurrency() may return 0, which means no helpers.
    const size_t helpers = total < kHelperBytes ? 0
                                                : std::min<size_t>(jobs.size() > 1 ? jobs.size() - 1 : 0, hw > 1 ? std::min(hw - 1, 3u) : 0);
    std::vector<std::future<void>> running;
    for (size_t h = 0; h < helpers; ++h)
        running.push_back(std::async(std::launch::async, work));
    // The helpers use this function's locals by reference, so none may still run when it is left.
    // stop makes them give up at their next chunk instead of going through the remaining files.
    auto finish = [&] {
        stop = true;
        for (auto& r : running)
            if (r.valid())
                r.wait();
    };
    try {
        // This thread takes files too, reporting between them, then reports
        // until the helpers are through.
        std::vector<uint8_t> buf, encoded(size_t(std::max<int64_t>(L, 1)));
        // Called on this thread only, so opts.progress need not be thread-safe. The throw passes
        // through verify_file to the catch below, which ends the helpers first.
        const std::function<void()> tick = [&] {
            if (opts.progress && !opts.progress(done, total))
                throw VerifyCancelled();
        };
        for (size_t i; (i = next++) < jobs.size();) {
            matched[i] = verify_file(jobs[i], open, found[i], buf, encoded, done, stop, tick);
            tick();
        }
        // Waits in steps of 50 ms, so progress and cancelling still work while the helpers finish
        // their last files.
        for (auto& r : running)
            while (r.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
                tick();
        for (auto& r : running)
            r.get();  // a helper's exception (out of memory) surfaces here
        tick();
    } catch (...) {
        finish();
        throw;
    }

    // Goes by job order, not by which thread was done first, so the list comes out the same on
    // each run. Only the bytes of matching files are added up.
    for (size_t i = 0; i < jobs.size(); ++i) {
        ++res.files;
        if (matched[i]) {
            ++res.matching;
            res.bytes += kHeaderSize + (accepted ? int64_t(jobs[i].frames->size()) * L : 0);
        } else {
            res.differences.push_back(found[i]);
        }
    }
    find_unwritten(list, p.playbackControllers.size(), p.scenes.size(), res);
    return res;
}

}  // namespace

VerifyResult verify_sd(Project& p, const QString& folder, const ExportOptions& opts)
{
    const QString root = folder.trimmed();
    const Opener open = [](const QString& path, Difference& d) -> std::unique_ptr<QIODevice> {
        const QFileInfo info(path);
        // exists() follows links, so a link to nothing would pass for a missing file. It goes on
        // instead and is reported as unreadable.
        if (!info.exists() && !info.isSymLink()) {
            d.kind = Difference::Kind::Missing;
            return nullptr;
        }
        auto f = std::make_unique<QFile>(path);
        // Qt's own buffer is left out, since read_fully already asks for large pieces.
        if (!info.isFile() || !f->open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            d.kind = Difference::Kind::Unreadable;
            d.reason = info.isFile() ? f->errorString() : QStringLiteral("not a file");
            return nullptr;
        }
        return f;
    };
    const auto list = [&root](const QString& folder) {
        std::vector<Entry> out;
        // Hidden and system entries are asked for too, so that they show up among the others.
        const auto all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
        // A link to a folder is passed on as no folder, so find_unwritten lists it and does not go
        // into it.
        for (const QFileInfo& e : QDir(folder.isEmpty() ? root : folder).entryInfoList(all, QDir::Name))
            out.push_back({e.fileName(), e.filePath(), e.isDir() && !e.isSymLink()});
        return out;
    };
    return verify_card(p, root, open, list, opts);
}

VerifyResult verify_sd(Project& p, const CardImage& card, const ExportOptions& opts)
{
    // The map is only read and each call makes its own buffer, so several threads can open files
    // at once.
    const Opener open = [&card](const QString& path, Difference& d) -> std::unique_ptr<QIODevice> {
        const auto it = card.find(path);
        if (it == card.end()) {
            const QString inside = path + QLatin1Char('/');
            // Names beginning with path and a slash stand together in the sorted map, so looking
            // at the first one at or after that prefix is enough. If there is one, path is a
            // folder, which the folder overload reports as "not a file" as well.
            const auto next = card.lower_bound(inside);
            d.kind = Difference::Kind::Missing;
            if (next != card.end() && next->first.startsWith(inside)) {
                d.kind = Difference::Kind::Unreadable;
                d.reason = QStringLiteral("not a file");
            }
            return nullptr;
        }
        auto b = std::make_unique<QBuffer>();
        b->setData(it->second);
        b->open(QIODevice::ReadOnly);
        return b;
    };
    // The folders are the names' leading parts, and names that end in '/'.
    const auto list = [&card](const QString& folder) {
        std::vector<Entry> out;
        const QString prefix = folder.isEmpty() ? QString() : folder + QLatin1Char('/');
        // From "1/0.bin", "1/1.bin" and "9/" the root yields the folders 1 and 9; folder "1/"
        // yields 0.bin and 1.bin.
        for (auto it = card.lower_bound(prefix); it != card.end() && it->first.startsWith(prefix); ++it) {
            const QString rest = it->first.mid(prefix.size());
            const qsizetype slash = rest.indexOf(QLatin1Char('/'));
            const QString name = slash < 0 ? rest : rest.left(slash);
            // The name is empty for a folder's own entry, such as "9/" seen from within 9. The
            // files of one folder follow each other in the map, so comparing with the last name is
            // enough to list that folder once.
            if (name.isEmpty() || (!out.empty() && out.back().name == name))
                continue;
            out.push_back({name, prefix + name, slash >= 0});
        }
        return out;
    };
    return verify_card(p, QString(), open, list, opts);
}

}  // namespace sdout
