#pragma once
// The canvas panel Panel3: a black area that hosts the canvas view. The view
// (the OpenGL widget and its mouse handling) is placed with setView and fills
// the panel; until then the panel paints its background colour itself.
#include <QColor>
#include <QWidget>

class QLabel;

class CanvasPanel : public QWidget {
    Q_OBJECT
public:
    explicit CanvasPanel(QWidget* parent = nullptr);

    // Puts the view into the panel (the panel takes ownership); a previous
    // view is hidden at once and deleted later.
    void setView(QWidget* view);
    QWidget* view() const { return m_view; }

    // Background the page wants: dark blue on the design page, black elsewhere.
    void setBackgroundColor(const QColor& c);
    QColor backgroundColor() const { return m_background; }

    // A line of guidance over the middle of the canvas (empty: none).
    void setHint(const QString& text);
    QString hint() const;

signals:
    void resized(QSize size);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QWidget* m_view = nullptr;
    QLabel* m_hint = nullptr;
    QColor m_background = Qt::black;
};
