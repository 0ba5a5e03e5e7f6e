// Animation import: 1 000 frames of 128 x 128 onto a 256 x 256 grid (262 MB
// written) against copying the same bytes into fresh buffers with memcpy, in
// the same run. Target: at least a third of the copy's speed.
// Text capture: 1 000 ticks on a 512 x 64 grid in each direction; the slowest
// must tick at least 5 times faster than the 30 ms timer (6 ms per tick).
#include "bench_util.h"
#include "effects/AnimationFile.h"
#include "effects/TextScroll.h"
#include "model/HugePageHeap.h"
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using bench::Clock;
using bench::seconds;

constexpr int kFrames = 1000, kFileSide = 128, kGridSide = 256;
constexpr int kRuns = 3;

// Builds the import file in memory, with no disk in the timing: a 14-byte header, then three bytes
// for each cell of each frame, 14 + 1000 * 128 * 128 * 3 = 49 152 014 bytes.
effects::AnimationFile makeAnimation()
{
    // The frame count is stored high byte first, so 1000 (0x03E8) puts 0x03 in b[2] and 0xE8 in
    // b[3]. Each side fills one byte only, so kFileSide must stay at or below 255.
    QByteArray b(14, '\0');
    b[2] = char(kFrames >> 8);
    b[3] = char(kFrames & 0xff);
    b[5] = char(kFileSide);
    b[7] = char(kFileSide);
    b.resize(14 + qsizetype(kFrames) * kFileSide * kFileSide * 3);
    uint32_t s = 1;
    for (qsizetype i = 14; i < b.size(); ++i) {
        // A fixed start value gives the same picture bytes every run. The shift keeps the top 7
        // bits of s, so each byte lies in 0 to 127.
        s = s * 1664525u + 1013904223u;
        b[i] = char(s >> 25);
    }
    return effects::read_animation(b, QStringLiteral("bench.tol"));
}

// The yardstick for the import: one new buffer per frame, all held until the function returns, so
// no copy lands in memory just used by an earlier one. The clock is read before the buffers are
// freed.
double copyFrames(const Frame& source, size_t& check)
{
    // Memory from malloc must go back through free, not delete. Malloc is used because it does not
    // fill the buffer first, as a vector would, so memcpy makes the only write.
    struct Free {
        void operator()(void* p) const { std::free(p); }
    };
    std::vector<std::unique_ptr<unsigned char, Free>> frames;
    const size_t n = source.size() * sizeof(Colour);
    const auto t0 = Clock::now();
    frames.reserve(kFrames);
    for (int k = 0; k < kFrames; ++k) {
        frames.emplace_back(static_cast<unsigned char*>(std::malloc(n)));
        std::memcpy(frames.back().get(), source.data(), n);
    }
    const double s = seconds(t0, Clock::now());
    check += frames.back().get()[size_t(kFrames) % n];
    return s;
}

// Times the whole import, including the allocation of its frames. They are freed after the clock
// is read, as in copyFrames, so the two times compare like with like.
double import(const effects::AnimationFile& a, bool white, size_t& check)
{
    const auto t0 = Clock::now();
    const std::vector<Frame> frames = effects::import_animation(a, 0, kFrames - 1, kGridSide, kGridSide, white);
    const double s = seconds(t0, Clock::now());
    check += frames.back()[7].r + frames.size();
    return s;
}

// The stretch alone, into one frame that stays in the cache.
double convertOnly(const effects::AnimationFile& a, size_t& check)
{
    // Starts empty and is read up to index 999 below, so this relies on animation_to_grid giving
    // it the size of the grid. Later rounds reuse its memory.
    Frame f;
    const auto t0 = Clock::now();
    for (int k = 0; k < kFrames; ++k) {
        effects::animation_to_grid(a, k, kGridSide, kGridSide, false, f);
        check += f[size_t(k)].g;
    }
    return seconds(t0, Clock::now());
}

// Left and Right get two long lines, up and down three short ones. The comparison relies on Left
// and Right coming before the other directions in the enum.
double textTicks(effects::TextDirection d, size_t& check)
{
    effects::TextMotion m;
    m.direction = d;
    const QString text = d <= effects::TextDirection::Right
                             ? QStringLiteral("Tavrino LED 文字效果 scrolling text across the whole grid\nsecond line 第二行")
                             : QStringLiteral("文字效果ABCD\n第二行EFGH\n第三行IJKL");
    const auto t0 = Clock::now();
    const std::vector<Frame> frames = effects::capture_text(512, 64, text, m, effects::TextLook{}, 1000);
    const double s = seconds(t0, Clock::now());
    check += frames.size() + frames.back()[100].g;
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    use_huge_page_heap(argv);
    // Must be set before the application object is built, which is when Qt picks its platform.
    // Offscreen needs no display, and the font work in the text part needs the application object.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const double bytes = double(kGridSide) * kGridSide * 4 * kFrames;
    std::printf("animation import: %d frames of %d x %d onto %d x %d cells, %.0f MB written; best of %d runs\n", kFrames,
                kFileSide, kFileSide, kGridSide, kGridSide, bytes / 1e6, kRuns);
    const effects::AnimationFile a = makeAnimation();
    Frame source(size_t(kGridSide) * kGridSide);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = Colour::fromValue(uint32_t(i * 2654435761u));
    size_t check = 0;
    // Start values above any real time, so the first run always replaces them.
    double copy = 1e30, rgb = 1e30, w = 1e30, convert = 1e30;
    // The four measurements take turns within each run, so a slow spell of the machine is less
    // likely to hit just one of them. The best time of each is kept.
    for (int run = 0; run < kRuns; ++run) {
        convert = std::min(convert, convertOnly(a, check));
        copy = std::min(copy, copyFrames(source, check));
        rgb = std::min(rgb, import(a, false, check));
        w = std::min(w, import(a, true, check));
    }
    std::printf("memcpy into fresh buffers: %.3f s (%.0f MB/s)\n", copy, bytes / copy / 1e6);
    std::printf("(the stretch alone, into a frame in the cache: %.3f s)\n", convert);
    for (auto [name, t] : {std::pair{"import, RGB channel", rgb}, std::pair{"import, W channel", w}}) {
        // Both times stand for the same number of bytes, so the copy's time over the import's is
        // the relative speed: 0.05 s against 0.10 s gives 0.50. The test uses an exact third, so
        // 0.332 prints as 0.33 but is below target.
        const double ratio = copy / t;
        std::printf("%-22s %.3f s (%.0f MB/s), speed relative to the copy: %.2f (target >= 0.33) %s\n", name, t,
                    bytes / t / 1e6, ratio, ratio >= 1.0 / 3 ? "OK" : "BELOW TARGET");
    }

    std::printf("text capture: 1000 ticks on 512 x 64 cells, font %s %d px; best of %d runs\n",
                effects::default_text_font().family().toUtf8().constData(), effects::kTextFontPixels, kRuns);
    // Indexed by the same number that is cast to TextDirection below, so the order must follow the
    // enum.
    const char* names[] = {"left", "right", "up", "down"};
    double slowest = 0;
    for (int d = 0; d < 4; ++d) {
        double best = 1e30;
        for (int run = 0; run < kRuns; ++run)
            best = std::min(best, textTicks(effects::TextDirection(d), check));
        // Seconds times 1000 gives milliseconds, and the second 1000 is the tick count passed to
        // capture_text: 0.9 s for the run is 0.9 ms per tick.
        const double ms = best * 1000 / 1000;
        slowest = std::max(slowest, ms);
        std::printf("  %-5s %.3f ms per tick, %.1f times faster than the 30 ms timer\n", names[d], ms, 30 / ms);
    }
    std::printf("slowest direction: %.3f ms per tick, ratio to the timer %.1f (target >= 5) %s\n", slowest,
                30 / slowest, 30 / slowest >= 5 ? "OK" : "BELOW TARGET");
    // Printing the sum keeps the results in use, so the compiler cannot drop the timed work.
    std::printf("(checksum %zu)\n", check);
    return 0;
}
