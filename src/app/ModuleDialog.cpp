/*
 * Lets the user set a block's size, start corner and wiring order, then hands the block to the
 * canvas gestures. A click on a corner or order button goes into the shared tool state at once,
 * while the size fields are read when OK is clicked. OK checks both fields before it touches
 * anything, then resets the gestures, sets the mode, corner and order, and prepares the module
 * last. The button pictures are painted here on a common 3 x 3 grid, and captions are applied at
 * construction and again on each show.
 */
#include "app/ModuleDialog.h"
#include "app/Captions.h"
#include "model/Language.h"
#include "model/ViewState.h"
#include "layout/CanvasGestures.h"
#include "document/NewProject.h"
#include "model/Settings.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* speedButton(QWidget* parent, int n, const QPixmap& picture)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QStringLiteral("SpeedButton%1").arg(n));
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setIcon(picture);
    b->setIconSize(picture.size());
    return b;
}

QLineEdit* digitsEdit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(QStringLiteral("32"), parent);
    e->setObjectName(QLatin1String(name));
    // Limits typing to five digits, so a field can reach 99999 but can also be empty or 0;
    // f3_okClick has to refuse those two. The edit is the validator's parent and deletes it.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), e));
    return e;
}

// The frame of a picture: a light panel with a 3 x 3 grid of cells.
void panel(QPainter& p, int size, std::array<QPointF, 9>& cells)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, size, size), QColor(0, 0, 30));
    // A margin of a sixth on each side leaves two equal steps between three centres: size 40 gives
    // centres near 6.7, 20 and 33.3.
    const double m = size / 6.0, step = (size - 2 * m) / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 120));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Cells are stored row by row, so index 0 is left-top, 2 right-top, 6 left-bottom and
            // 8 right-bottom. Both picture functions index by this rule.
            cells[size_t(r * 3 + c)] = {m + c * step, m + r * step};
            p.drawEllipse(cells[size_t(r * 3 + c)], size / 14.0, size / 14.0);
        }
}

}  // namespace

QPixmap ModuleDialog::cornerPicture(int corner, int size)
{
    QPixmap pm(size, size);
    QPainter p(&pm);
    std::array<QPointF, 9> cells;
    panel(p, size, cells);
    // The corner where the cabling starts: a magenta start point with an arrow
    // leaving it along the first row.
    const bool right = corner == 2 || corner == 4, bottom = corner == 3 || corner == 4;
    // Corner 4 is bottom and right, so it starts at cell 6 + 2 = 8 and its arrow ends at cell 7,
    // the middle of the same row.
    const QPointF start = cells[size_t((bottom ? 6 : 0) + (right ? 2 : 0))];
    const QPointF next = cells[size_t((bottom ? 6 : 0) + 1)];
    p.setPen(QPen(Qt::white, size / 20.0));
    p.drawLine(start, next);
    // The sign turns the arrowhead with the line: its two strokes run back from the tip towards
    // the start. At size 40 each goes 5 pixels back and 3.5 up or down.
    const double dir = right ? -1 : 1, a = size / 8.0;
    p.drawLine(next, next + QPointF(-dir * a, -a * 0.7));
    p.drawLine(next, next + QPointF(-dir * a, a * 0.7));
    p.setPen(Qt::NoPen);
    // The start point is painted after the line so that it covers the line's end.
    p.setBrush(Qt::magenta);
    p.drawEllipse(start, size / 9.0, size / 9.0);
    return pm;
}

QPixmap ModuleDialog::orderPicture(int order, int size)
{
    QPixmap pm(size, size);
    QPainter p(&pm);
    std::array<QPointF, 9> cells;
    panel(p, size, cells);
    // The cable's path through the cells from the left-top corner: S turns back
    // at the end of each row (column), Z returns to the same side.
    const bool down = order == 2 || order == 4, snake = order == 1 || order == 2;
    QPainterPath path;
    for (int line = 0; line < 3; ++line)
        for (int i = 0; i < 3; ++i) {
            // Only odd lines are reversed, and only for a snake. Order 1 visits cells 0 1 2 5 4 3
            // 6 7 8; order 2 swaps row and column and visits 0 3 6 7 4 1 2 5 8. Order 3 runs 0 to
            // 8 in sequence, so its path has slanted returns.
            const int along = snake && line % 2 ? 2 - i : i;
            const int r = down ? along : line, c = down ? line : along;
            const QPointF q = cells[size_t(r * 3 + c)];
            if (line == 0 && i == 0)
                path.moveTo(q);
            else
                path.lineTo(q);
        }
    p.setPen(QPen(Qt::white, size / 20.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::magenta);
    p.drawEllipse(cells[0], size / 9.0, size / 9.0);
    return pm;
}

// The gestures are held by reference and must outlive the dialog.
ModuleDialog::ModuleDialog(const WindowContext& context, CanvasGestures& gestures)
    : QWidget(context.owner, Qt::Tool | Qt::WindowStaysOnTopHint), m_context(context), m_gestures(gestures)
{
    setObjectName(QStringLiteral("TForm3"));
    setWindowTitle(QStringLiteral("module"));

    auto* col = new QVBoxLayout(this);
    auto* size = new QGridLayout;
    f3_row = new QLabel(this);
    f3_row->setObjectName(QStringLiteral("f3_row"));
    f3_col = new QLabel(this);
    f3_col->setObjectName(QStringLiteral("f3_col"));
    Edit1 = digitsEdit(this, "Edit1");
    Edit2 = digitsEdit(this, "Edit2");
    size->addWidget(f3_row, 0, 0);
    size->addWidget(Edit1, 0, 1);
    size->addWidget(f3_col, 1, 0);
    size->addWidget(Edit2, 1, 1);
    col->addLayout(size);

    f3_CheckBox1 = new QCheckBox(this);
    f3_CheckBox1->setObjectName(QStringLiteral("f3_CheckBox1"));
    col->addWidget(f3_CheckBox1);

    // Builds one box of four exclusive buttons and fills the members passed by reference. The
    // parameter first counts from 1 while the array counts from 0: with first = 5, the button
    // named SpeedButton5 lands in SpeedButton[4] and gets id 1. Ids run 1..4 so that they equal
    // the picture number and the value written to the tool state.
    auto group = [this, col](const char* name, QGroupBox*& box, QButtonGroup*& buttons, int first,
                             QPixmap (*picture)(int, int)) {
        box = new QGroupBox(this);
        box->setObjectName(QLatin1String(name));
        auto* row = new QHBoxLayout(box);
        buttons = new QButtonGroup(box);
        buttons->setExclusive(true);
        for (int i = 0; i < 4; ++i) {
            QToolButton* b = speedButton(box, first + i, picture(i + 1, 40));
            SpeedButton[first - 1 + i] = b;
            buttons->addButton(b, i + 1);
            row->addWidget(b);
        }
        col->addWidget(box);
    };
    group("f3_g1", f3_g1, m_corners, 1, &ModuleDialog::cornerPicture);
    group("f3_g2", f3_g2, m_orders, 5, &ModuleDialog::orderPicture);

    auto* buttons = new QHBoxLayout;
    f3_ok = new QPushButton(this);
    f3_ok->setObjectName(QStringLiteral("f3_ok"));
    f3_cancel = new QPushButton(this);
    f3_cancel->setObjectName(QStringLiteral("f3_cancel"));
    buttons->addStretch(1);
    buttons->addWidget(f3_ok);
    buttons->addWidget(f3_cancel);
    col->addLayout(buttons);

    connect(f3_ok, &QPushButton::clicked, this, &ModuleDialog::f3_okClick);
    connect(f3_cancel, &QPushButton::clicked, this, &ModuleDialog::f3_cancelClick);
    // The editor state follows each button at once.
    connect(m_corners, &QButtonGroup::idClicked, this, [this](int id) { m_context.view.toolState.setModulePortDirection(id); });
    connect(m_orders, &QButtonGroup::idClicked, this,
            [this](int id) { m_context.view.toolState.setStackedLayerMode(id); });
    FormCreate();
    applyLanguage(m_context.language());
}

// Puts the first corner and first order down. setChecked does not emit idClicked, so the tool
// state has to be written here as well. The buttons must already exist, which is why the
// constructor calls this late.
void ModuleDialog::FormCreate()
{
    SpeedButton[0]->setChecked(true);
    SpeedButton[4]->setChecked(true);
    m_context.view.toolState.setModulePortDirection(1);
    m_context.view.toolState.setStackedLayerMode(1);
}

void ModuleDialog::showEvent(QShowEvent* e)
{
    // The language may have changed while the dialog was hidden.
    applyLanguage(m_context.language());
    QWidget::showEvent(e);
}

void ModuleDialog::applyLanguage(const QString& lang)
{
    applyCaptions(this, settings::LangFile(m_context.paths.langFile), lang,
                  {{"f3_CheckBox1"}, {"f3_row"}, {"f3_col"}, {"f3_g1"}, {"f3_g2"}, {"f3_cancel"}, {"f3_ok"}});
}

int ModuleDialog::corner() const
{
    // checkedId is -1 when no button is down; that counts as corner 1.
    return std::max(m_corners->checkedId(), 1);
}

int ModuleDialog::order() const
{
    return std::max(m_orders->checkedId(), 1);
}

void ModuleDialog::f3_okClick()
{
    // The size is checked first so that a bad field leaves the canvas as it was.
    bool okCols = false, okRows = false;
    const int cols = Edit2->text().toInt(&okCols), rows = Edit1->text().toInt(&okRows);
    const bool cn = lang::chinese(m_context.language());
    if (!okCols || !okRows || cols < 1 || rows < 1) {
        m_context.messageBox(cn ? QStringLiteral("提示") : QStringLiteral("warn"),
                          cn ? QStringLiteral("模块的行数和列数须为正整数")
                             : QStringLiteral("Rows and columns of the module must be whole numbers from 1"));
        return;
    }
    // The preview holds one point per cell of the block; a block larger
    // than any grid could never be placed and would exhaust memory.
    if (int64_t(rows) * cols > kMaxGridCells) {
        m_context.messageBox(cn ? QStringLiteral("提示") : QStringLiteral("warn"),
                          cn ? QStringLiteral("模块最多%1个点").arg(kMaxGridCells)
                             : QStringLiteral("A module holds at most %1 points").arg(kMaxGridCells));
        return;
    }
    ToolState& st = m_context.view.toolState;
    // Nothing has been changed up to here, so the early returns above leave the canvas and its
    // mode alone.
    m_gestures.resetSlots();
    st.setMode(ToolModule);
    // Written again from the buttons, in case the tool state was changed elsewhere since the last
    // click.
    st.setModulePortDirection(corner());
    st.setStackedLayerMode(order());
    // The point carries columns as x and rows as y: 16 in Edit1 and 32 in Edit2 give (32, 16).
    m_gestures.prepareModule(QPoint(cols, rows));
    close();
}

void ModuleDialog::f3_cancelClick()
{
    // The mode and the prepared module stay untouched; corner and order clicks have already
    // reached the tool state.
    close();
}
