// Frame range operations and white conversions on a scene of 2 000 frames of
// 256 x 256 cells, against memcpy of the same bytes in the same run. Delete
// and cut move frames, so they should beat the memcpy of their frames by far
// (50x or more); copy, paste and multiply copy bytes (at least half memcpy
// speed); a white conversion rewrites every cell (at least a third). The
// bytes each operation allocates beyond what it hands over are counted, to
// show that delete and cut need no memory beyond the scene and clipboard.
#include "bench_util.h"
#include "frames/FrameOps.h"
#include "frames/WhiteChannel.h"
#include "model/HugePageHeap.h"
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <new>
#include <vector>

// Counts heap bytes in use and their peak, so an operation's own allocations show.
namespace {
std::atomic<int64_t> g_inUse{0}, g_peak{0};

void* counted(size_t n)
{
    void* p = std::malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    const int64_t now = g_inUse += int64_t(malloc_usable_size(p));
    int64_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

void uncounted(void* p)
{
    if (p) {
        g_inUse -= int64_t(malloc_usable_size(p));
        std::free(p);
    }
}
}  // namespace

void* operator new(size_t n) { return counted(n); }
void* operator new[](size_t n) { return counted(n); }
void operator delete(void* p) noexcept { uncounted(p); }
void operator delete[](void* p) noexcept { uncounted(p); }
void operator delete(void* p, size_t) noexcept { uncounted(p); }
void operator delete[](void* p, size_t) noexcept { uncounted(p); }

namespace {

using namespace frames;
constexpr int kFrames = 2000, kSide = 256, kRounds = 5;
constexpr int64_t kCells = int64_t(kSide) * kSide;
constexpr size_t kFrameBytes = size_t(kCells) * sizeof(Colour);

struct Result {
    double seconds = 0;
    int64_t extraPeak = 0;  // heap peak during the operation above the start
};

// Median time of `op`; `reset` (not timed) puts the scene back after each run.
Result measure(const std::function<void()>& op, const std::function<void()>& reset)
{
    std::vector<double> t;
    int64_t extra = 0;
    for (int r = 0; r < kRounds; ++r) {
        const int64_t start = g_inUse.load();
        g_peak = start;
        const auto a = bench::Clock::now();
        op();
        const auto b = bench::Clock::now();
        extra = std::max(extra, g_peak.load() - start);
        t.push_back(bench::seconds(a, b));
        reset();
    }
    std::sort(t.begin(), t.end());
    return {t[t.size() / 2], extra};
}

double memcpy_seconds(size_t frames)
{
    std::vector<unsigned char> src(frames * kFrameBytes, 1), dst(frames * kFrameBytes, 2);
    std::vector<double> t;
    for (int r = 0; r < kRounds; ++r) {
        src[size_t(r)] = uint8_t(r);
        const auto a = bench::Clock::now();
        std::memcpy(dst.data(), src.data(), src.size());
        const auto b = bench::Clock::now();
        t.push_back(bench::seconds(a, b));
    }
    if (dst[0] != src[0])
        std::abort();
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// The same bytes copied frame by frame into newly allocated buffers, as any
// copy of frames must: it pays the page faults of fresh memory too.
double fresh_memcpy_seconds(const FrameList& scene, size_t frames)
{
    std::vector<double> t;
    for (int r = 0; r < kRounds; ++r) {
        std::vector<unsigned char*> out(frames);
        const auto a = bench::Clock::now();
        for (size_t k = 0; k < frames; ++k) {
            out[k] = new unsigned char[kFrameBytes];
            std::memcpy(out[k], scene[k % scene.size()].data(), kFrameBytes);
        }
        const auto b = bench::Clock::now();
        t.push_back(bench::seconds(a, b));
        for (unsigned char* q : out)
            delete[] q;
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

struct Base {
    double warm = 0, fresh = 0;
};

void report(const char* what, size_t frames, const Result& r, Base base, double target)
{
    const double mb = double(frames * kFrameBytes) / (1 << 20);
    // > 1: faster than memcpy of those bytes
    const double warm = base.warm / r.seconds, fresh = base.fresh / r.seconds;
    std::printf("%-44s %4zu frames (%4.0f MiB): %9.3f ms | memcpy %7.3f ms: %9.2fx | memcpy into new frames %7.3f ms: "
                "%9.2fx | target >= %.2fx: %s | extra heap peak %.1f KiB\n",
                what, frames, mb, r.seconds * 1e3, base.warm * 1e3, warm, base.fresh * 1e3, fresh, target,
                warm >= target ? "ok" : (fresh >= target ? "ok against new frames only" : "MISSED"),
                double(r.extraPeak) / 1024);
}

}  // namespace

int main(int, char** argv)
{
    use_huge_page_heap(argv);
    Project p;
    p.grid.rows = kSide;
    p.grid.columns = kSide;
    bench::add_varied_frames(p, kFrames, 1);
    FrameList& scene = p.currentScene().frames;
    FrameList& clip = p.frameClipboard;

    const Base mem1000{memcpy_seconds(1000), fresh_memcpy_seconds(scene, 1000)};
    const Base mem2000{memcpy_seconds(2000), fresh_memcpy_seconds(scene, 2000)};

    {
        DeleteChange c;
        const Result r = measure([&] { c = del(scene, 500, 1499); }, [&] { undo_delete(scene, std::move(c)); });
        report("delete 1000 (frames 501..1500)", 1000, r, mem1000, 50);
    }
    {
        CutChange c;
        const Result r = measure([&] { c = cut_frames(scene, clip, 500, 1499); },
                                 [&] { undo_cut(scene, clip, std::move(c)); });
        report("cut 1000 (frames 501..1500)", 1000, r, mem1000, 50);
    }
    {
        ClipboardChange c;
        const Result r = measure([&] { c = copy_frames(scene, clip, 500, 1499); }, [&] { c.previous.clear(); });
        report("copy 1000 (frames 501..1500)", 1000, r, mem1000, 0.5);
    }
    {
        // The clipboard from the copy above: 1000 frames.
        InsertChange c;
        const Result r = measure([&] { c = pase(scene, clip, 1000, kCells); }, [&] { undo_paste(scene, c); });
        report("paste 1000 after frame 1000", 1000, r, mem1000, 0.5);
    }
    {
        // Frames 501..1000 three times each: 1000 new frames.
        MultiplyChange c;
        const Result r = measure([&] { c = multiply(scene, clip, 500, 999, 3); },
                                 [&] { undo_multiply(scene, clip, std::move(c)); });
        report("multiply 500 by 3 (1000 new frames)", 1000, r, mem1000, 0.5);
    }
    clip.clear();
    const struct {
        const char* name;
        WhiteRule rule;
    } rules[] = {{"white rgb-to-w, all frames", WhiteRule::RgbToW},
                 {"white rgb-to-w-keep, all frames", WhiteRule::RgbToWKeep},
                 {"white w-to-rgb, all frames", WhiteRule::WToRgb},
                 {"white w-to-rgb-keep, all frames", WhiteRule::WToRgbKeep}};
    for (const auto& rule : rules) {
        const Result r = measure([&] { convert_white(scene, rule.rule, 0, kFrames - 1, false); }, [] {});
        report(rule.name, kFrames, r, mem2000, 1.0 / 3);
    }
    {
        WhiteChange c;
        const Result r = measure([&] { c = convert_white(scene, WhiteRule::RgbToW, 0, kFrames - 1, true); },
                                 [&] { c.before.clear(); });
        report("white rgb-to-w keeping the old frames (undo)", kFrames, r, mem2000, 1.0 / 3);
    }
    return 0;
}
