#pragma once
// Keeps the main window's controls honest: a tool that needs a grid answers
// a click without a project with the "New or Open project" guidance, the
// canvas says the same while it is empty, and controls that have no action
// are shown disabled with a tooltip saying so.
#include <QObject>
#include <QList>
#include <QStringList>
#include <utility>

class MainWindow;

class ToolGuard : public QObject {
    Q_OBJECT
public:
    explicit ToolGuard(MainWindow& form);

    // Tool buttons that answer with the guidance while there is no grid.
    static const QStringList& needGrid();
    // Controls of the main window that do nothing: disabled.
    static const QStringList& inert();
    // Buttons that open a tool window (button, window name): disabled while
    // the program has no such window.
    static const QList<std::pair<QString, QString>>& backedByWindow();
    // Enables each of them as its window exists (when the main window shows).
    void enableBacked();

    // Tooltips of the inert controls and the canvas hint in language languageCode.
    void applyLanguage(const QString& languageCode);
    // The empty canvas's hint, in the window's language.
    void updateHint();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    MainWindow& m_form;
};
