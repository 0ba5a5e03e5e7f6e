#include "app/CanvasPanel.h"
#include <QResizeEvent>
#include <QVBoxLayout>

CanvasPanel::CanvasPanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel3"));
    setAutoFillBackground(true);
    setBackgroundColor(Qt::black);
    setMinimumSize(100, 100);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
}

void CanvasPanel::setView(QWidget* view)
{
    if (m_view == view)
        return;
    QWidget* old = m_view;
    if (old) {
        layout()->removeWidget(old);
        old->hide();
    }
    m_view = view;
    if (view) {
        view->setParent(this);
        layout()->addWidget(view);
        view->show();
    }
    // Showing the new view can paint at once, while callers still hold the
    // old one; it goes when control returns to the event loop.
    if (old)
        old->deleteLater();
}

void CanvasPanel::setBackgroundColor(const QColor& c)
{
    m_background = c;
    QPalette p = palette();
    p.setColor(QPalette::Window, c);
    setPalette(p);
}

void CanvasPanel::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    emit resized(e->size());
}
