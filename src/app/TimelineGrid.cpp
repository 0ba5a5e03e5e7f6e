/*
 * Shows a strip of timeline columns as a table, with an optional header that numbers them. The
 * grid keeps its own cursor, m_col and m_row, beside the table's current cell: calls from the
 * program set the cursor and push it to the table through syncView, while user moves come back
 * through currentChanged. The m_syncing flag separates the two, so one move gives one selectCell.
 * Presses on the header are caught by an event filter and reported as fixedCellClick.
 */
#include "app/TimelineGrid.h"
#include <QHeaderView>
#include <QMouseEvent>

// Sections count from 0 but are shown from 1, so section 0 reads "1".
QVariant TimelineModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (m_numbered && o == Qt::Horizontal && role == Qt::DisplayRole)
        return section + 1;
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

// A negative count becomes 0. The reset makes views drop their current cell and selection, which
// is why setColCount calls syncView afterwards.
void TimelineModel::setColumns(int n)
{
    beginResetModel();
    m_cols = std::max(0, n);
    endResetModel();
}

TimelineGrid::TimelineGrid(const QString& objectName, bool withHeader, QWidget* parent)
    : QTableView(parent), m_model(new TimelineModel(withHeader, this)), m_withHeader(withHeader), m_row(withHeader ? 1 : 0)
{
    setObjectName(objectName);
    setModel(m_model);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setCornerButtonEnabled(false);
    setShowGrid(true);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(25);
    QHeaderView* h = horizontalHeader();
    h->setMinimumSectionSize(10);
    h->setDefaultSectionSize(25);
    h->setSectionResizeMode(QHeaderView::Fixed);
    h->setFixedHeight(25);
    h->setTextElideMode(Qt::ElideNone);
    h->setHighlightSections(true);
    h->setSectionsClickable(false);
    QFont f = h->font();
    f.setPointSizeF(7);
    h->setFont(f);
    // The filter sits on the viewport because that is where a scroll area, and so a header, gets
    // its mouse events.
    h->viewport()->installEventFilter(this);
    if (!withHeader)
        h->hide();
    setFrameShape(QFrame::StyledPanel);
    // One 25-pixel row, plus 25 for the header if there is one, plus the frame at top and bottom.
    // It comes after setFrameShape because the shape affects frameWidth.
    setFixedHeight((withHeader ? 50 : 25) + 2 * frameWidth());
}

void TimelineGrid::setColCount(int n)
{
    m_model->setColumns(n);
    // The cursor stays where it was unless the grid got narrower.
    if (m_col >= ColCount())
        m_col = std::max(0, ColCount() - 1);
    syncView();
}

// Ignores cells outside the grid and the cell the cursor is already on, so a receiver of
// selectCell may call back with the same cell without starting a loop. The cursor is updated
// before the signal goes out.
void TimelineGrid::moveTo(int col, int row)
{
    if (col < 0 || col >= ColCount() || row != firstRow())
        return;
    if (col == m_col && row == m_row)
        return;
    m_col = col;
    m_row = row;
    syncView();
    emit selectCell(col, row);
}

void TimelineGrid::setRowSelect(bool on)
{
    m_rowSelect = on;
    setSelectionBehavior(on ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    syncView();
    viewport()->update();
}

// Returns the first and last selected column, both included. An empty grid gives {0, -1}, so a
// loop from first to last runs zero times. With nothing selected the cursor's column counts;
// otherwise the first range replaces it and later ones widen the result.
std::pair<int, int> TimelineGrid::selectedColumns() const
{
    if (ColCount() == 0)
        return {0, -1};
    if (m_rowSelect)
        return {0, ColCount() - 1};
    int lo = m_col, hi = m_col;
    bool any = false;
    for (const QItemSelectionRange& r : selectionModel()->selection()) {
        lo = any ? std::min(lo, r.left()) : r.left();
        hi = any ? std::max(hi, r.right()) : r.right();
        any = true;
    }
    return {lo, hi};
}

void TimelineGrid::syncView()
{
    if (ColCount() == 0)
        return;
    // setCurrentIndex calls currentChanged before it returns; the flag keeps that from being
    // reported as a user move.
    m_syncing = true;
    const QModelIndex idx = m_model->index(0, m_col);
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (m_rowSelect)
        flags |= QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(idx, flags);
    scrollTo(idx);
    m_syncing = false;
}

void TimelineGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncing || !current.isValid())
        return;
    const int col = current.column();
    // The model's rows start at 0, while the grid's row numbers also count the header, hence the
    // offset.
    const int row = current.row() + firstRow();
    if (col == m_col && row == m_row)
        return;
    m_col = col;
    m_row = row;
    emit selectCell(col, row);
}

bool TimelineGrid::eventFilter(QObject* o, QEvent* e)
{
    if (o == horizontalHeader()->viewport() && e->type() == QEvent::MouseButtonPress && isEnabled()) {
        const auto* me = static_cast<QMouseEvent*>(e);
        const int col = horizontalHeader()->logicalIndexAt(me->position().toPoint());
        if (col >= 0)
            emit fixedCellClick(col);
        // The press is consumed even right of the last column, where no signal is sent. A disabled
        // grid lets it through to the base class.
        return true;
    }
    return QTableView::eventFilter(o, e);
}
