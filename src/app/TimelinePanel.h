#pragma once
// The timeline panel Panel5: the frames of the current scene as columns of
// two grids (RGB and W), the channel buttons, the scroll bar and the player.
#include "model/records.h"
#include <QWidget>
#include <functional>

class Project;
class QScrollBar;
class QTimer;
class QToolButton;
class StatusBar;
class TimelineGrid;

class TimelinePanel : public QWidget {
    Q_OBJECT
public:
    TimelinePanel(Project& project, StatusBar& status, QWidget* parent = nullptr);

    QToolButton* layer = nullptr;
    QToolButton* SpeedButton30 = nullptr;  // RGB channels
    QToolButton* SpeedButton31 = nullptr;  // W channel
    QToolButton *Button3 = nullptr, *Button4 = nullptr, *Button5 = nullptr, *Button6 = nullptr;
    TimelineGrid* StringGrid1 = nullptr;  // RGB: row 0 frame numbers, row 1 frames
    TimelineGrid* StringGrid2 = nullptr;  // W
    QScrollBar* ScrollBar1 = nullptr;
    QTimer* Timer1 = nullptr;   // player, 30 ms
    QTimer* areaTimer = nullptr;  // frame editor's area tick, 500 ms

    // The main page shown: 0 design, 1 edit, 2 overview.
    std::function<int()> page = [] { return 0; };

    // After the current scene's frame list changed: publish it to the grids,
    // the scroll bar and the status bar.
    void refresh();
    bool CellDraw();
    // Editor reset: timers stopped, cursor to column 0, no columns.
    void reset();
    // The grid of the channel being edited is enabled, the other disabled.
    void enableChannelGrid();

    // Player controls (the overview page's buttons and Button3..6).
    void playClick();
    void stopClick();
    void FirstClick();
    void lastClick();
    void Button3Click();
    void Timer1Timer();

    void SpeedButton30Click();
    void SpeedButton31Click();
    void SpeedButton30DblClick();
    void SpeedButton31DblClick();
    void StringGrid1SelectCell(int col, int row);
    void StringGrid2SelectCell(int col, int row);
    void StringGrid1FixedCellClick();
    void ScrollBar1Change(int pos);

    // Shows a frame on the canvas for the page shown: the grid cells on the
    // edit page (uploaded to the view), the playback copy on the overview.
    void showFrame(const Frame& frame);

    // Tooltips of the player buttons follow the captions of the page buttons.
    void setPlayerHints(const QString& play, const QString& stop, const QString& first, const QString& last);

signals:
    void repaintRequested();
    void areaTick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    int channel() const;
    bool sceneEmpty() const;
    void selectFrame(int k);

    Project& m_project;
    StatusBar& m_status;
};
