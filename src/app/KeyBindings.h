#pragma once
// The main window's keys: the actions behind the usual shortcuts (new, open,
// save, delete, select all, escape, zoom, fit, play, frame steps), the
// tooltips of the icon buttons that name what a button does and its key, and
// the "Keyboard shortcuts" page under the home menu's help.
#include <QList>
#include <QObject>
#include <QPair>
#include <QKeySequence>
#include <QString>

class QAction;
class QDialog;
class QMenu;
class QWidget;
class MainWindow;

class KeyBindings : public QObject {
    Q_OBJECT
public:
    explicit KeyBindings(MainWindow& form);

    // Captions of the help menu and the tooltips of every icon button in the
    // main window, in language languageCode.
    void applyLanguage(const QString& languageCode);
    // Tooltips of the icon buttons of another window (a tool window), from
    // the sections "tip_<objectName>" of lang.ini.
    void applyTooltips(QWidget* root, const QString& languageCode) const;

    // Gives a tool window's icon buttons their tooltips whenever it is shown.
    void watch(QWidget* window);

    QAction* action(const QString& name) const;
    // Key and description of every shortcut the main window carries, the
    // history's and any other action's included, in the window's language.
    QList<QPair<QString, QString>> rows() const;
    // The "Keyboard shortcuts" page (one per window, made on demand).
    QDialog* showShortcuts();

    QMenu* helpMenu = nullptr;
    QAction* m_keys = nullptr;  // "Keyboard shortcuts" item of the help menu

    // What the keys do.
    void zoomStep(bool in);
    void selectAll();
    void escape();
    void togglePlay();
    void stepFrame(int delta);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QAction* make(const char* name, const QList<QKeySequence>& keys);
    QAction* add(const char* name, QList<QKeySequence> keys, void (KeyBindings::*slot)());
    QAction* add(const char* name, QList<QKeySequence> keys, void (MainWindow::*slot)());
    QString tooltip(const QWidget* window, const QString& name, const QString& languageCode) const;
    void fit();
    void zoomIn() { zoomStep(true); }
    void zoomOut() { zoomStep(false); }
    void previousFrame() { stepFrame(-1); }
    void nextFrame() { stepFrame(1); }
    void firstFrame();
    void lastFrame();
    void deleteSelection();

    MainWindow& m_form;
    QList<QAction*> m_actions;
    QDialog* m_page = nullptr;
};
