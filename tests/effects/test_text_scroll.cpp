// Scrolling text, checked on the pixels of the captured frames. The font is
// whatever the machine has: expected positions come from its metrics.
#include "effects/TextScroll.h"
#include "effects_util.h"
#include <QFontMetrics>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

using effects::TextDirection;

// Fonts need a QGuiApplication; no window is opened.
class GuiEnvironment : public ::testing::Environment {
public:
    // Captures scrolling text into frames, one per tick, and checks its motion by comparing frames
    // with each other instead of with stored pictures. Distances come from the metrics of the
    // default font, so the checks hold for whatever font is installed. The environment must have
    // an application object ready before a test touches a font. Most tests go through capture with
    // the default look, compare cells at shifted positions, and count inked cells so that blank
    // frames cannot pass unnoticed.
    void SetUp() override
    {
        if (!QGuiApplication::instance()) {
            // Must be set before the application is constructed, because Qt picks its platform
            // plugin then.
            qputenv("QT_QPA_PLATFORM", "offscreen");
            // Static, since QGuiApplication keeps a reference to argc and uses argv for as long as
            // it lives.
            static int argc = 1;
            static char name[] = "test_effects";
            static char* argv[] = {name, nullptr};
            m_app = std::make_unique<QGuiApplication>(argc, argv);
        }
    }
    // Destroys only an application made here; one that existed already was never stored in m_app,
    // and the reset does nothing.
    void TearDown() override { m_app.reset(); }

private:
    std::unique_ptr<QGuiApplication> m_app;
};
// Registered during static initialisation, so it is in place before the tests run. GoogleTest owns
// the environment and deletes it.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new GuiEnvironment);

const Colour kBg{0, 0, 0, 0};

// A view of one frame as rows of w cells. It holds a reference, so the frame must outlive it, and
// at() does no range check.
struct Grid {
    int w, h;
    const Frame& f;
    Colour at(int x, int y) const { return f[size_t(y) * size_t(w) + size_t(x)]; }
    bool blank() const
    {
        for (size_t i = 0; i < f.size(); ++i)
            if (!(f[i] == kBg))
                return false;
        return true;
    }
    // Checks rows y0 up to but not including y1, clipped to the grid. An empty range counts as
    // blank.
    bool rowsBlank(int y0, int y1) const
    {
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = 0; x < w; ++x)
                if (!(at(x, y) == kBg))
                    return false;
        return true;
    }
};

// Speed 0 moves the text one step on every tick.
std::vector<Frame> capture(int w, int h, const QString& text, TextDirection d, int ticks, int speed = 0, int offset = 0)
{
    effects::TextMotion m;
    m.direction = d;
    m.speed = speed;
    m.offset = offset;
    return effects::capture_text(w, h, text, m, effects::TextLook{}, ticks);
}

// Width in pixels of s on one line, measured with the font the capture uses by default.
int advance(const QString& s)
{
    return QFontMetrics(effects::default_text_font()).horizontalAdvance(s);
}
int lineHeight()
{
    return QFontMetrics(effects::default_text_font()).height();
}

// Frame b is frame a moved dx columns (dx = -1: one to the left), with the
// uncovered column left out of the comparison.
bool shifted(const Frame& a, const Frame& b, int w, int h, int dx)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For dx = -1, cell x of b is compared with cell x + 1 of a. At x = w - 1 the source
            // would be column w, outside the frame, so the cell is skipped.
            const int from = x - dx;
            if (from < 0 || from >= w)
                continue;
            if (!(b[size_t(y * w + x)] == a[size_t(y * w + from)]))
                return false;
        }
    return true;
}

TEST(TextScroll, HorizontalStepsShiftOneColumnAndWrapAfterTheTextLeaves)
{
    const int W = 32, H = 24;
    const QString text = QStringLiteral("Tavrino");
    // Both ends count. A text 50 pixels wide takes the positions 32 down to -50, which is 32 + 50
    // + 1 = 83 ticks.
    const int period = W + advance(text) + 1;  // x = W .. -width, then W again
    struct Case {
        TextDirection d;
        int dx;
    };
    for (const Case c : {Case{TextDirection::Left, -1}, Case{TextDirection::Right, +1}}) {
        SCOPED_TRACE(int(c.d));
        // Three ticks more than a period, to compare the start of the second pass with the first.
        const auto f = capture(W, H, text, c.d, period + 3);
        ASSERT_EQ(f.size(), size_t(period + 3));
        EXPECT_TRUE((Grid{W, H, f[0]}.blank())) << "the text starts outside the grid";
        int inked = 0;
        // Stops before the pair that spans the wrap, where the text jumps back to its entry edge
        // and is not shifted by one.
        for (int k = 0; k + 1 < period; ++k) {
            EXPECT_TRUE(shifted(f[size_t(k)], f[size_t(k + 1)], W, H, c.dx)) << "tick " << k;
            inked += !Grid{W, H, f[size_t(k)]}.blank();
        }
        // Blank frames are shifted copies of each other too, so a minimum number of inked ticks is
        // needed for the loop above to mean anything.
        EXPECT_GT(inked, W / 2);
        EXPECT_TRUE((Grid{W, H, f[size_t(period - 1)]}.blank())) << "wholly outside on its last tick";
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(f[size_t(period + k)], f[size_t(k)]) << "wrapped to the entry edge";
        for (const Frame& fr : f)
            for (size_t i = 0; i < fr.size(); ++i)
                ASSERT_EQ(fr[i].w, 0);
    }
}

TEST(TextScroll, SpeedHoldsEachStepForSpeedPlusOneTicks)
{
    const int W = 20, H = 20;
    const auto slow = capture(W, H, QStringLiteral("HI"), TextDirection::Left, 4 * 30, 3);
    const auto fast = capture(W, H, QStringLiteral("HI"), TextDirection::Left, 30, 0);
    // Speed 3 holds each step for four ticks: ticks 0 to 3 show step 0, ticks 4 to 7 step 1, and
    // so on.
    for (int k = 0; k < 4 * 30; ++k)
        EXPECT_EQ(slow[size_t(k)], fast[size_t(k / 4)]) << "tick " << k;
}

TEST(TextScroll, OffsetMovesTheTextAcrossItsTravel)
{
    const int W = 30, H = 40;
    const int ticks = W + 10;
    struct Case {
        TextDirection d;
        int offset;
    };
    for (const Case c : {Case{TextDirection::Left, 5}, Case{TextDirection::Left, -3}, Case{TextDirection::Up, 5},
                         Case{TextDirection::Up, -2}}) {
        SCOPED_TRACE(int(c.d) * 100 + c.offset);
        const auto plain = capture(W, H, QStringLiteral("Ag"), c.d, ticks);
        const auto moved = capture(W, H, QStringLiteral("Ag"), c.d, ticks, 0, c.offset);
        // Text moving left is offset along the rows, text moving up along the columns.
        const bool rows = c.d == TextDirection::Left;
        int compared = 0;
        for (int k = 0; k < ticks; ++k)
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    // Looks back to where the cell was without the offset. Moving left with offset
                    // 5, row 12 must equal row 7 of the plain capture; with offset -3 it must
                    // equal row 15.
                    const int fx = rows ? x : x - c.offset, fy = rows ? y - c.offset : y;
                    if (fx < 0 || fy < 0 || fx >= W || fy >= H)
                        continue;
                    ASSERT_EQ(moved[size_t(k)][size_t(y * W + x)], plain[size_t(k)][size_t(fy * W + fx)])
                        << "tick " << k << " cell " << x << "," << y;
                    // Counts inked cells only, as matching background alone would prove nothing.
                    compared += !(plain[size_t(k)][size_t(fy * W + fx)] == kBg);
                }
        EXPECT_GT(compared, 0);
    }
}

// Up and down: characters of a line form a column; "A" is drawn above "B".
TEST(TextScroll, VerticalDirectionsStackTheCharactersOfALine)
{
    const int W = 16, H = 60;
    const int L = lineHeight();
    // Keeps both characters inside the grid at the tick tested: "A" then starts at row H - 2L - 2,
    // which must not be negative.
    ASSERT_LT(2 * L + 4, H);
    {
        // Up: character j at y = H - t + j * L.
        const int t = 2 * L + 2;
        const auto ab = capture(W, H, QStringLiteral("AB"), TextDirection::Up, t + 1);
        const auto a = capture(W, H, QStringLiteral("A"), TextDirection::Up, t + 1);
        const auto b = capture(W, H, QStringLiteral("B"), TextDirection::Up, t + 1);
        EXPECT_TRUE((Grid{W, H, ab[0]}.blank())) << "enters from the bottom edge";
        // With L = 20, t is 42, "A" starts at row 18 and "B" at row 38. A lone "B" reaches row 38
        // at tick 22, which is t - L, so that frame serves as the model for the lower part.
        const int split = H - t + L;  // B's top
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const Frame& want = y < split ? a[size_t(t)] : b[size_t(t - L)];
                ASSERT_EQ(ab[size_t(t)][size_t(y * W + x)], want[size_t(y * W + x)]) << x << "," << y;
            }
        EXPECT_FALSE((Grid{W, H, a[size_t(t)]}.rowsBlank(0, split)));
        EXPECT_FALSE((Grid{W, H, b[size_t(t - L)]}.rowsBlank(split, H)));
        // Early on only the bottom rows carry ink.
        EXPECT_TRUE((Grid{W, H, ab[size_t(L / 2)]}.rowsBlank(0, H - L / 2)));
    }
    {
        // Down: character j at y = t - j * L: "A" leads, "B" follows above.
        const int t = L + 5;
        const auto ab = capture(W, H, QStringLiteral("AB"), TextDirection::Down, t + 1);
        const auto a = capture(W, H, QStringLiteral("A"), TextDirection::Down, t + 1);
        const auto b = capture(W, H, QStringLiteral("B"), TextDirection::Down, t + 1);
        EXPECT_TRUE((Grid{W, H, ab[0]}.rowsBlank(L, H))) << "A starts at the top";
        // Unlike the upward scroll, the first tick already shows ink.
        EXPECT_FALSE((Grid{W, H, ab[0]}.blank()));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const Frame& want = y >= t ? a[size_t(t)] : b[size_t(t - L)];
                ASSERT_EQ(ab[size_t(t)][size_t(y * W + x)], want[size_t(y * W + x)]) << x << "," << y;
            }
        EXPECT_FALSE((Grid{W, H, ab[size_t(t)]}.rowsBlank(0, t)));
    }
}

TEST(TextScroll, ColoursAndLinesReachTheCells)
{
    // Two lines, one above the other; text and background colours as given.
    effects::TextLook look;
    look.color = QColor(10, 200, 30);
    look.background = QColor(5, 6, 7);
    effects::TextMotion m;
    m.direction = TextDirection::Right;
    const int W = 40, H = 2 * lineHeight() + 2;
    // The wider line decides how long the text needs to enter.
    const int wide = std::max(advance(QStringLiteral("II")), advance(QStringLiteral("III")));
    // The last tick is number wide + 9. A text that starts at minus its width has by then passed
    // the left edge by 9 columns.
    const auto f = effects::capture_text(W, H, QStringLiteral("II\nIII"), m, look, wide + 10);
    const Frame& last = f.back();  // both lines wholly inside
    bool top = false, bottom = false, text = false;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const Colour c = last[size_t(y * W + x)];
            EXPECT_EQ(c.w, 0);
            if (c == Colour{5, 6, 7, 0})
                continue;
            (y < lineHeight() ? top : bottom) = true;
            // One cell in the pure text colour is enough, because smoothed edges may mix text and
            // background.
            text = text || c == Colour{10, 200, 30, 0};
        }
    EXPECT_TRUE(top && bottom && text);
}

TEST(TextScroll, EmptyTextOrGridMakesNoFrames)
{
    EXPECT_TRUE(capture(10, 10, QString(), TextDirection::Left, 5).empty());
    EXPECT_TRUE(capture(0, 10, QStringLiteral("A"), TextDirection::Left, 5).empty());
    EXPECT_TRUE(capture(10, 0, QStringLiteral("A"), TextDirection::Down, 5).empty());
    // A lone line break has no characters to draw, so it counts as empty text.
    EXPECT_EQ(capture(10, 10, QStringLiteral("\n"), TextDirection::Left, 5).size(), 0u);
}

// The window keeps its measure: a shorter text after a longer one still
// wraps at the longer width.
TEST(TextScroll, MeasureOnlyGrows)
{
    effects::TextScroll s;
    // The grid is only 8 by 8, yet the sizes expected below are those of the whole text: the
    // measure is not clipped to the grid.
    s.resize(8, 8);
    s.measure(QStringLiteral("WWWW"), effects::default_text_font());
    const int64_t wide = s.textWidth, high = s.textHeight;
    s.measure(QStringLiteral("W"), effects::default_text_font());
    EXPECT_EQ(s.textWidth, wide);
    EXPECT_EQ(s.textHeight, high);
    EXPECT_EQ(wide, advance(QStringLiteral("WWWW")));
    // The height is that of the four characters stacked in a column, as the vertical directions
    // draw them, not that of one line.
    EXPECT_EQ(high, 4 * lineHeight());
}

}  // namespace
