// The five frame generators of the colour-effect editor.
#include "effects/ColourEffects.h"
#include "model/Project.h"
#include "model/errors.h"
#include <algorithm>
#include <cstring>

namespace effects {

namespace {

constexpr uint32_t kRgbMask = 0x00FFFFFFu;  // r, g, b of a little-endian t_color value
constexpr uint32_t kWMask = 0xFF000000u;

inline uint32_t load(const t_color* c)
{
    uint32_t v;
    std::memcpy(&v, c, 4);
    return v;
}

inline void store(t_color* c, uint32_t v) { std::memcpy(static_cast<void*>(c), &v, 4); }

// dst := (dst & keep) | (src & ~keep) for n cells; dst and src may be the same
// row shifted left by one cell, as the forward walk reads ahead of its writes.
inline void merge(t_color* dst, const t_color* src, size_t n, uint32_t keep)
{
    for (size_t x = 0; x < n; ++x)
        store(dst + x, (load(dst + x) & keep) | (load(src + x) & ~keep));
}

// Frames are kept uncompressed; refuse a run that cannot fit before it starts.
void check_budget(const Project& p, int B)
{
    const int64_t bytes = int64_t(std::max(B, 0)) * std::max<int64_t>(0, p.frame_size()) * int64_t(sizeof(t_color));
    if (bytes > kMaxNewFrameBytes)
        throw TavrinoError(QStringLiteral("%1 frames of %2 × %3 cells would need %4 MB; at most %5 MB at once")
                               .arg(B)
                               .arg(p.p_canvas.w)
                               .arg(p.p_canvas.h)
                               .arg(bytes >> 20)
                               .arg(kMaxNewFrameBytes >> 20));
}

void fit_canvas(const Project& p, Frame& t_canvs)
{
    const size_t cells = size_t(std::max<int64_t>(0, p.frame_size()));
    if (t_canvs.size() != cells)
        t_canvs.resize(cells);
}

struct Dims {
    size_t w, h;
};

Dims dims(const Project& p)
{
    return {size_t(std::max(0, p.p_canvas.w)), size_t(std::max(0, p.p_canvas.h))};
}

// Appends B frames, each built by next(previous frame, colour) in one pass;
// the first previous frame is the work canvas, which takes the last one.
template <typename Next>
int append_frames(Project& p, Frame& t_canvs, const ColourList& colours, int B, Next next)
{
    if (colours.empty())
        return 0;
    check_budget(p, B);
    fit_canvas(p, t_canvs);
    std::vector<Frame>& frames = p.currentScene().ZTcolor;
    const int n = std::max(B, 0);
    // No reallocation below, so prev stays valid.
    frames.reserve(frames.size() + size_t(n));
    const Frame* prev = &t_canvs;
    size_t j = 0;
    for (int k = 0; k < n; ++k) {
        Frame f;
        f.reserve(t_canvs.size());
        next(*prev, colours[j], f);
        frames.push_back(std::move(f));
        prev = &frames.back();
        if (++j == colours.size())
            j = 0;
    }
    if (n > 0)
        t_canvs = frames.back();
    frames.shrink_to_fit();
    return n;
}

}  // namespace

int lmove(Project& p, Frame& t_canvs, const ColourList& colours, int B)
{
    if (colours.empty())
        return 0;
    check_budget(p, B);
    fit_canvas(p, t_canvs);
    const auto [w, h] = dims(p);
    const uint8_t channel = p.p_canvas.list_RGBWY_p;
    // The bytes the push moves; the others come from the frame it overwrites.
    const uint32_t moved = channel == 0 ? kRgbMask : kWMask;
    std::vector<Frame>& frames = p.currentScene().ZTcolor;
    // The playhead can lie past the end (a stale value); the push then starts
    // at the end instead of writing a frame that is not there.
    size_t i = size_t(std::clamp<int64_t>(p.TotalFrames_d, 0, int64_t(frames.size())));
    const int n = std::max(B, 0);
    frames.reserve(std::max(frames.size(), i + size_t(n)));
    size_t j = 0;
    t_color* canvas = t_canvs.data();
    for (int k = 0; k < n; ++k, ++i) {
        const bool exists = i < frames.size();
        if (channel <= 1 && w > 0) {
            if (exists) {
                const Frame& f = frames[i];
                merge(canvas, f.data(), std::min(f.size(), t_canvs.size()), moved);
            }
            const uint32_t feed = load(&colours[j]) & moved;
            for (size_t row = 0; row < h; ++row) {
                t_color* r = canvas + row * w;
                merge(r, r + 1, w - 1, ~moved);
                store(r + w - 1, (load(r + w - 1) & ~moved) | feed);
            }
            if (++j == colours.size())
                j = 0;
        }
        if (exists)
            frames[i] = t_canvs;
        else
            frames.push_back(t_canvs);
    }
    frames.shrink_to_fit();
    return n;
}

int rmove(Project& p, Frame& t_canvs, const ColourList& colours, int B)
{
    const auto [w, h] = dims(p);
    return append_frames(p, t_canvs, colours, B, [w, h](const Frame& prev, t_color colour, Frame& f) {
        if (w == 0)
            return;
        for (size_t row = 0; row < h; ++row) {
            const auto from = prev.begin() + std::ptrdiff_t(row * w);
            f.push_back(colour);
            f.insert(f.end(), from, from + std::ptrdiff_t(w - 1));
        }
    });
}

int umove(Project& p, Frame& t_canvs, const ColourList& colours, int B)
{
    const auto [w, h] = dims(p);
    return append_frames(p, t_canvs, colours, B, [w, h](const Frame& prev, t_color colour, Frame& f) {
        if (h == 0)
            return;
        f.insert(f.end(), prev.begin() + std::ptrdiff_t(w), prev.end());
        f.insert(f.end(), w, colour);
    });
}

int dmove(Project& p, Frame& t_canvs, const ColourList& colours, int B)
{
    const auto [w, h] = dims(p);
    return append_frames(p, t_canvs, colours, B, [w, h](const Frame& prev, t_color colour, Frame& f) {
        if (h == 0)
            return;
        f.insert(f.end(), w, colour);
        f.insert(f.end(), prev.begin(), prev.end() - std::ptrdiff_t(w));
    });
}

int zt(Project& p, Frame& t_canvs, const ColourList& colours, int B)
{
    return append_frames(p, t_canvs, colours, B,
                         [](const Frame& prev, t_color colour, Frame& f) { f.assign(prev.size(), colour); });
}

int run_generator(Generator g, Project& p, Frame& t_canvs, const ColourList& colours, int B)
{
    switch (g) {
    case Generator::Left: return lmove(p, t_canvs, colours, B);
    case Generator::Right: return rmove(p, t_canvs, colours, B);
    case Generator::Up: return umove(p, t_canvs, colours, B);
    case Generator::Down: return dmove(p, t_canvs, colours, B);
    case Generator::Whole: return zt(p, t_canvs, colours, B);
    }
    return 0;
}

void publish_frame_count(Project& p)
{
    const size_t n = p.currentScene().ZTcolor.size();
    p.TotalFrames = int32_t(n);
    p.TotalFrames_d = n == 0 ? 0 : int32_t(n - 1);
}

}  // namespace effects
