/*
 * Provides clickable picture tiles and a table that shows a list of colours. A tile draws either a
 * pixmap or a plain colour, and mouse events change its hover and press flags, from which its
 * position is worked out again. The table's model reads the colours through a callback and
 * supplies the column numbers; the grid combines list, selection and mouse state into one colour
 * per column, and the delegate paints it over row 1. The model does not notice changes to the
 * list, so the column count has to be set again after each one.
 */
#include "app/EffectEditorWidgets.h"
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

NudgeImage::NudgeImage(const QString& name, QWidget* parent, bool nudges) : QWidget(parent), m_nudges(nudges)
{
    setObjectName(name);
}

void NudgeImage::setPicture(const QPixmap& picture)
{
    m_picture = picture;
    m_swatch = false;
    update();
}

// The last call of setPicture or setColour decides what is drawn; a picture set earlier is kept
// but hidden.
void NudgeImage::setColour(const QColor& colour)
{
    m_colour = colour;
    m_swatch = true;
    update();
}

void NudgeImage::place(const QRect& r)
{
    m_rest = r.topLeft();
    resize(r.size());
    follow();
}

// A press shifts the tile right and hovering shifts it down. The position is counted from m_rest,
// not from the current place, so repeated calls cannot drift: rest (14, 12) gives (15, 13) with
// both.
void NudgeImage::follow()
{
    if (!m_nudges)
        return;
    move(m_rest + QPoint(m_down ? 1 : 0, m_hover ? 1 : 0));
}

// Clears a press whose release event never reached this tile. It asks for the real button state,
// so a press still being held stays.
void NudgeImage::releaseIfUp()
{
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        m_down = false;
        follow();
    }
}

void NudgeImage::enterEvent(QEnterEvent* e)
{
    m_hover = true;
    follow();
    QWidget::enterEvent(e);
}

void NudgeImage::leaveEvent(QEvent* e)
{
    m_hover = false;
    follow();
    QWidget::leaveEvent(e);
}

void NudgeImage::mousePressEvent(QMouseEvent* e)
{
    m_down = true;
    follow();
    if (e->button() == Qt::LeftButton)
        emit pressed();
}

void NudgeImage::mouseReleaseEvent(QMouseEvent* e)
{
    // The click counts where the press started: the widget has moved since.
    const bool inside = rect().adjusted(-1, -1, 1, 1).contains(e->position().toPoint());
    m_down = false;
    follow();
    if (e->button() == Qt::LeftButton && inside)
        emit clicked();
}

// Resets both flags so the tile is at its rest position when shown again.
void NudgeImage::hideEvent(QHideEvent* e)
{
    m_hover = m_down = false;
    follow();
    QWidget::hideEvent(e);
}

void NudgeImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_swatch) {
        p.fillRect(rect(), m_colour);
        p.setPen(Qt::black);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    } else if (!m_picture.isNull()) {
        p.drawPixmap(rect(), m_picture);
    }
}

ColourListModel::ColourListModel(Source colours, QObject* parent) : QAbstractTableModel(parent), m_colours(std::move(colours)) {}

QVariant ColourListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.row() == 0 && role == Qt::DisplayRole)
        return QString::number(index.column() + 1);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

void ColourListModel::setColumns(int n)
{
    // An empty list still gets one column, so the cursor has somewhere to stand.
    n = std::max(n, 1);
    if (n == m_cols) {
        // The colours may differ even when the count does not, so a repaint is requested; unlike a
        // reset, this keeps the selection.
        emit dataChanged(index(0, 0), index(2, m_cols - 1));
        return;
    }
    beginResetModel();
    m_cols = n;
    endResetModel();
}

ColourListGrid::ColourListGrid(ColourListModel* model, QWidget* parent) : QTableView(parent), m_model(model)
{
    model->setParent(this);
    setModel(model);
    setItemDelegate(new ColourSwatchDelegate(this));
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(kColumnWidth);
    horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(24);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionBehavior(QAbstractItemView::SelectColumns);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The selection model exists only after setModel. The whole viewport is repainted because a
    // swatch's colour depends on the full selected range.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, viewport(), qOverload<>(&QWidget::update));
    connect(selectionModel(), &QItemSelectionModel::currentChanged, viewport(), qOverload<>(&QWidget::update));
}

// Also reduces a selection of several columns to the cursor's column, through setCol. With the
// cursor on column 5 and three columns left, it moves to 2.
void ColourListGrid::setColCount(int n)
{
    const int keep = Col();
    m_model->setColumns(n);
    // A reset model forgets its cursor; keep it on a column that still exists.
    setCol(std::min(keep, ColCount() - 1));
}

int ColourListGrid::Col() const
{
    const QModelIndex c = currentIndex();
    return c.isValid() ? c.column() : 0;
}

void ColourListGrid::setCol(int col)
{
    col = std::clamp(col, 0, ColCount() - 1);
    // Without a cursor, row 1 is used, the row of the swatches.
    const int row = currentIndex().isValid() ? currentIndex().row() : 1;
    selectionModel()->setCurrentIndex(m_model->index(row, col),
                                      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Columns);
    scrollTo(m_model->index(row, col));
}

// Gives inclusive, zero-based bounds around all selected ranges, or the cursor's column twice if
// nothing is selected.
std::pair<int, int> ColourListGrid::selectedColumns() const
{
    int first = -1, last = -1;
    for (const QItemSelectionRange& r : selectionModel()->selection()) {
        first = first < 0 ? r.left() : std::min(first, r.left());
        last = std::max(last, r.right());
    }
    if (first < 0)
        return {Col(), Col()};
    return {first, last};
}

QColor ColourListGrid::swatch(int col) const
{
    const std::vector<Colour>& list = m_model->colours();
    // An invalid colour tells the delegate to leave the cell alone, as happens while a mouse
    // button is held.
    if (mouse_num != 0 || list.empty() || col < 0 || size_t(col) >= list.size())
        return {};
    const Colour c = list[size_t(col)];
    const auto [first, last] = selectedColumns();
    if (col < first || col > last)
        return QColor(c.r, c.g, c.b);
    const QColor hl = QColor::fromRgb(kHighlight);
    // A selected colour equal to the highlight is shown black, so the selection stays visible.
    return c.r == hl.red() && c.g == hl.green() && c.b == hl.blue() ? QColor(Qt::black) : hl;
}

void ColourListGrid::mousePressEvent(QMouseEvent* e)
{
    // The base class moves the cursor and selection first, so receivers of mouseDown see the new
    // column.
    QTableView::mousePressEvent(e);
    viewport()->update();
    mouse_num = 1;
    emit mouseDown(e->button());
}

void ColourListGrid::mouseReleaseEvent(QMouseEvent* e)
{
    QTableView::mouseReleaseEvent(e);
    mouse_num = 0;
    viewport()->update();
    emit mouseUp();
}

void ColourSwatchDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyledItemDelegate::paint(p, option, index);
    if (index.row() != 1)
        return;
    const QColor c = m_grid->swatch(index.column());
    if (c.isValid())
        p->fillRect(option.rect, c);
}
