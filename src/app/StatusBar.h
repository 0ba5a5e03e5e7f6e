#pragma once
// The six-panel status bar under the main window.
#include <QStatusBar>
#include <array>

class QLabel;

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int kPanels = 6;
    explicit StatusBar(QWidget* parent = nullptr);

    void setPanel(int i, const QString& text);
    // In English the canvas size reads "[canvas:" whichever way the project came.
    void setLanguage(const QString& languageCode);
    QString panel(int i) const;
    QLabel* panelLabel(int i) const { return m_panels.at(size_t(i)); }
    // A lasting notice at the right that recovery copies cannot be written;
    // empty hides it.
    void setAutosaveProblem(const QString& text);
    QString autosaveProblem() const;

private:
    std::array<QLabel*, kPanels> m_panels{};
    QLabel* m_autosave = nullptr;
    QString m_lg = QStringLiteral("cn");
    QString m_size;  // panel 0 as set
};
