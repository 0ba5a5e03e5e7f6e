/*
 * Captures moving pictures into a scene, one command from a video file and the other from an X11
 * screen. Both check their options, load the project, choose the scene and test the memory needed
 * before they pull frames from a FramePump until it ends. Frames are reduced to the grid size as
 * they arrive, while Progress keeps one line on stderr up to date. A pump error throws before the
 * project is saved, so a broken capture leaves the project file unchanged.
 */
#include "document/ProjectOutputs.h"
#include "cli/CliCommon.h"
#include "effects/ColourEffects.h"
#include "media/FramePump.h"
#include "media/FrameSampling.h"
#include "media/ScreenCapture.h"
#include "document/ProjectFile.h"
#include <QFileInfo>
#include <optional>
#include <unistd.h>

namespace cli {

namespace {

// Picks the scene of the command line on a loaded project; returns whether
// the white channel is the one filled.
bool choose_scene_and_channel(const CliArgs& a, Project& p)
{
    // The scene has to be chosen first, so that the published frame count belongs to it.
    chooseArgumentScene(p, sceneArgument(a));
    effects::publish_frame_count(p);
    return whiteChannelOption(a);
}

void check_channel(const CliArgs& a)
{
    // The result is dropped; the call is made so that a bad --channel is refused before the
    // project or a video is opened.
    whiteChannelOption(a);
}

// Progress goes to stderr only when a person watches it.
class Progress {
public:
    // The terminal test looks at the process's stderr, not at the stream, so err is expected to
    // write there.
    explicit Progress(QTextStream& err) : m_err(err), m_on(isatty(STDERR_FILENO)) {}
    // Also runs when an exception unwinds, which clears the progress line before the error message
    // is printed.
    ~Progress() { done(); }
    void show(const QString& text)
    {
        if (m_on) {
            // The carriage return goes back to the start of the line, and the escape sequence
            // erases the rest, so a shorter text leaves no remains of a longer one.
            m_err << '\r' << text << "\x1b[K";
            m_err.flush();
            m_shown = true;
        }
    }
    void done()
    {
        // Erases only if something was shown since the last call, so the destructor after an
        // explicit done() adds no control characters.
        if (m_shown)
            m_err << '\r' << "\x1b[K";
        m_err.flush();
        m_shown = false;
    }

private:
    QTextStream& m_err;
    bool m_on, m_shown = false;
};

int signed_number(const CliArgs& a, const QString& name, int min, int max, int def)
{
    if (!a.has(name))
        return def;
    // The sign is taken off and only digits may remain, so "--5" is refused. Six digits at most
    // keep toInt within range.
    QString s = a.text(name);
    const bool negative = s.startsWith(QLatin1Char('-'));
    if (negative)
        s = s.mid(1);
    bool ok = !s.isEmpty() && s.size() <= 6;
    // isDigit is also true for digits of other scripts, hence the limit to ASCII.
    for (QChar c : s)
        ok = ok && c.isDigit() && c.unicode() < 128;
    const int v = ok ? (negative ? -s.toInt() : s.toInt()) : 0;
    // Quotes the option again instead of s, which has lost its minus sign.
    if (!ok || v < min || v > max)
        throw UsageError(QStringLiteral("--%1: \"%2\" is not a whole number from %3 to %4").arg(name, a.text(name)).arg(min).arg(max));
    return v;
}

}  // namespace

int cmdVideo(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    a.allowOnly({"start", "end", "multiple", "reference", "scene", "channel"});
    if (a.positional().size() != 3)
        throw UsageError(QStringLiteral("video takes a project file and a video file"));
    check_channel(a);
    const QString path = a.positional()[1];
    const QString movie = a.positional()[2];
    // The bound of 2 to the power of 30 makes the cast to int lossless.
    const int start = int(a.has(QStringLiteral("start")) ? a.number(QStringLiteral("start"), 0, 1 << 30) : 0);
    const int multiple = signed_number(a, QStringLiteral("multiple"), -10, 10, 0);
    const bool reference = a.has(QStringLiteral("reference"));

    auto p = load(path, err);
    const bool white = choose_scene_and_channel(a, *p);
    const int gridW = p->grid.columns, gridH = p->grid.rows;

    // Analysis: the frame count and the pixel step.
    std::optional<media::MediaFile> opened;
    try {
        opened.emplace(movie);
    } catch (const media::MediaError& e) {
        throw TavrinoError(QStringLiteral("文件调入失败: ") + e.message());
    }
    media::MediaFile& file = *opened;
    const QSize size = file.frameSize();
    const int64_t count = file.countFrames();
    if (count <= 0)
        throw TavrinoError(QStringLiteral("\"%1\" holds no video frames").arg(movie));
    // Without --end the capture runs to the counted last frame, capped so that it fits an int.
    const int end = int(a.has(QStringLiteral("end")) ? a.number(QStringLiteral("end"), 0, 1 << 30) : std::min<int64_t>(count, 1 << 30));
    // With --reference the decoder is asked for a picture step times the grid size: a 40 x 20 grid
    // with step 3 is decoded at 120 x 60. Otherwise the decoded picture has the size of the grid.
    const int step = reference ? media::pixel_step(size.width(), size.height(), gridW, gridH) : 1;
    // Counts the frames already in the scene as well as the new ones, and runs before any are
    // captured.
    media::check_capture_memory(media::capture_frame_bound(count, start, end, multiple) + int64_t(p->currentScene().frames.size()),
                                gridW, gridH, media::available_memory());

    // Capture.
    media::CaptureSettings s;
    s.gridW = gridW;
    s.gridH = gridH;
    s.step = step;
    s.start = start;
    s.end = end;
    s.multiple = multiple;
    s.whiteChannel = white;
    int counter = 0;
    // Captured frames go straight into the scene in memory. Nothing in the loop may add or remove
    // scenes, or this reference could dangle.
    auto& frames = p->currentScene().frames;
    media::VideoCapturePass pass(s, counter, int(frames.size()));
    // Counting read the file to its end: decode from a fresh opening.
    opened.reset();
    media::FramePump pump(std::make_unique<media::VideoDecoder>(movie, gridW * step, gridH * step));
    Progress progress(err);
    media::DeliveredFrame f;
    int written = 0, last = 0;
    while (pump.take(f, true) == media::FramePump::Take::Frame) {
        // Remembers the last frame read, whether or not the pass used it; the report gives
        // captured out of read.
        last = f.n;
        written += pass.accept(f.n, f.bgr.data(), f.width, f.height, frames);
        // Updates the line at frames 16, 32, 48 and so on, which saves terminal output.
        if (f.n % 16 == 0)
            progress.show(QStringLiteral("frame %1 of %2").arg(f.n).arg(count));
        // Tested after accept, so the end frame itself is still offered to the pass.
        if (f.n >= end) {
            pump.cancel();  // nothing after the end is needed
            break;
        }
    }
    progress.done();
    // Checked after the progress line is cleared and before saving: frames already taken into
    // memory are given up with the failed run.
    if (!pump.error().isEmpty())
        throw TavrinoError(pump.error());
    effects::publish_frame_count(*p);
    if (written > 0)
        projectfile::savePrj(*p);
    out << "Captured " << pass.captured() << " of " << last << " video frames (" << size.width() << " x " << size.height()
        << (step > 1 ? QStringLiteral(", pixel step %1").arg(step) : QString()) << ") as "
        << plural(qint64(written), "frame", "frames") << " into scene " << p->currentSceneIndex << " of " << path
        << "; the scene now has " << plural(qint64(p->frameCountShown), "frame", "frames") << Qt::endl;
    return 0;
}

int cmdCapture(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    a.allowOnly({"at", "size", "seconds", "save", "display", "scene", "channel"});
    if (a.positional().size() != 2)
        throw UsageError(QStringLiteral("capture takes one project file"));
    check_channel(a);
    const QString path = a.positional()[1];
    QPoint at;
    QSize size;
    // A badly written position or size should end like any other usage mistake, so a plain
    // TavrinoError is changed into a UsageError. The first handler lets an existing UsageError
    // through unwrapped.
    try {
        at = media::parse_position(a.text(QStringLiteral("at")));
        size = media::parse_size(a.text(QStringLiteral("size")));
    } catch (const UsageError&) {
        throw;
    } catch (const TavrinoError& e) {
        throw UsageError(e.message());
    }
    const int seconds = int(a.number(QStringLiteral("seconds"), 1, 24 * 3600));
    // Naming a display on the command line skips this test, so an X11 server can still be captured
    // from within a Wayland session.
    if (!a.has(QStringLiteral("display")) && media::wayland_session())
        throw TavrinoError(media::wayland_message() + QStringLiteral(" (or name an X11 server with --display)"));
    QString display = a.text(QStringLiteral("display"), media::session_display());
    if (!display.isEmpty()) {
        try {
            media::check_display(display);
        } catch (const TavrinoError& e) {
            throw UsageError(e.message());
        }
    }
    // An empty path means that no recording is wanted, and the tests of save below rely on that.
    const QString save = a.has(QStringLiteral("save")) ? QFileInfo(a.text(QStringLiteral("save"))).absoluteFilePath() : QString();

    auto p = load(path, err);
    // Needs the loaded project, and comes before the capture source is given the path to record
    // to.
    if (!save.isEmpty())
        output_guard(*p).check(save);
    const bool white = choose_scene_and_channel(a, *p);
    const int gridW = p->grid.columns, gridH = p->grid.rows;
    // Fifteen frames for each second: 10 seconds give 150, and the longest run of a day gives
    // 1,296,000.
    const int64_t frameCount = int64_t(seconds) * 15;
    media::check_capture_memory(frameCount + int64_t(p->currentScene().frames.size()), gridW, gridH,
                                media::available_memory());

    media::ScreenCaptureSettings s;
    s.display = display;
    s.area = QRect(at, size);
    s.gridW = gridW;
    s.gridH = gridH;
    s.recordPath = save;
    s.maxFrames = frameCount;
    auto source = std::make_unique<media::ScreenCaptureSource>(s);
    // Has to be read before the source is moved into the pump. Without a recorder it stays an
    // invalid size, which is not printed.
    const QSize encoded = source->recorder() ? source->recorder()->encodedSize() : QSize();
    media::FramePump pump(std::move(source));
    // Unlike the video command, this one collects the frames apart and appends them to the scene
    // only after the pump has ended without an error.
    std::vector<Frame> frames;
    Progress progress(err);
    media::DeliveredFrame f;
    int added = 0;
    while (pump.take(f, true) == media::FramePump::Take::Frame) {
        frames.push_back(media::sample_frame(f.bgr.data(), f.width, f.height, gridW, gridH, 1, white));
        // Counted separately because the vector is moved away before the report.
        ++added;
        progress.show(QStringLiteral("frame %1 of %2").arg(f.n).arg(frameCount));
    }
    progress.done();
    if (!pump.error().isEmpty())
        throw TavrinoError(pump.error());
    p->appendFrames(QStringLiteral("Screen capture"), p->currentSceneIndex, std::move(frames));
    effects::publish_frame_count(*p);
    if (added > 0)
        projectfile::savePrj(*p);
    out << "Captured " << plural(qint64(added), "frame", "frames") << " of " << size.width() << " x "
        << size.height() << " at " << at.x() << "," << at.y() << " on " << display << " into scene " << p->currentSceneIndex
        << " of " << path << "; the scene now has " << plural(qint64(p->frameCountShown), "frame", "frames");
    if (!save.isEmpty()) {
        out << "; recorded " << save << " (" << encoded.width() << " x " << encoded.height();
        // The sizes differ when the recorder had to pad the grid, so the note appears only then.
        if (encoded != QSize(gridW, gridH))
            out << ", padded from " << gridW << " x " << gridH << " to even sizes";
        out << ")";
    }
    out << Qt::endl;
    return 0;
}

}  // namespace cli
