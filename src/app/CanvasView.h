#pragma once
// The canvas view canvasView as the main window places it on Panel3: the OpenGL
// view that hands its mouse and wheel events to the main window's handlers.
#include "render/GlCanvas.h"

class MainWindow;

class CanvasView : public GlCanvas {
    Q_OBJECT
public:
    explicit CanvasView(MainWindow& main, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    MainWindow& m_main;
};
