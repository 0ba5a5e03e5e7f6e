#include "commission/PowerEstimate.h"
#include "document/Project.h"
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace power {

namespace {

// A run of neighbouring cells whose points all sit on one port.
struct Run {
    int64_t start;
    int64_t count;
    int port;  // index into the result
};

// Sum of the bytes kept by `mask` over n cells.
uint64_t channel_sum(const Colour* c, int64_t n, uint32_t mask)
{
    uint64_t s = 0;
    int64_t i = 0;
#if defined(__SSE2__)
    const __m128i m = _mm_set1_epi32(int(mask));
    const __m128i zero = _mm_setzero_si128();
    __m128i acc = zero;
    // psadbw sums 8 bytes into a 64-bit lane: 4 cells a load, no overflow.
    for (; i + 4 <= n; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + i));
        acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_and_si128(v, m), zero));
    }
    uint64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), acc);
    s = lanes[0] + lanes[1];
#endif
    for (; i < n; ++i) {
        const uint32_t v = c[i].value() & mask;
        s += (v & 0xFF) + ((v >> 8) & 0xFF) + ((v >> 16) & 0xFF) + (v >> 24);
    }
    return s;
}

}  // namespace

int channels_of(int lampType)
{
    switch (lampType) {
    case 0: return 3;
    case 1: return 4;
    case 2: return 1;
    default: return 0;
    }
}

std::vector<PortPower> per_port(const Project& p, double mA, double volts)
{
    const int lamp = p.controllerType.lampType;
    const int channels = channels_of(lamp);
    // Colour::value() holds r in the low byte and w in the high one.
    const uint32_t mask = lamp == 0 ? 0x00FFFFFFu : lamp == 1 ? 0xFFFFFFFFu : lamp == 2 ? 0xFF000000u : 0u;
    const int w = p.grid.columns;
    const int64_t cells = p.frame_size();

    std::vector<PortPower> out;
    std::vector<std::pair<int64_t, int>> points;  // (cell, port index)
    for (size_t c = 0; c < p.controllers.size(); ++c)
        for (size_t B = 0; B < p.controllers[c]->ports.size(); ++B) {
            const auto& dots = p.controllers[c]->ports[B].points;
            PortPower pp;
            pp.controller = int(c);
            pp.port = int(B);
            pp.points = int64_t(dots.size());
            pp.channels = channels;
            pp.fullWhite_mA = double(pp.points) * channels * mA;
            pp.fullWhite_W = pp.fullWhite_mA / 1000.0 * volts;
            const int index = int(out.size());
            for (const CellRecord& rec : dots) {
                const int64_t idx = Project::cellIndexOf(rec, w);
                if (idx >= 0 && idx < cells)
                    points.emplace_back(idx, index);
            }
            out.push_back(pp);
        }

    // Cells in order, merged into runs: the frames are then read front to
    // back, a run at a time. Two points on one cell are two runs.
    std::sort(points.begin(), points.end());
    std::vector<Run> runs;
    for (const auto& [cell, port] : points) {
        if (!runs.empty() && runs.back().port == port && runs.back().start + runs.back().count == cell)
            ++runs.back().count;
        else
            runs.push_back({cell, 1, port});
    }

    std::vector<uint64_t> sums(out.size()), peak(out.size());
    for (size_t s = 0; s < p.scenes.size(); ++s) {
        const auto& frames = p.scenes[s].frames;
        for (size_t k = 0; k < frames.size(); ++k) {
            const Frame& f = frames[k];
            const int64_t n = int64_t(f.size());
            std::fill(sums.begin(), sums.end(), 0);
            for (const Run& r : runs) {
                const int64_t end = std::min(r.start + r.count, n);
                if (end > r.start)
                    sums[size_t(r.port)] += channel_sum(f.data() + r.start, end - r.start, mask);
            }
            for (size_t i = 0; i < out.size(); ++i)
                if (out[i].peakFrame < 0 || sums[i] > peak[i]) {
                    peak[i] = sums[i];
                    out[i].peakScene = int(s);
                    out[i].peakFrame = int(k);
                }
        }
    }
    for (size_t i = 0; i < out.size(); ++i) {
        out[i].peak_mA = double(peak[i]) / 255.0 * mA;
        out[i].peak_W = out[i].peak_mA / 1000.0 * volts;
    }
    return out;
}

void sort_by_peak(std::vector<PortPower>& v)
{
    std::stable_sort(v.begin(), v.end(), [](const PortPower& a, const PortPower& b) { return a.peak_mA > b.peak_mA; });
}

}  // namespace power
