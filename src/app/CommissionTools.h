#pragma once
// The commissioning tools of the main window: the "Test patterns" menu on
// the edit page, and "Export wiring diagram" and "Power estimate" beside the
// other exports on the overview page.
#include "commission/TestPatterns.h"
#include <QObject>
#include <QString>
#include <functional>

class PowerWindow;
class QAction;
class QMenu;
class QToolButton;
class MainWindow;

class CommissionTools : public QObject {
    Q_OBJECT
public:
    explicit CommissionTools(MainWindow& form1);

    QToolButton* testpattern = nullptr;  // menu of the three patterns
    QMenu* testPatternMenu = nullptr;
    QAction *pattern_ports = nullptr, *pattern_walk = nullptr, *pattern_rgbw = nullptr;
    QToolButton* outwiring = nullptr;
    QToolButton* power = nullptr;
    PowerWindow* powerWindow = nullptr;

    // The diagram's file; empty: cancelled. Tests answer it.
    std::function<QString()> chooseDiagramFile;

    // Appends the pattern's frames to the current scene.
    void patternClick(testpattern::Kind kind);
    void outwiringClick();
    void powerClick();

private:
    QToolButton* addTool(class QWidget* page, const char* name, const QString& caption);
    void notice(const QString& chinese, const QString& english);

    MainWindow& m_mainWindow;
};
