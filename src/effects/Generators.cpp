// The five frame generators of the colour-effect editor.
#include "effects/ColourEffects.h"
#include "model/errors.h"
#include <algorithm>
#include <cstring>
#include <iterator>

namespace effects {

namespace {

constexpr uint32_t kRgbMask = 0x00FFFFFFu;  // r, g, b of a little-endian Colour value
constexpr uint32_t kWMask = 0xFF000000u;

inline uint32_t load(const Colour* c)
{
    uint32_t v;
    std::memcpy(&v, c, 4);
    return v;
}

inline void store(Colour* c, uint32_t v) { std::memcpy(static_cast<void*>(c), &v, 4); }

// dst := (dst & keep) | (src & ~keep) for n cells; dst and src may be the same
// row shifted left by one cell, as the forward walk reads ahead of its writes.
inline void merge(Colour* dst, const Colour* src, size_t n, uint32_t keep)
{
    for (size_t x = 0; x < n; ++x)
        store(dst + x, (load(dst + x) & keep) | (load(src + x) & ~keep));
}

// Frames are kept uncompressed; refuse a run that cannot fit before it starts.
void check_budget(const FrameTarget& p, int B)
{
    const int64_t bytes = int64_t(std::max(B, 0)) * std::max<int64_t>(0, p.frame_size()) * int64_t(sizeof(Colour));
    if (bytes > kMaxNewFrameBytes)
        throw TavrinoError(QStringLiteral("%1 frames of %2 × %3 cells would need %4 MB; at most %5 MB at once")
                               .arg(B)
                               .arg(p.w)
                               .arg(p.h)
                               .arg(bytes >> 20)
                               .arg(kMaxNewFrameBytes >> 20));
}

void fit_canvas(const FrameTarget& p, Frame& canvasFrame)
{
    const size_t cells = size_t(std::max<int64_t>(0, p.frame_size()));
    if (canvasFrame.size() != cells)
        canvasFrame.resize(cells);
}

struct Dims {
    size_t w, h;
};

Dims dims(const FrameTarget& p)
{
    return {size_t(std::max(0, p.w)), size_t(std::max(0, p.h))};
}

// Appends B frames, each built by next(previous frame, colour) in one pass;
// the first previous frame is the work canvas, which takes the last one.
template <typename Next>
int append_frames(const FrameTarget& p, Frame& canvasFrame, const ColourList& colours, int B, GeneratorRun* run,
                  Next next)
{
    if (colours.empty())
        return 0;
    check_budget(p, B);
    fit_canvas(p, canvasFrame);
    std::vector<Frame>& frames = p.frames;
    const int n = std::max(B, 0);
    if (run)
        *run = {frames.size(), {}, size_t(n), {}};
    // No reallocation below, so prev stays valid.
    frames.reserve(frames.size() + size_t(n));
    const Frame* prev = &canvasFrame;
    size_t j = 0;
    for (int k = 0; k < n; ++k) {
        Frame f;
        f.reserve(canvasFrame.size());
        next(*prev, colours[j], f);
        frames.push_back(std::move(f));
        prev = &frames.back();
        if (++j == colours.size())
            j = 0;
    }
    if (n > 0)
        canvasFrame = frames.back();
    frames.shrink_to_fit();
    return n;
}

}  // namespace

int lmove(const FrameTarget& p, Frame& canvasFrame, const ColourList& colours, int B, GeneratorRun* run)
{
    if (colours.empty())
        return 0;
    check_budget(p, B);
    fit_canvas(p, canvasFrame);
    const auto [w, h] = dims(p);
    const uint8_t channel = p.channel;
    // The bytes the push moves; the others come from the frame it overwrites.
    const uint32_t moved = channel == 0 ? kRgbMask : kWMask;
    std::vector<Frame>& frames = p.frames;
    // The playhead can lie past the end (a stale value); the push then starts
    // at the end instead of writing a frame that is not there.
    size_t i = size_t(std::clamp<int64_t>(p.playhead, 0, int64_t(frames.size())));
    const int n = std::max(B, 0);
    if (run) {
        const size_t over = std::min(frames.size() - i, size_t(n));
        *run = {i, {}, size_t(n) - over, {}};
        run->overwritten.reserve(over);
    }
    frames.reserve(std::max(frames.size(), i + size_t(n)));
    size_t j = 0;
    Colour* canvas = canvasFrame.data();
    for (int k = 0; k < n; ++k, ++i) {
        const bool exists = i < frames.size();
        if (channel <= 1 && w > 0) {
            if (exists) {
                const Frame& f = frames[i];
                merge(canvas, f.data(), std::min(f.size(), canvasFrame.size()), moved);
            }
            const uint32_t feed = load(&colours[j]) & moved;
            for (size_t row = 0; row < h; ++row) {
                Colour* r = canvas + row * w;
                merge(r, r + 1, w - 1, ~moved);
                store(r + w - 1, (load(r + w - 1) & ~moved) | feed);
            }
            if (++j == colours.size())
                j = 0;
        }
        if (exists) {
            // The old frame moves into the record instead of being copied.
            if (run)
                run->overwritten.push_back(std::move(frames[i]));
            frames[i] = canvasFrame;
        } else
            frames.push_back(canvasFrame);
    }
    frames.shrink_to_fit();
    return n;
}

int rmove(const FrameTarget& p, Frame& canvasFrame, const ColourList& colours, int B, GeneratorRun* run)
{
    const auto [w, h] = dims(p);
    return append_frames(p, canvasFrame, colours, B, run, [w, h](const Frame& prev, Colour colour, Frame& f) {
        if (w == 0)
            return;
        for (size_t row = 0; row < h; ++row) {
            const auto from = prev.begin() + std::ptrdiff_t(row * w);
            f.push_back(colour);
            f.insert(f.end(), from, from + std::ptrdiff_t(w - 1));
        }
    });
}

int umove(const FrameTarget& p, Frame& canvasFrame, const ColourList& colours, int B, GeneratorRun* run)
{
    const auto [w, h] = dims(p);
    return append_frames(p, canvasFrame, colours, B, run, [w, h](const Frame& prev, Colour colour, Frame& f) {
        if (h == 0)
            return;
        f.insert(f.end(), prev.begin() + std::ptrdiff_t(w), prev.end());
        f.insert(f.end(), w, colour);
    });
}

int dmove(const FrameTarget& p, Frame& canvasFrame, const ColourList& colours, int B, GeneratorRun* run)
{
    const auto [w, h] = dims(p);
    return append_frames(p, canvasFrame, colours, B, run, [w, h](const Frame& prev, Colour colour, Frame& f) {
        if (h == 0)
            return;
        f.insert(f.end(), w, colour);
        f.insert(f.end(), prev.begin(), prev.end() - std::ptrdiff_t(w));
    });
}

int wholeGridEffect(const FrameTarget& p, Frame& canvasFrame, const ColourList& colours, int B, GeneratorRun* run)
{
    return append_frames(p, canvasFrame, colours, B, run,
                         [](const Frame& prev, Colour colour, Frame& f) { f.assign(prev.size(), colour); });
}

int run_generator(Generator g, const FrameTarget& p, Frame& canvasFrame, const ColourList& colours, int B,
                  GeneratorRun* run)
{
    switch (g) {
    case Generator::Left: return lmove(p, canvasFrame, colours, B, run);
    case Generator::Right: return rmove(p, canvasFrame, colours, B, run);
    case Generator::Up: return umove(p, canvasFrame, colours, B, run);
    case Generator::Down: return dmove(p, canvasFrame, colours, B, run);
    case Generator::Whole: return wholeGridEffect(p, canvasFrame, colours, B, run);
    }
    return 0;
}

void undo_run(std::vector<Frame>& frames, GeneratorRun& run)
{
    // The appended frames are the last ones; the overwritten ones lie before.
    const size_t end = frames.size() - std::min(frames.size(), run.appended);
    run.removed.assign(std::make_move_iterator(frames.begin() + std::ptrdiff_t(end)),
                       std::make_move_iterator(frames.end()));
    frames.resize(end);
    for (size_t k = 0; k < run.overwritten.size() && run.first + k < frames.size(); ++k)
        std::swap(frames[run.first + k], run.overwritten[k]);
}

void redo_run(std::vector<Frame>& frames, GeneratorRun& run)
{
    for (size_t k = 0; k < run.overwritten.size() && run.first + k < frames.size(); ++k)
        std::swap(frames[run.first + k], run.overwritten[k]);
    frames.insert(frames.end(), std::make_move_iterator(run.removed.begin()),
                  std::make_move_iterator(run.removed.end()));
    run.removed.clear();
    run.removed.shrink_to_fit();
}

}  // namespace effects
