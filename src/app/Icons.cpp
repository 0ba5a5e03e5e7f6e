/*
 * Draws the tool button icons in code, so that no image files are needed. A request arrives with a
 * button's object name; tool() answers from its cache or looks the name up in a table of small
 * drawing functions, runs the match on a transparent pixmap and keeps the result. The drawings are
 * put together from shared helpers for dots, film strips, arrows and lettering. These helpers
 * leave their pen and brush set on the painter, so each drawing step sets what it needs before it
 * draws. As pixmaps are involved, icons have to be requested on the GUI thread.
 */
#include "app/Icons.h"
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>

namespace icons {
namespace {

// Drawn on a 32 x 32 grid, rendered at twice that for crisp scaling.
const QColor kInk(0x37, 0x47, 0x4f);
// The palette shared by the drawings. Outlines are mostly derived from these with darker(), so
// changing a colour here changes its border as well.
const QColor kBlue(0x1e, 0x88, 0xe5);
const QColor kRed(0xe5, 0x39, 0x35);
const QColor kGreen(0x43, 0xa0, 0x47);
const QColor kAmber(0xfb, 0x8c, 0x00);
const QColor kPaper(0xfa, 0xfa, 0xfa);

// Widths are in units of the 32-unit grid, so the default of 2 covers 4 pixels of the pixmap.
// Round caps and joins keep short strokes such as arrow heads from ending in hard corners.
QPen ink(qreal w = 2.0, const QColor& c = kInk)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void led(QPainter& p, QPointF c, qreal r, const QColor& col)
{
    // darker(140) divides the brightness by 1.4, which gives a rim in the dot's own hue. The rim
    // is centred on the edge, so a dot reaches half a unit beyond r.
    p.setPen(QPen(col.darker(140), 1.0));
    p.setBrush(col);
    p.drawEllipse(c, r, r);
}

// Spreads the dot centres from edge to edge of r, so the outer dots stick out by their radius.
// Four columns over x 7 and width 18 stand at 7, 13, 19 and 25. A single row or column is centred
// instead, which also avoids dividing by zero.
void dotGrid(QPainter& p, QRectF r, int rows, int cols, qreal rad, const QColor& col)
{
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j)
            led(p, {r.left() + (cols == 1 ? r.width() / 2 : j * r.width() / (cols - 1)),
                    r.top() + (rows == 1 ? r.height() / 2 : i * r.height() / (rows - 1))},
                rad, col);
}

// A framed landscape whose hills and sun scale with r, while the 2-unit margin and the sun's
// radius stay fixed. For the rectangle 4, 6, 24, 20 the first peak is at about (13.1, 15) and the
// sun at (22, 11.6).
void picture(QPainter& p, QRectF r)
{
    p.setPen(ink());
    p.setBrush(kPaper);
    p.drawRoundedRect(r, 2, 2);
    QPainterPath m;
    m.moveTo(r.left() + 2, r.bottom() - 2);
    m.lineTo(r.left() + r.width() * 0.38, r.top() + r.height() * 0.45);
    m.lineTo(r.left() + r.width() * 0.6, r.top() + r.height() * 0.7);
    m.lineTo(r.left() + r.width() * 0.75, r.top() + r.height() * 0.55);
    m.lineTo(r.right() - 2, r.bottom() - 2);
    m.closeSubpath();
    // The frame's pen must go before the hills are filled, or they would get a dark outline too.
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawPath(m);
    p.setBrush(kAmber);
    p.drawEllipse(QPointF(r.right() - r.width() * 0.25, r.top() + r.height() * 0.28), 2.5, 2.5);
}

// Draws a shaft with an open head at its far end. The two points must differ, since the direction
// is divided by the distance between them.
void arrowOut(QPainter& p, QPointF from, QPointF to, const QColor& col)
{
    p.setPen(ink(2.5, col));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const qreal len = std::hypot(d.x(), d.y());
    // u is the direction of length 1 and n is at right angles to it. From (6,16) to (26,16) they
    // are (1,0) and (0,1), so the head strokes run from the tip back to (21,20) and (21,12).
    const QPointF u = d / len, n(-u.y(), u.x());
    p.drawLine(to, to - u * 5 + n * 4);
    p.drawLine(to, to - u * 5 - n * 4);
}

void film(QPainter& p, QRectF r)
{
    p.setPen(ink(1.6));
    p.setBrush(QColor(0x45, 0x5a, 0x64));
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    // Two rows of holes, 4.5 units apart. A hole must start more than 2 units before the right
    // edge; being 2.2 wide, it could otherwise run well past the strip.
    for (qreal x = r.left() + 2; x < r.right() - 2; x += 4.5) {
        p.drawRect(QRectF(x, r.top() + 1.2, 2.2, 2));
        p.drawRect(QRectF(x, r.bottom() - 3.2, 2.2, 2));
    }
    // The 6 units taken off are a margin of 2 on each side and two gaps of 1. A strip 20 wide
    // starting at x 3 gets frames of about 4.67, the last ending at 21, which is 2 before the
    // right edge.
    const qreal fw = (r.width() - 6) / 3;
    const QColor fr[3] = {kRed, kGreen, kBlue};
    // The frames leave 4.5 units above and below for the holes, so a strip has to be taller than
    // 9. The flattest one in the table is 12 and leaves frames 3 high.
    for (int k = 0; k < 3; ++k)
        p.fillRect(QRectF(r.left() + 2 + k * (fw + 1), r.top() + 4.5, fw, r.height() - 9), fr[k]);
}

void lettering(QPainter& p, QRectF r, const QString& s, const QColor& col, int px, bool bold = true)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    // A pixel size follows the painter's scale and not the screen's resolution, so the text keeps
    // its proportion to the drawing: 13 here becomes 26 pixels in the pixmap.
    f.setPixelSize(px);
    f.setBold(bold);
    p.setFont(f);
    p.setPen(col);
    p.drawText(r, Qt::AlignCenter, s);
}

// s is half the side of the square the cross spans: centre (22,24) with 5 runs from (17,19) to
// (27,29), plus the width of the pen.
void redCross(QPainter& p, QPointF c, qreal s)
{
    p.setPen(ink(3, kRed));
    p.drawLine(c + QPointF(-s, -s), c + QPointF(s, s));
    p.drawLine(c + QPointF(-s, s), c + QPointF(s, -s));
}

void playTriangle(QPainter& p, QRectF r, const QColor& col)
{
    QPolygonF t{{r.left(), r.top()}, {r.right(), r.center().y()}, {r.left(), r.bottom()}};
    p.setPen(ink(1.5, col.darker(130)));
    p.setBrush(col);
    p.drawPolygon(t);
}

using Painter = std::function<void(QPainter&)>;

// Maps object names to drawings. The table is built on the first call and then shared. Four
// numbers in braces for a rectangle are left, top, width and height, while polygons list points.
// Within an entry, later calls paint over earlier ones.
const QHash<QString, Painter>& painters()
{
    static const QHash<QString, Painter> table = {
        {QStringLiteral("b_bmp"), [](QPainter& p) { picture(p, {4, 6, 24, 20}); }},
        {QStringLiteral("i_dxf"),
         [](QPainter& p) {
             p.setPen(ink(1.5));
             p.setBrush(kPaper);
             p.drawRoundedRect(QRectF(4, 3, 24, 26), 2, 2);
             p.setPen(ink(2, kBlue));
             p.drawPolyline(QPolygonF{{8, 22}, {13, 10}, {20, 17}, {25, 8}});
             for (QPointF q : {QPointF(8, 22), QPointF(13, 10), QPointF(20, 17), QPointF(25, 8)})
                 led(p, q, 1.8, kAmber);
         }},
        {QStringLiteral("s_addcir"),
         [](QPainter& p) {
             led(p, {13, 18}, 7, kRed);
             p.setPen(ink(3, kBlue));
             p.drawLine(QPointF(25, 4), QPointF(25, 14));
             p.drawLine(QPointF(20, 9), QPointF(30, 9));
         }},
        {QStringLiteral("block"),
         [](QPainter& p) {
             p.setPen(ink(1.8, kBlue));
             p.setBrush(Qt::NoBrush);
             // The line bends through the same rows, 7, 16 and 25, on which the dots below are
             // placed, so it appears to thread all nine. The two sets of numbers have to move
             // together.
             p.drawPolyline(QPolygonF{{6, 7}, {26, 7}, {26, 16}, {6, 16}, {6, 25}, {26, 25}});
             dotGrid(p, {6, 7, 20, 18}, 3, 3, 2.6, kGreen);
         }},
        {QStringLiteral("module"),
         [](QPainter& p) {
             p.setPen(ink(1.5));
             p.setBrush(QColor(0x26, 0x32, 0x38));
             p.drawRoundedRect(QRectF(4, 5, 24, 22), 2, 2);
             dotGrid(p, {8.5, 9.5, 15, 13}, 3, 4, 1.9, kAmber);
         }},
        {QStringLiteral("select"),
         [](QPainter& p) {
             p.setPen(QPen(kBlue, 1.6, Qt::DashLine));
             // An alpha of 40 out of 255 tints the selected area and leaves it see-through.
             p.setBrush(QColor(0x1e, 0x88, 0xe5, 40));
             p.drawRect(QRectF(4, 4, 19, 17));
             QPolygonF a{{16, 13}, {16, 29}, {20, 25}, {23, 31}, {26, 29.5}, {23, 24}, {28, 24}};
             p.setPen(ink(1.4));
             p.setBrush(Qt::white);
             p.drawPolygon(a);
         }},
        {QStringLiteral("delcir"),
         [](QPainter& p) {
             dotGrid(p, {7, 7, 18, 18}, 2, 2, 3.5, QColor(0x90, 0xa4, 0xae));
             redCross(p, {22, 22}, 6);
         }},
        {QStringLiteral("b_congdie"),
         [](QPainter& p) {
             const QColor c[3] = {kBlue, kGreen, kAmber};
             // Counts down so that the lowest sheet is painted first and each higher one overlaps
             // it. The sheets are 6 units apart and 12 high, so half of each covered sheet stays
             // visible.
             for (int k = 2; k >= 0; --k) {
                 QPolygonF d{{16, 6.0 + k * 6}, {28, 12.0 + k * 6}, {16, 18.0 + k * 6}, {4, 12.0 + k * 6}};
                 p.setPen(ink(1.4, c[k].darker(140)));
                 p.setBrush(c[k]);
                 p.drawPolygon(d);
             }
         }},
        {QStringLiteral("copy2"),
         [](QPainter& p) {
             film(p, {3, 4, 20, 14});
             film(p, {9, 14, 20, 14});
         }},
        {QStringLiteral("cut2"),
         [](QPainter& p) {
             film(p, {3, 3, 26, 12});
             p.setPen(ink(2));
             // film() leaves its paper-coloured brush set; without clearing it the scissor handles
             // would be filled discs, not rings.
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(10, 25), 3.5, 3.5);
             p.drawEllipse(QPointF(22, 25), 3.5, 3.5);
             p.drawLine(QPointF(12.5, 22.5), QPointF(21, 14));
             p.drawLine(QPointF(19.5, 22.5), QPointF(11, 14));
         }},
        {QStringLiteral("pate2"),
         [](QPainter& p) {
             p.setPen(ink(1.6));
             p.setBrush(QColor(0xbc, 0xaa, 0xa4));
             p.drawRoundedRect(QRectF(5, 5, 18, 23), 2, 2);
             p.setBrush(kInk);
             p.drawRoundedRect(QRectF(10, 3, 8, 4), 1, 1);
             film(p, {12, 15, 18, 13});
         }},
        {QStringLiteral("double"),
         [](QPainter& p) {
             film(p, {3, 5, 26, 12});
             // The text box starts at y 17, exactly where the strip above ends (5 + 12).
             lettering(p, {0, 17, 32, 15}, QStringLiteral("×2"), kBlue, 13);
         }},
        {QStringLiteral("block2"),
         [](QPainter& p) {
             p.fillRect(QRectF(3, 3, 26, 26), QColor(0x26, 0x32, 0x38));
             // The dots stand at 7, 13, 19 and 25 both ways, so the dashed rectangle drawn
             // afterwards encloses the four inner ones.
             dotGrid(p, {7, 7, 18, 18}, 4, 4, 1.6, QColor(0x78, 0x90, 0x9c));
             p.setPen(QPen(kAmber, 1.8, Qt::DashLine));
             p.setBrush(QColor(0xfb, 0x8c, 0x00, 70));
             p.drawRect(QRectF(10, 10, 14, 13));
         }},
        {QStringLiteral("del2"),
         [](QPainter& p) {
             film(p, {3, 4, 26, 14});
             redCross(p, {22, 24}, 5);
         }},
        {QStringLiteral("video"),
         [](QPainter& p) {
             p.setPen(ink(1.6));
             p.setBrush(QColor(0x45, 0x5a, 0x64));
             p.drawRoundedRect(QRectF(3, 10, 19, 14), 2.5, 2.5);
             p.drawPolygon(QPolygonF{{22, 15}, {29, 11}, {29, 23}, {22, 19}});
             led(p, {9, 17}, 2.5, kRed);
         }},
        {QStringLiteral("screenshot"),
         [](QPainter& p) {
             p.setPen(ink(1.6));
             p.setBrush(QColor(0xe3, 0xf2, 0xfd));
             p.drawRoundedRect(QRectF(3, 5, 26, 17), 2, 2);
             p.drawLine(QPointF(16, 22), QPointF(16, 26));
             p.drawLine(QPointF(10, 27), QPointF(22, 27));
             p.setPen(QPen(kBlue, 1.4, Qt::DashLine));
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(7, 8.5, 12, 9));
             led(p, {24, 12}, 2.8, kRed);
         }},
        {QStringLiteral("Animatio"),
         [](QPainter& p) {
             // The gradient uses drawing coordinates and runs from x 4 to 28, the two ends of the
             // bar. If the bar is moved, these have to follow.
             QLinearGradient g(4, 0, 28, 0);
             g.setColorAt(0, kRed);
             g.setColorAt(0.5, kGreen);
             g.setColorAt(1, kBlue);
             p.setPen(ink(1.5));
             p.setBrush(g);
             p.drawRoundedRect(QRectF(4, 6, 24, 10), 2, 2);
             p.setBrush(kAmber);
             p.drawPolygon(QPolygonF{{10, 27}, {23, 18}, {26, 21}, {13, 29}});
         }},
        {QStringLiteral("word"),
         [](QPainter& p) {
             p.setPen(ink(1.5));
             p.setBrush(QColor(0x26, 0x32, 0x38));
             p.drawRoundedRect(QRectF(3, 5, 26, 22), 2, 2);
             lettering(p, {3, 5, 26, 22}, QStringLiteral("Aa"), kAmber, 15);
         }},
        {QStringLiteral("stop"),
         [](QPainter& p) {
             p.setPen(ink(1.5, kRed.darker(130)));
             p.setBrush(kRed);
             p.drawRoundedRect(QRectF(8, 8, 16, 16), 2, 2);
         }},
        {QStringLiteral("play"), [](QPainter& p) { playTriangle(p, {9, 6, 17, 20}, kGreen); }},
        {QStringLiteral("First"),
         [](QPainter& p) {
             p.setPen(ink(1.5, kBlue.darker(130)));
             p.setBrush(kBlue);
             p.drawRect(QRectF(6, 8, 3.5, 16));
             p.drawPolygon(QPolygonF{{26, 8}, {11, 16}, {26, 24}});
         }},
        {QStringLiteral("last"),
         [](QPainter& p) {
             p.setPen(ink(1.5, kBlue.darker(130)));
             p.setBrush(kBlue);
             // The mirror image of First about x 16: the bar at 6 to 9.5 becomes 22.5 to 26, and
             // the tip at 11 becomes 21.
             p.drawRect(QRectF(22.5, 8, 3.5, 16));
             p.drawPolygon(QPolygonF{{6, 8}, {21, 16}, {6, 24}});
         }},
        {QStringLiteral("outdxf"),
         [](QPainter& p) {
             p.setPen(ink(1.5));
             p.setBrush(kPaper);
             p.drawRoundedRect(QRectF(3, 3, 20, 26), 2, 2);
             p.setPen(ink(1.6, kBlue));
             p.drawPolyline(QPolygonF{{7, 22}, {11, 12}, {16, 18}, {19, 8}});
             arrowOut(p, {17, 25}, {29, 25}, kGreen);
         }},
        {QStringLiteral("outbmp"),
         [](QPainter& p) {
             picture(p, {3, 4, 21, 18});
             arrowOut(p, {17, 26}, {29, 26}, kGreen);
         }},
        {QStringLiteral("outmov"),
         [](QPainter& p) {
             film(p, {3, 5, 22, 14});
             arrowOut(p, {17, 26}, {29, 26}, kGreen);
         }},
        {QStringLiteral("oubsd"),
         [](QPainter& p) {
             QPolygonF card{{8, 3}, {22, 3}, {26, 7}, {26, 29}, {6, 29}, {6, 5}};
             p.setPen(ink(1.6));
             p.setBrush(QColor(0x1e, 0x88, 0xe5));
             p.drawPolygon(card);
             p.setPen(Qt::NoPen);
             p.setBrush(kAmber);
             // Four contacts, 4 units apart and 2.4 wide, from x 9 to 23.4, which keeps them
             // inside the card's outline.
             for (int k = 0; k < 4; ++k)
                 p.drawRect(QRectF(9 + k * 4, 5, 2.4, 5));
             lettering(p, {6, 14, 20, 13}, QStringLiteral("SD"), Qt::white, 10);
         }},
        {QStringLiteral("b_layer"),
         [](QPainter& p) {
             // Counts up, so the blue sheet is painted first and lies at the back, partly covered
             // by the two paper ones.
             for (int k = 0; k < 3; ++k) {
                 p.setPen(ink(1.4));
                 p.setBrush(k == 0 ? kBlue : kPaper);
                 p.drawRect(QRectF(4 + k * 4, 4 + k * 4, 16, 16));
             }
         }},
        {QStringLiteral("paste"),
         [](QPainter& p) {
             p.setPen(ink(1.6));
             p.setBrush(QColor(0xbc, 0xaa, 0xa4));
             p.drawRoundedRect(QRectF(6, 5, 20, 24), 2, 2);
             dotGrid(p, {11, 12, 10, 10}, 2, 2, 2.5, kGreen);
         }},
        {QStringLiteral("forward"),
         [](QPainter& p) { arrowOut(p, {6, 16}, {26, 16}, kBlue); }},
        {QStringLiteral("Button3"), [](QPainter& p) { playTriangle(p, {9, 6, 17, 20}, kGreen); }},
        {QStringLiteral("rgb"),
         [](QPainter& p) {
             // Adds the colours where the discs overlap, as light does, so the order of the discs
             // does not matter. Red over green gives 229+67, capped at 255, then 57+160=217 and
             // 53+71=124. Each icon has its own painter, so the mode does not reach other
             // drawings.
             p.setCompositionMode(QPainter::CompositionMode_Plus);
             p.setPen(Qt::NoPen);
             p.setBrush(kRed);
             p.drawEllipse(QPointF(16, 11), 8, 8);
             p.setBrush(kGreen);
             p.drawEllipse(QPointF(11, 20), 8, 8);
             p.setBrush(kBlue);
             p.drawEllipse(QPointF(21, 20), 8, 8);
         }},
        {QStringLiteral("white"),
         [](QPainter& p) {
             p.setPen(ink(1.5));
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(16, 16), 13, 13);
             lettering(p, {3, 3, 26, 26}, QStringLiteral("W"), kInk, 17);
         }},
    };
    return table;
}

}  // namespace

// Returns the icon for a button's object name, or an empty icon when the table has no drawing for
// it.
QIcon tool(const QString& objectName)
{
    // Shared by all callers and used without a lock. Entries are never removed, so each name is
    // drawn at most once.
    static QHash<QString, QIcon> cache;
    const auto hit = cache.constFind(objectName);
    if (hit != cache.constEnd())
        return *hit;
    // Some buttons carry names that say nothing about their picture, so they borrow another
    // entry's drawing. A name not listed here is looked up as it is.
    QString key = objectName;
    if (key == QLatin1String("Button4"))
        key = QStringLiteral("stop");
    else if (key == QLatin1String("Button5"))
        key = QStringLiteral("First");
    else if (key == QLatin1String("Button6"))
        key = QStringLiteral("last");
    QIcon icon;
    const auto it = painters().constFind(key);
    if (it != painters().constEnd()) {
        QPixmap pm(64, 64);
        // A new pixmap has undefined contents, so it must be cleared before drawing; what stays
        // unpainted lets the button show through.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(2, 2);
        (*it)(p);
        // Painting has to finish before the pixmap is handed to the icon, since p still holds pm
        // as its device.
        p.end();
        icon = QIcon(pm);
    }
    // Stored under the requested name, not the borrowed key, because the lookup at the top uses
    // that name. Empty icons are stored as well, so an unknown name is searched for only once.
    cache.insert(objectName, icon);
    return icon;
}

}  // namespace icons
