#pragma once
// Controls of the colour-effect editor: the ramp pictures and colour swatches
// that nudge themselves under the mouse, and the selected-colours grid.
#include "model/records.h"
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>
#include <functional>
#include <utility>

// A picture or a plain colour swatch. With nudging on it gives press and
// hover feedback by moving itself: 1 pixel down while the mouse is over it,
// 1 pixel right while a button is held on it. The offsets are kept apart
// from the resting place, so a missed enter/leave or press/release pair
// (a modal dialog in between) cannot make it drift.
class NudgeImage : public QWidget {
    Q_OBJECT
public:
    NudgeImage(const QString& name, QWidget* parent, bool nudges = true);

    void setPicture(const QPixmap& picture);
    const QPixmap& picture() const { return m_picture; }
    // A swatch: filled with the colour inside a black frame.
    void setColour(const QColor& colour);
    QColor colour() const { return m_colour; }

    // The resting geometry; the nudges are added to it.
    void place(const QRect& r);
    QPoint restingPos() const { return m_rest; }
    // Ends a press whose release went elsewhere (to a dialog opened meanwhile).
    void releaseIfUp();

signals:
    void pressed();
    void clicked();

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // A hidden control (its tab left, the window closed) gets no leave event.
    void hideEvent(QHideEvent* e) override;

private:
    void follow();

    QPixmap m_picture;
    QColor m_colour;
    bool m_swatch = false;
    bool m_nudges;
    bool m_hover = false, m_down = false;
    QPoint m_rest;
};

// The selected colours as three grid rows: column numbers, swatches, spare.
class ColourListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Source = std::function<const std::vector<Colour>&()>;
    explicit ColourListModel(Source colours, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_cols; }
    QVariant data(const QModelIndex& index, int role) const override;

    // A grid keeps at least one column.
    void setColumns(int n);
    const std::vector<Colour>& colours() const { return m_colours(); }

private:
    Source m_colours;
    int m_cols = 1;
};

class ColourListGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 35;
    static constexpr QRgb kHighlight = qRgb(100, 176, 6);

    ColourListGrid(ColourListModel* model, QWidget* parent);

    ColourListModel* listModel() const { return m_model; }
    int ColCount() const { return m_model->columnCount(); }
    void setColCount(int n);
    // The cursor's column (0 when the grid has no cursor yet).
    int Col() const;
    // Moves the cursor to a column and selects only that column.
    void setCol(int col);
    // First and last selected column, left to right (the cursor's when nothing is selected).
    std::pair<int, int> selectedColumns() const;

    // 1 while a mouse button is held on the grid: the swatches are then not painted.
    int mouse_num = 0;
    // What row 1 of a column shows: its colour, the highlight inside the
    // selected range (black for an entry of exactly the highlight colour),
    // nothing (invalid) while a button is held or the list is empty.
    QColor swatch(int col) const;

signals:
    // After the grid has handled a press (the cursor is on the pressed column).
    void mouseDown(Qt::MouseButton button);
    void mouseUp();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    ColourListModel* m_model;
};

class ColourSwatchDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ColourSwatchDelegate(ColourListGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ColourListGrid* m_grid;
};
