#pragma once
// The toolbar: the home button with its menu and the three pages of tool
// buttons (design, edit, overview) with the wiring menus. Widgets only; the
// main window connects the behaviour.
#include <QList>
#include <QWidget>

class QAction;
class QIcon;
class QMenu;
class QTabWidget;
class QToolButton;

class ToolPages : public QWidget {
    Q_OBJECT
public:
    explicit ToolPages(QWidget* parent = nullptr);

    QToolButton* home = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *m_new = nullptr, *m_open = nullptr, *m_save = nullptr, *m_exit = nullptr;
    QAction *m_undo = nullptr, *m_redo = nullptr;  // history; captions carry the command name
    QMenu* langMenu = nullptr;
    QAction *N2 = nullptr, *N3 = nullptr;

    QTabWidget* PageControl1 = nullptr;
    QWidget *TabSheet2 = nullptr, *TabSheet3 = nullptr, *TabSheet4 = nullptr;

    QMenu* PopupMenu4 = nullptr;  // single-point menu of s_addcir
    QAction *m_newport = nullptr, *m_addpix = nullptr;
    QMenu* PopupMenu2 = nullptr;  // wiring patterns of block
    QAction *S1 = nullptr, *S2 = nullptr, *S3 = nullptr, *Z1 = nullptr;
    QMenu* PopupMenu6 = nullptr;  // select modes; attached to no button
    QAction *p_all_select = nullptr, *p_part_select = nullptr;

    // Tool button by objectName; nullptr when there is none.
    QToolButton* tool(const QString& name) const;
    // The exclusive design tools: s_addcir, block, module, select, delcir.
    const QList<QToolButton*>& designGroup() const { return m_group; }
    // A tool button added to a page after it was built, before its closing
    // stretch, drawn like the page's own buttons.
    QToolButton* insertTool(QWidget* page, const QString& name, const QString& caption, const QIcon& icon);
    // Every tool button of the three pages, in page order.
    const QList<QToolButton*>& tools() const { return m_tools; }

    // All page buttons take one caption size, the largest at which every
    // caption fits (after the captions changed).
    void fitCaptions();

    // Every tool button of the three pages goes up.
    void releaseAll();
    // Presses b down and releases the rest of the design group.
    void pressDown(QToolButton* b);

private:
    QToolButton* addTool(QWidget* page, const QString& name, const QString& caption, bool checkable = false);
    void finishPage(QWidget* page);

    QList<QToolButton*> m_tools;
    QList<QToolButton*> m_group;
};
