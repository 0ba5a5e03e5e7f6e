#pragma once
// Closes whatever modal dialog or popup menu opens while it lives and
// records what it was, so a click that opens a dialog with its own event
// loop returns. It looks from the event loop itself (the dialog's loop runs
// its timers), never by waiting.
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QStringList>
#include <QTimer>

class ModalCloser : public QObject {
public:
    ModalCloser()
    {
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, &ModalCloser::look);
        m_timer.start();
    }

    // objectName (or class name) of every modal widget and popup closed.
    QStringList closed;

    void look()
    {
        if (QWidget* m = QApplication::activeModalWidget()) {
            closed << name(m);
            if (auto* d = qobject_cast<QDialog*>(m))
                d->reject();
            else
                m->close();
        }
        if (QWidget* p = QApplication::activePopupWidget()) {
            closed << name(p);
            p->close();
        }
    }

private:
    static QString name(const QWidget* w)
    {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    }
    QTimer m_timer;
};
