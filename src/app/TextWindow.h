#pragma once
// The text window "Word": scrolls the memo's text across the canvas grid on a
// 30 ms timer and, while capturing, appends each picture to the current
// scene. The drawing is effects::TextScroll; this window feeds it ticks.
#include "app/WindowContext.h"
#include "effects/TextScroll.h"
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;

class TextWindow : public QWidget {
    Q_OBJECT
public:
    // preview shows a picture of the grid on the canvas; showError is the
    // program's error box of an operation (number, Chinese text).
    TextWindow(const WindowContext& context, std::function<void(const Frame&)> preview,
            std::function<void(int operation, const QString& chineseText)> showError);

    QComboBox* ComboBox1 = nullptr;  // direction
    QComboBox* ColorBox1 = nullptr;  // background
    QSlider *TrackBar1 = nullptr, *TrackBar2 = nullptr, *TrackBar3 = nullptr;  // horizontal, vertical, speed
    QLabel *F13_StaticText1 = nullptr, *F13_StaticText2 = nullptr, *F13_StaticText3 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QPushButton *F13_b1 = nullptr, *F13_b2 = nullptr, *F13_b3 = nullptr, *F13_b4 = nullptr;
    QTimer Timer1;

    effects::TextScroll scroll;  // textBitmap, textColour, m_string, textWidth, textHeight, scrollOffset, ticksSinceMove
    bool capturing = false;        // capturing
    int frameAdded = 0;                // the frame index written next

    // The font dialog; empty: cancelled. Tests replace it.
    std::function<std::optional<QFont>(const QFont& current)> chooseFont;

    void FormShow();
    void applyLanguage(const QString& lang);
    void initialise();
    void pdcombox();
    void ColorBox1Change();
    void Memo1Change();
    void F13_b1Click();
    void F13_b2Click();
    void F13_b3Click();
    void F13_b4Click();
    void Timer1Timer();
    QColor background() const;
    // The window opens at this client size (it stays resizable).
    QSize sizeHint() const override { return {358, 296}; }
    // Ends the capture; the frames captured since "采集" stay one edit.
    void commitCapture();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void buildUi();
    void stopAndRefresh();
    bool captureIntact() const;
    void noteHistory();

    WindowContext m_context;
    std::function<void(const Frame&)> m_preview;
    std::function<void(int, const QString&)> m_showError;
    // Where the capture writes: the scene, the series its appends join, and
    // the history as the last of them left it.
    int m_capScene = 0;
    int m_series = 0;
    int m_capHistoryIndex = 0;
    int m_capHistoryCount = 0;
};
