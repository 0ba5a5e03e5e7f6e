// Colour generators writing 300 frames of 512 × 512 cells (300 MB) against
// copying the same bytes into fresh buffers with memcpy, in the same run.
// Target: every generator at no less than a third of the copy's speed.
#include "document/ProjectOutputs.h"
#include "bench_util.h"
#include "effects/ColourEffects.h"
#include "model/HugePageHeap.h"
#include "document/Project.h"
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using bench::Clock;
using bench::seconds;

constexpr int kSide = 512;
constexpr int kFrames = 300;
constexpr int kRuns = 5;

// The baseline: each frame a fresh buffer filled by one memcpy of a source frame.
double copyFrames(const Frame& source, size_t& check)
{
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

double generate(effects::Generator g, uint8_t channel, bool overwrite, const effects::ColourList& colours,
                size_t& check)
{
    Project p;
    p.grid.rows = p.grid.columns = kSide;
    Frame canvas(size_t(p.frame_size()));
    if (overwrite) {
        // Left push over frames that exist: it also merges their other channel.
        effects::lmove(p, canvas, colours, kFrames, channel);
        p.lastFrameNumber = 0;
    }
    const auto t0 = Clock::now();
    effects::run_generator(g, p, canvas, colours, kFrames, channel);
    const double s = seconds(t0, Clock::now());
    check += p.currentScene().frames.back()[7].r;
    return s;
}

}  // namespace

int main(int, char** argv)
{
    use_huge_page_heap(argv);
    const double bytes = double(kSide) * kSide * 4 * kFrames;
    std::printf("%d frames of %d x %d cells, %.0f MB; best of %d runs\n", kFrames, kSide, kSide, bytes / 1e6, kRuns);

    const effects::ColourList colours = effects::rampEndColour(32)[0];
    Frame source(size_t(kSide) * kSide);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = Colour::fromValue(uint32_t(i * 2654435761u));

    struct Case {
        const char* name;
        effects::Generator g;
        uint8_t channel;
        bool overwrite;
    } cases[] = {
        {"left push, RGB, new frames", effects::Generator::Left, 0, false},
        {"left push, W, over existing frames", effects::Generator::Left, 1, true},
        {"right push", effects::Generator::Right, 0, false},
        {"up push", effects::Generator::Up, 0, false},
        {"down push", effects::Generator::Down, 0, false},
        {"whole", effects::Generator::Whole, 0, false},
    };
    size_t check = 0;
    double copy = 1e30;
    std::vector<double> best(std::size(cases), 1e30);
    // Interleaved so that both see the same state of the machine.
    for (int run = 0; run < kRuns; ++run) {
        copy = std::min(copy, copyFrames(source, check));
        for (size_t c = 0; c < std::size(cases); ++c)
            best[c] = std::min(best[c], generate(cases[c].g, cases[c].channel, cases[c].overwrite, colours, check));
    }
    std::printf("memcpy into fresh buffers: %.3f s (%.0f MB/s)\n", copy, bytes / copy / 1e6);
    for (size_t c = 0; c < std::size(cases); ++c) {
        const double ratio = copy / best[c];
        std::printf("%-36s %.3f s (%.0f MB/s), speed relative to the copy: %.2f (target >= 0.33) %s\n", cases[c].name,
                    best[c], bytes / best[c] / 1e6, ratio, ratio >= 1.0 / 3 ? "OK" : "BELOW TARGET");
    }
    std::printf("(checksum %zu)\n", check);
    return 0;
}
