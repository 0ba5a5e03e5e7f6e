#pragma once
// Frame editing on the edit page: the buttons copy2, cut2, pate2, del2,
// double and block2, their dialogs copyDialog..multiplyDialog, the right-click menus of
// the timeline grids (PopupMenu3, PopupMenu5) with the white-channel
// sub-menu, and the area tool's blink. The frame work itself is the core's
// (frames/); this turns clicks into those calls and shows the messages.
#include "app/WindowContext.h"
#include "frames/FrameRefusal.h"
#include "frames/WhiteChannel.h"
#include <QObject>
#include <QWidget>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class CanvasGestures;
class TimelinePanel;

// One of the small frame dialogs: up to three digit fields and two buttons.
class FrameDialog : public QWidget {
    Q_OBJECT
public:
    struct FieldSpec {
        const char* edit;  // Edit1 …
        QString label;     // caption section in lang.ini; empty for a fixed caption
        QString caption;   // Chinese caption
        QString text;      // default
        frames::Field field;
    };
    FrameDialog(const WindowContext& context, const char* name, const QString& title, std::vector<FieldSpec> fields,
                std::pair<QString, QString> action, std::pair<QString, QString> other, bool translated);

    QLineEdit* edit(int i) const { return m_edits.at(size_t(i)); }
    QPushButton* actionButton() const { return m_action; }
    QPushButton* otherButton() const { return m_other; }
    // The number in field i; an empty field is refused naming it.
    int64_t number(int i) const;
    std::function<void()> onShow;

protected:
    void showEvent(QShowEvent* e) override;

private:
    WindowContext m_context;
    std::vector<FieldSpec> m_specs;
    std::vector<QLineEdit*> m_edits;
    std::vector<QLabel*> m_labels;
    QPushButton *m_action, *m_other;
    QString m_actionName, m_otherName;
    bool m_translated;
};

class FrameEditor : public QObject {
    Q_OBJECT
public:
    // It edits the frames of the timeline's scene; the area tool's blink
    // reads the gesture's rectangle; showWindow shows one of its dialogs
    // (copyDialog …) over the main window. The caller registers the dialogs and
    // connects the edit page's buttons.
    FrameEditor(const WindowContext& context, TimelinePanel& timeline, const CanvasGestures& gestures,
                std::function<bool(const QString& name)> showWindow);

    FrameDialog *copyDialog, *pasteDialog, *cutDialog, *deleteDialog, *multiplyDialog;
    QMenu *PopupMenu3, *PopupMenu5;

    // Edit-page buttons.
    void copy2Click();
    void cut2Click();
    void pate2Click();
    void del2Click();
    void doubleClick();
    void block2Click();
    // Dialog buttons.
    void f5_copyClick();
    void f7_cutClick();
    void f8_delClick();
    void f9_raiseClick();
    void f6_pasteClick(bool before);
    // Pop-up items.
    void N5Click();
    void N10Click();
    void N11Click();
    void N8Click();
    void N7Click();
    void N9Click();
    void whiteClick(frames::WhiteRule rule);
    // A right click on the canvas ends a running area tool.
    void canvasRightClick();
    // Area tool tick and its end.
    void areaClick();
    void areaCancelClick();
    bool dir = true;

private:
    std::pair<int, int> selection() const;
    bool sceneEmpty() const;
    void message(const QString& text);
    // Runs f; a refusal shows its message and nothing changes.
    void guarded(const std::function<void()>& f);
    QMenu* buildPopup(const char* name, bool rgb, std::initializer_list<const char*> names);

    WindowContext m_context;
    TimelinePanel& m_timeline;
    const CanvasGestures& m_gestures;
    std::function<bool(const QString&)> m_showWindow;
};
