// The five frame generators of the colour-effect editor.
#include "effects/ColourEffects.h"
#include "model/Project.h"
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

// Appends B frames, each made by step(canvas, colour) and then copied.
template <typename Step>
int append_frames(Project& p, Frame& t_canvs, const ColourList& colours, int B, Step step)
{
    if (colours.empty())
        return 0;
    fit_canvas(p, t_canvs);
    std::vector<Frame>& frames = p.currentScene().ZTcolor;
    const int n = std::max(B, 0);
    frames.reserve(frames.size() + size_t(n));
    size_t j = 0;
    for (int k = 0; k < n; ++k) {
        step(t_canvs, colours[j]);
        if (++j == colours.size())
            j = 0;
        frames.push_back(t_canvs);
    }
    frames.shrink_to_fit();
    return n;
}

}  // namespace

int lmove(Project& p, Frame& t_canvs, const ColourList& colours, int B)
{
    if (colours.empty())
        return 0;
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
    return append_frames(p, t_canvs, colours, B, [w, h](Frame& c, t_color colour) {
        if (w == 0)
            return;
        for (size_t row = 0; row < h; ++row) {
            t_color* r = c.data() + row * w;
            std::memmove(r + 1, r, (w - 1) * sizeof(t_color));
            r[0] = colour;
        }
    });
}

int umove(Project& p, Frame& t_canvs, const ColourList& colours, int B)
{
    const auto [w, h] = dims(p);
    return append_frames(p, t_canvs, colours, B, [w, h](Frame& c, t_color colour) {
        if (h == 0)
            return;
        std::memmove(c.data(), c.data() + w, (h - 1) * w * sizeof(t_color));
        std::fill_n(c.data() + (h - 1) * w, w, colour);
    });
}

int dmove(Project& p, Frame& t_canvs, const ColourList& colours, int B)
{
    const auto [w, h] = dims(p);
    return append_frames(p, t_canvs, colours, B, [w, h](Frame& c, t_color colour) {
        if (h == 0)
            return;
        std::memmove(c.data() + w, c.data(), (h - 1) * w * sizeof(t_color));
        std::fill_n(c.data(), w, colour);
    });
}

int zt(Project& p, Frame& t_canvs, const ColourList& colours, int B)
{
    return append_frames(p, t_canvs, colours, B,
                         [](Frame& c, t_color colour) { std::fill(c.begin(), c.end(), colour); });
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
