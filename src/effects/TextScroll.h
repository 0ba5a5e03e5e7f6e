#pragma once
// Scrolling text drawn into a picture exactly as large as the canvas grid
// (one pixel per cell). The text window feeds it timer ticks; the command
// line runs the ticks in a loop. Drawing needs a QGuiApplication (fonts).
#include "model/records.h"
#include <QColor>
#include <QFont>
#include <QImage>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace effects {

// The direction list's order: left, right, up, down.
enum class TextDirection : int { Left = 0, Right = 1, Up = 2, Down = 3 };

// The font a fresh text window draws with: one the set-up installs.
inline constexpr const char* kTextFontFamily = "Noto Sans CJK SC";
inline constexpr int kTextFontPixels = 13;
QFont default_text_font();

struct TextLook {
    QFont font = default_text_font();
    QColor color = Qt::white;
    QColor background = Qt::black;
};

struct TextMotion {
    TextDirection direction = TextDirection::Left;
    // Across the direction of travel: rows for left and right, columns for
    // up and down (-50..50).
    int offset = 0;
    // Extra ticks the text rests before each one-pixel step (0..100).
    int speed = 0;
};

class TextScroll {
public:
    // The picture of the grid (w x h); a grid without cells draws nothing.
    void resize(int w, int h);
    int width() const { return m_textBitmap.width(); }
    int height() const { return m_textBitmap.height(); }

    // Splits the text into lines and measures them with font. textWidth and
    // textHeight only grow: the window keeps them while it exists.
    void measure(const QString& text, const QFont& font);
    // Back to the entry edge.
    void restart()
    {
        scrollOffset = 0;
        ticksSinceMove = 0;
    }
    // Fills the picture with the background.
    void clear(const QColor& background);
    // One tick: draws the lines at the current offset, then lets the text
    // rest or move one pixel (wrapping at the far end), and converts the
    // picture into textColour. False, drawing nothing, when the text is
    // empty or the grid has no cells.
    bool tick(const TextMotion& m, const TextLook& look);

    const QImage& textBitmap() const { return m_textBitmap; }
    // The picture as canvas colours (w = 0), w x h entries, row-major.
    const Frame& textColour() const { return m_textColour; }

    QStringList m_string;  // the lines, as last measured
    int64_t textWidth = 0;    // the widest line in pixels
    int64_t textHeight = 0;    // first character's height times the first line's length, the largest
    int64_t scrollOffset = 0;       // scroll offset in pixels
    int ticksSinceMove = 0;           // ticks since the text last moved

private:
    void draw(const TextMotion& m, const TextLook& look);
    void step(const TextMotion& m);
    void convert();

    QImage m_textBitmap;
    Frame m_textColour;
};

// Runs `ticks` ticks from the entry edge with a fresh measure and returns the
// pictures, one frame each. Empty when the text is empty or the grid has no cells.
std::vector<Frame> capture_text(int w, int h, const QString& text, const TextMotion& m, const TextLook& look,
                                int ticks);

}  // namespace effects
