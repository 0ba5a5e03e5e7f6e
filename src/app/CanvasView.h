#pragma once
// The canvas view gl_main as the main window places it on Panel3: the OpenGL
// view that hands its mouse and wheel events to the main window's handlers.
#include "render/M_opengl.h"

class TForm1;

class CanvasView : public M_opengl {
    Q_OBJECT
public:
    explicit CanvasView(TForm1& main, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    TForm1& m_main;
};
