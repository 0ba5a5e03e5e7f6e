/*
 * Stacks a guidance label over a replaceable view. The layout holds only the view; the label is
 * fitted to the panel by setHint and resizeEvent, and raised whenever the text or the view
 * changes.
 */
#include "app/CanvasPanel.h"
#include <QLabel>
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
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("canvasHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    // The label covers the whole panel, so without this it would take the clicks meant for the
    // view below.
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hint->setStyleSheet(QStringLiteral("QLabel { color: #b0b8c8; background: transparent; font-size: 16pt; }"));
    m_hint->hide();
}

void CanvasPanel::setHint(const QString& text)
{
    m_hint->setText(text);
    m_hint->setVisible(!text.isEmpty());
    m_hint->setGeometry(rect());
    m_hint->raise();
}

QString CanvasPanel::hint() const
{
    // isVisible() is also false while the panel or a parent is hidden, so a hint set before the
    // panel is shown reads back as empty.
    return m_hint->isVisible() ? m_hint->text() : QString();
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
    // The new view came in on top of its siblings and would cover the hint.
    m_hint->raise();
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
    m_hint->setGeometry(rect());
    emit resized(e->size());
}
