/*
 * Draws lines of text into a grid-sized picture, shifts them one pixel at a time and hands each
 * picture on as canvas colours. resize sets up the picture and the colour buffer together, and
 * measure splits the text and records the extents at which the scroll wraps; tick yields nothing
 * until both have run with real content. A tick draws at the current offset, advances the offset
 * and then converts the picture. capture_text runs this sequence on a fresh object and collects
 * the colour buffers as frames.
 */
#include "effects/TextScroll.h"
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace effects {

namespace {

// Characters as the user sees them: surrogate pairs stay together.
QStringList characters(const QString& line)
{
    QStringList out;
    for (qsizetype i = 0; i < line.size(); ++i) {
        // A high surrogate takes the low one after it along; a lone surrogate stays an entry of
        // its own. A letter followed by an emoji outside the 16-bit range has size 3 and gives two
        // entries, starting at i = 0 and i = 1.
        const qsizetype n = line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate() ? 2 : 1;
        out << line.mid(i, n);
        i += n - 1;
    }
    return out;
}

}  // namespace

QFont default_text_font()
{
    QFont f(QString::fromLatin1(kTextFontFamily));
    f.setPixelSize(kTextFontPixels);
    return f;
}

void TextScroll::resize(int w, int h)
{
    // The null picture left here is what makes tick return false.
    if (w <= 0 || h <= 0) {
        m_textBitmap = QImage();
        m_textColour.assign(0, Colour{});
        return;
    }
    if (m_textBitmap.width() != w || m_textBitmap.height() != h)
        m_textBitmap = QImage(w, h, QImage::Format_RGB32);
    // convert writes width x height entries without checking the buffer, so its size must change
    // together with the picture's.
    m_textColour.assign(size_t(w) * size_t(h), Colour{});
}

void TextScroll::clear(const QColor& background)
{
    if (!m_textBitmap.isNull())
        m_textBitmap.fill(background);
}

// The font should be the one in the TextLook given to tick: draw measures with that one, while
// step wraps by the extents recorded here.
void TextScroll::measure(const QString& text, const QFont& font)
{
    m_string = text.split(QLatin1Char('\n'));
    const QFontMetrics fm(font);
    const int64_t firstLength = characters(m_string.value(0)).size();
    for (const QString& line : m_string) {
        textWidth = std::max<int64_t>(textWidth, fm.horizontalAdvance(line));
        textHeight = std::max<int64_t>(textHeight, int64_t(fm.height()) * firstLength);
    }
}

bool TextScroll::tick(const TextMotion& m, const TextLook& look)
{
    if (m_textBitmap.isNull() || m_string.join(QString()).isEmpty())
        return false;
    // step changes only the counters, so convert still reads the picture drawn at the old offset.
    // The first tick after restart therefore shows offset 0.
    draw(m, look);
    step(m);
    convert();
    return true;
}

void TextScroll::draw(const TextMotion& m, const TextLook& look)
{
    m_textBitmap.fill(look.background);
    QPainter p(&m_textBitmap);
    p.setFont(look.font);
    p.setPen(look.color);
    const QFontMetrics fm(look.font);
    const int64_t W = m_textBitmap.width(), H = m_textBitmap.height();
    const int lineH = fm.height();
    // Each piece sits on a box of the background, as an opaque text cell.
    auto put = [&](int64_t x, int64_t y, const QString& s) {
        const int64_t far = 1 << 20;  // keeps the coordinates inside int
        if (x > W || y > H || x < -far || y < -far)
            return;
        const int w = fm.horizontalAdvance(s);
        if (x + w < 0 || y + lineH < 0)
            return;
        p.fillRect(QRect(int(x), int(y), w, lineH), look.background);
        p.drawText(QPoint(int(x), int(y) + fm.ascent()), s);
    };
    switch (m.direction) {
    case TextDirection::Left:
    case TextDirection::Right: {
        // With W = 32 and textWidth = 50, Left goes from x = 32 down to -50 and Right from -50 up
        // to 32, so the text enters and leaves completely.
        const int64_t x = m.direction == TextDirection::Left ? W + scrollOffset : scrollOffset - textWidth;
        for (qsizetype i = 0; i < m_string.size(); ++i)
            put(x, int64_t(i) * lineH + m.offset, m_string[i]);
        break;
    }
    case TextDirection::Up:
    case TextDirection::Down:
        for (qsizetype i = 0; i < m_string.size(); ++i) {
            const QStringList chars = characters(m_string[i]);
            if (chars.isEmpty())
                continue;
            const int64_t x = int64_t(i) * fm.horizontalAdvance(chars[0]) + m.offset;
            for (qsizetype j = 0; j < chars.size(); ++j) {
                // Up stacks the later characters below the first and Down stacks them above it, so
                // the first character leads in both directions.
                const int64_t y = m.direction == TextDirection::Up ? H + scrollOffset + int64_t(j) * lineH : scrollOffset - int64_t(j) * lineH;
                put(x, y, chars[j]);
            }
        }
        break;
    }
}

void TextScroll::step(const TextMotion& m)
{
    // With speed 2, two ticks only count and the third moves the text; speed 0 moves it on each
    // tick.
    if (ticksSinceMove < m.speed) {
        ++ticksSinceMove;
        return;
    }
    ticksSinceMove = 0;
    const int64_t W = m_textBitmap.width(), H = m_textBitmap.height();
    switch (m.direction) {
    case TextDirection::Left:
        // For W = 32 and textWidth = 50 the offset runs from 0 to -82, where the widest line has
        // just left the picture; the next step starts over at 0.
        if (--scrollOffset < -(W + textWidth))
            scrollOffset = 0;
        break;
    case TextDirection::Right:
        if (++scrollOffset > W + textWidth)
            scrollOffset = 0;
        break;
    case TextDirection::Up:
        if (--scrollOffset < -(H + textHeight))
            scrollOffset = 0;
        break;
    case TextDirection::Down:
        if (++scrollOffset > H + textHeight)
            scrollOffset = 0;
        break;
    }
}

void TextScroll::convert()
{
    const int W = m_textBitmap.width(), H = m_textBitmap.height();
    Colour* out = m_textColour.data();
    for (int y = 0; y < H; ++y) {
        // Format_RGB32 stores 32 bits per pixel in QRgb layout, which this cast relies on.
        const auto* row = reinterpret_cast<const QRgb*>(m_textBitmap.constScanLine(y));
        for (int x = 0; x < W; ++x)
            *out++ = Colour{uint8_t(qRed(row[x])), uint8_t(qGreen(row[x])), uint8_t(qBlue(row[x])), 0};
    }
}

std::vector<Frame> capture_text(int w, int h, const QString& text, const TextMotion& m, const TextLook& look, int ticks)
{
    std::vector<Frame> frames;
    TextScroll s;
    s.resize(w, h);
    s.measure(text, look.font);
    s.restart();
    for (int k = 0; k < ticks; ++k) {
        // Text and grid stay fixed during the loop, so a refusal comes on the first tick or not at
        // all.
        if (!s.tick(m, look))
            break;
        frames.push_back(s.textColour());
    }
    return frames;
}

}  // namespace effects
