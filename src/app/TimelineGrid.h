#pragma once
// A timeline grid: one column per frame of the current scene, over a model
// that stores only the column count, so a scene of 10^5 frames costs nothing
// to show. It keeps a grid-style cursor (Col, Row): moving it to another
// cell selects that cell and reports it through selectCell; moving it to
// the cell it already has does nothing.
#include <QAbstractTableModel>
#include <QTableView>
#include <utility>

class TimelineModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TimelineModel(bool numbered, QObject* parent = nullptr) : QAbstractTableModel(parent), m_numbered(numbered) {}

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 1; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_cols; }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    void setColumns(int n);

private:
    bool m_numbered;
    int m_cols = 0;
};

class TimelineGrid : public QTableView {
    Q_OBJECT
public:
    // withHeader: row 0 is a fixed row of frame numbers (the grid's rows are
    // then 0 = numbers, 1 = frames); otherwise the only row is row 0.
    TimelineGrid(const QString& objectName, bool withHeader, QWidget* parent = nullptr);

    int ColCount() const { return m_model->columnCount(); }
    void setColCount(int n);
    int Col() const { return m_col; }
    int Row() const { return m_row; }
    // Moves the cursor; ignored for a cell the grid does not have.
    void moveTo(int col, int row);
    void setCol(int col) { moveTo(col, m_row); }

    // Whole-row selection: every frame of the row is selected at once.
    bool rowSelect() const { return m_rowSelect; }
    void setRowSelect(bool on);
    // First and last selected column (the cursor's column when nothing else is selected).
    std::pair<int, int> selectedColumns() const;

    TimelineModel* timelineModel() const { return m_model; }

signals:
    void selectCell(int col, int row);
    void fixedCellClick(int col);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    int firstRow() const { return m_withHeader ? 1 : 0; }
    void syncView();

    TimelineModel* m_model;
    bool m_withHeader;
    bool m_rowSelect = false;
    bool m_syncing = false;
    int m_col = 0;
    int m_row;
};
