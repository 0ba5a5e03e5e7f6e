/*
 * Forwards the canvas's mouse and wheel events to the main window, which decides what they do;
 * mouse positions are relative to the view and cut to whole pixels.
 */
#include "app/CanvasView.h"
#include "app/MainWindow.h"
#include <QMouseEvent>
#include <QWheelEvent>

CanvasView::CanvasView(MainWindow& main, QWidget* parent) : GlCanvas(parent), m_main(main)
{
    setObjectName(QStringLiteral("gl_main"));
    // Status texts and the module preview follow the mouse without a button held.
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

void CanvasView::mousePressEvent(QMouseEvent* e)
{
    m_main.Panel3MouseDown(e->button(), QPoint(int(e->position().x()), int(e->position().y())));
}

void CanvasView::mouseMoveEvent(QMouseEvent* e)
{
    m_main.Panel3MouseMove(QPoint(int(e->position().x()), int(e->position().y())));
}

void CanvasView::mouseReleaseEvent(QMouseEvent* e)
{
    m_main.Panel3MouseUp(e->button(), QPoint(int(e->position().x()), int(e->position().y())));
}

void CanvasView::wheelEvent(QWheelEvent* e)
{
    // The wheel position is in screen coordinates, unlike those of the other handlers, so it
    // cannot be compared with them unmapped.
    m_main.FormMouseWheel(e->angleDelta().y(), e->globalPosition().toPoint());
}
