/*
 * Builds colour ramps and gradients and keeps the editor's list of chosen colours. The ramp
 * functions return fresh lists; the editor's add methods put them into the list, either at the
 * insert position or at the end. The insert mode and position are shared state: the mode setters
 * choose them, and each addition first settles the position against the current list length.
 * Deleting and clearing also keep the position within the list.
 */
#include "effects/ColourEffects.h"
#include "model/errors.h"
#include <algorithm>

namespace effects {

namespace {

// A step of 0 would never finish a gradient; 256 div N needs 1 <= N <= 256.
int step_of(int N)
{
    // N = 48 gives a step of 5, as the division rounds down; ramps then stop short of full level.
    if (N < 1 || N > 256)
        throw TavrinoError(QStringLiteral("The colour fineness must be 1 to 256, not %1").arg(N));
    return 256 / N;
}

uint8_t clamp_byte(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// Ramps 0..6 must be complete before this runs.
void reverse_into(Ramps& ramps)
{
    for (int k = 0; k < 7; ++k)
        ramps[size_t(k) + 7].assign(ramps[size_t(k)].rbegin(), ramps[size_t(k)].rend());
}

}  // namespace

Ramps rampStartColour(int N)
{
    const int s = step_of(N);
    // Which of r, g, b carry the level, per ramp pair.
    static constexpr std::array<std::array<bool, 3>, 7> kMask{{
        {true, false, false}, {false, true, false}, {false, false, true}, {true, true, false},
        {true, false, true},  {false, true, true},  {true, true, true},
    }};
    Ramps ramps;
    for (int k = 0; k < 7; ++k) {
        ColourList& ramp = ramps[size_t(k)];
        ramp.resize(size_t(N));
        for (int e = 0; e < N; ++e) {
            // N = 32 gives levels 0, 8, ... 248. The top level is at most 256 - s, so only N = 256
            // reaches 255.
            const uint8_t L = clamp_byte(e * s);
            const auto& m = kMask[size_t(k)];
            ramp[size_t(e)] = {m[0] ? L : uint8_t(0), m[1] ? L : uint8_t(0), m[2] ? L : uint8_t(0), 0};
        }
    }
    reverse_into(ramps);
    return ramps;
}

Ramps rampEndColour(int N)
{
    const int s = step_of(N);
    // These run on from one ramp to the next, so ramps must be built in order 0..6 and each starts
    // where the last one stopped.
    int R = 0, G = 0, B = 0;
    Ramps ramps;
    for (int k = 0; k < 7; ++k) {
        ColourList& ramp = ramps[size_t(k)];
        ramp.reserve(size_t(N));
        for (int e = 0; e < N; ++e) {
            if (k == 0)
                R = 255;
            // The entry is stored before the step. With N = 32 ramp 0 runs from (255, 0, 0) to
            // (255, 248, 0), and the clamped step after it lets ramp 1 start at (255, 255, 0).
            ramp.push_back({uint8_t(R), uint8_t(G), uint8_t(B), 0});
            switch (k) {
            case 0: G += s; break;
            case 1: R -= s; break;
            case 2: B += s; break;
            case 3: G -= s; break;
            case 4: R += s; break;
            case 5: G += s; break;
            // This step does not depend on N: from 255, green and blue reach 0 after 15 steps and
            // the rest of the ramp stays there.
            default: G -= 17; B -= 17; break;
            }
            R = std::clamp(R, 0, 255);
            G = std::clamp(G, 0, 255);
            B = std::clamp(B, 0, 255);
        }
    }
    reverse_into(ramps);
    return ramps;
}

// The channel with the largest difference D sets the length, D / s + 1 entries; channels with less
// to go arrive earlier and hold. From 0 to 20 in steps of 8 gives 8, 16, 20. When s divides D the
// end colour comes twice: 0 to 16 gives 8, 16, 16.
ColourList gradient(Colour start, Colour end, int N)
{
    const int s = step_of(N);
    const std::array<int, 3> from{start.r, start.g, start.b};
    const std::array<int, 3> to{end.r, end.g, end.b};
    std::array<int, 3> cur = from;
    int D = 0;
    for (size_t c = 0; c < 3; ++c)
        D = std::max(D, std::abs(to[c] - from[c]));
    ColourList out;
    out.reserve(size_t(D / s + 1));
    for (int t = 0; t <= D; t += s) {
        for (size_t c = 0; c < 3; ++c) {
            if (to[c] > from[c])
                cur[c] = std::min(cur[c] + s, to[c]);
            else
                cur[c] = std::max(cur[c] - s, to[c]);
        }
        out.push_back({uint8_t(cur[0]), uint8_t(cur[1]), uint8_t(cur[2]), 0});
    }
    return out;
}

Colour custom_colour(int r, int g, int b, Colour shape3, uint8_t channel)
{
    if (channel == 1) {
        const bool grey = shape3.r == shape3.g && shape3.g == shape3.b;
        return {0, 0, 0, grey ? shape3.r : uint8_t(0)};
    }
    // % keeps the sign of a negative value, hence the second round: -1 becomes 255, and 300
    // becomes 44.
    auto mod = [](int v) { return uint8_t(((v % 256) + 256) % 256); };
    return {mod(r), mod(g), mod(b), 0};
}

void ColourEditor::N1()
{
    insertAt = kAppend;
    currentFrameNumber = int(Tcolortlist.size());
}

void ColourEditor::N2(int column)
{
    insertAt = kInsertBefore;
    currentFrameNumber = column;
}

// The position may lie past the end here; prepare_insert clips it before use.
void ColourEditor::N3(int column)
{
    insertAt = kInsertAfter;
    currentFrameNumber = column + 1;
}

// An empty list also gives 0, which is then no valid index.
int ColourEditor::selected_column() const
{
    return std::max(0, std::min(currentFrameNumber, int(Tcolortlist.size()) - 1));
}

void ColourEditor::prepare_insert()
{
    const int count = int(Tcolortlist.size());
    if (insertAt == kAppend)
        currentFrameNumber = count;
    else
        currentFrameNumber = std::clamp(currentFrameNumber, 0, count);
}

ColourEditor::Added ColourEditor::add_single_ramp(const Ramps& ramps, int k, uint8_t channel)
{
    const ColourList& ramp = ramps.at(size_t(k));
    // Tested before prepare_insert, so a refused ramp leaves the position alone.
    if (channel == 1 && !is_white_ramp(k))
        return Added::NeedWhite;
    prepare_insert();
    if (channel == 1) {
        // Red alone is enough, since a white ramp has r = g = b.
        for (const Colour& c : ramp)
            Tcolortlist.push_back({0, 0, 0, c.r});
        return Added::Ok;
    }
    Tcolortlist.insert(Tcolortlist.begin() + currentFrameNumber, ramp.begin(), ramp.end());
    currentFrameNumber += int(ramp.size());
    return Added::Ok;
}

void ColourEditor::add_full_ramp(const Ramps& ramps, int k)
{
    const ColourList& ramp = ramps.at(size_t(k));
    // In append mode this moves the position to the old end, so the column shown as selected is
    // the first one added.
    prepare_insert();
    Tcolortlist.insert(Tcolortlist.end(), ramp.begin(), ramp.end());
}

void ColourEditor::add_gradient(Colour start, Colour end, int N)
{
    // Computed first, so a bad N throws before the editor changes.
    const ColourList g = gradient(start, end, N);
    prepare_insert();
    Tcolortlist.insert(Tcolortlist.end(), g.begin(), g.end());
}

void ColourEditor::check_room(int64_t n) const
{
    if (int64_t(Tcolortlist.size()) + n > kMaxColours)
        throw TavrinoError(QStringLiteral("%1 more colours would make the list longer than %2 colours")
                               .arg(n)
                               .arg(kMaxColours));
}

void ColourEditor::add_custom(Colour c, int n)
{
    if (n <= 0)
        return;
    // Must come before prepare_insert, so that a refusal changes neither list nor position.
    check_room(n);
    prepare_insert();
    Tcolortlist.insert(Tcolortlist.begin() + currentFrameNumber, size_t(n), c);
}

void ColourEditor::insert_colours(const ColourList& colours)
{
    check_room(int64_t(colours.size()));
    prepare_insert();
    Tcolortlist.insert(Tcolortlist.begin() + currentFrameNumber, colours.begin(), colours.end());
    // Moving past the new colours keeps files inserted one after another in their order.
    currentFrameNumber += int(colours.size());
}

void ColourEditor::delete_columns(int first, int last, bool sceneEmpty)
{
    if (Tcolortlist.empty())
        return;
    const int count = int(Tcolortlist.size());
    // With 5 columns, 7..2 becomes 2..4, while 8..9 becomes 8..4 and removes nothing.
    if (first > last)
        std::swap(first, last);
    first = std::max(first, 0);
    last = std::min(last, count - 1);
    if (first <= last)
        Tcolortlist.erase(Tcolortlist.begin() + first, Tcolortlist.begin() + last + 1);
    if (Tcolortlist.empty() && sceneEmpty)
        std::fill(canvasFrame.begin(), canvasFrame.end(), Colour{});
    // Only a position past the new end is pulled back; otherwise it keeps its index, even if
    // columns before it went.
    currentFrameNumber = std::min(currentFrameNumber, int(Tcolortlist.size()));
}

// The insert mode is kept.
void ColourEditor::clear(bool sceneEmpty)
{
    Tcolortlist.clear();
    currentFrameNumber = 0;
    if (sceneEmpty)
        std::fill(canvasFrame.begin(), canvasFrame.end(), Colour{});
}

void ColourEditor::resize_canvas(int h, int w)
{
    // Entries keep their index, not their cell: going from 3 to 4 columns, entry 3 moves from the
    // start of row 1 to the end of row 0.
    canvasFrame.resize(size_t(std::max(0, h)) * size_t(std::max(0, w)));
}

}  // namespace effects
