/*
 * Answers clicks on tools that need a grid while the project has none, and disables controls that
 * have nothing behind them. The constructor filters the events of those tools and of the main
 * window; the window's Show event then runs enableBacked, which goes on to applyLanguage and
 * updateHint. The engine's cell count is read anew for each click or key, so the tools start
 * working as soon as the grid has cells.
 */
#include "app/ToolGuard.h"
#include "app/CanvasPanel.h"
#include "app/SidePanel.h"
#include "app/MainWindow.h"
#include "app/TimelinePanel.h"
#include "layout/LayoutEngine.h"
#include "model/Language.h"
#include "model/Settings.h"
#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

ToolGuard::ToolGuard(MainWindow& form) : QObject(&form), m_form(form)
{
    for (const QString& name : needGrid())
        if (QToolButton* b = m_form.tool(name))
            b->installEventFilter(this);
    for (const QString& name : inert())
        if (auto* w = m_form.centralWidget()->findChild<QWidget*>(name))
            w->setEnabled(false);
    // The tool windows are registered after the window is made; whether a
    // button has its window is known when the window first shows.
    m_form.installEventFilter(this);
}

void ToolGuard::enableBacked()
{
    for (const auto& [button, window] : backedByWindow())
        if (QToolButton* b = m_form.tool(button))
            b->setEnabled(m_form.toolWindow(window) != nullptr);
    // Must follow the loop: applyLanguage adds the unavailable note only to buttons that are
    // disabled at that moment.
    applyLanguage(m_form.languageCode);
}

const QList<std::pair<QString, QString>>& ToolGuard::backedByWindow()
{
    // The button word is also listed in needGrid. While its window is absent it is disabled and
    // gives no guidance; once enabled, it asks for a grid like the others.
    static const QList<std::pair<QString, QString>> pairs{{QStringLiteral("word"), QStringLiteral("TForm13")}};
    return pairs;
}

const QStringList& ToolGuard::needGrid()
{
    static const QStringList names{
        QStringLiteral("s_addcir"), QStringLiteral("block"),  QStringLiteral("module"),     QStringLiteral("select"),
        QStringLiteral("delcir"),   QStringLiteral("copy2"),  QStringLiteral("cut2"),       QStringLiteral("pate2"),
        QStringLiteral("double"),   QStringLiteral("block2"), QStringLiteral("del2"),       QStringLiteral("video"),
        QStringLiteral("screenshot"), QStringLiteral("Animatio"), QStringLiteral("word"),   QStringLiteral("outdxf"),
        QStringLiteral("outbmp"),   QStringLiteral("oubsd")};
    return names;
}

const QStringList& ToolGuard::inert()
{
    // Button1 and Button2 only show the chip and the current scene.
    static const QStringList names{QStringLiteral("f1_b1"),   QStringLiteral("layer"),   QStringLiteral("b_layer"),
                                   QStringLiteral("paste"),   QStringLiteral("forward"), QStringLiteral("outmov"),
                                   QStringLiteral("Button1"), QStringLiteral("Button2")};
    return names;
}

// Returning true keeps the event from the button. Press, release and double click are all
// swallowed, but only a press shows the guidance, so a double click (press, release, double click,
// release) brings it up once.
bool ToolGuard::eventFilter(QObject* o, QEvent* e)
{
    const QEvent::Type t = e->type();
    if (o == &m_form) {
        if (t == QEvent::Show)
            enableBacked();
        return QObject::eventFilter(o, e);
    }
    const bool click = t == QEvent::MouseButtonPress || t == QEvent::MouseButtonDblClick ||
                       t == QEvent::MouseButtonRelease;
    const bool key = t == QEvent::KeyPress || t == QEvent::KeyRelease;
    if ((!click && !key) || m_form.project.engine->cellCount() > 0)
        return QObject::eventFilter(o, e);
    // A disabled button gets no clicks, so no guidance either.
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isEnabled())
        return QObject::eventFilter(o, e);
    if (key) {
        const int k = static_cast<QKeyEvent*>(e)->key();
        // Other keys, such as Tab, pass through, so keyboard navigation still works without a
        // grid.
        if (k != Qt::Key_Space && k != Qt::Key_Return && k != Qt::Key_Enter && k != Qt::Key_Select)
            return QObject::eventFilter(o, e);
    } else if (static_cast<QMouseEvent*>(e)->button() != Qt::LeftButton) {
        return QObject::eventFilter(o, e);
    }
    // Nothing to work on: the button stays up and says what to do first.
    if (t == QEvent::MouseButtonPress || t == QEvent::KeyPress)
        m_form.showGuidance();
    return true;
}

// The tooltips use the argument, but updateHint reads m_form.languageCode, so the window's code
// has to be set to the same language first. Captions are looked up by control name: paste reads
// tip_paste.
void ToolGuard::applyLanguage(const QString& languageCode)
{
    const settings::LangFile ini(m_form.paths().langFile);
    for (const QString& name : inert())
        if (auto* w = m_form.centralWidget()->findChild<QWidget*>(name))
            w->setToolTip(ini.caption(QStringLiteral("tip_") + name, languageCode));
    for (const auto& [button, window] : backedByWindow())
        if (QToolButton* b = m_form.tool(button); b && !b->isEnabled())
            b->setToolTip(ini.caption(QStringLiteral("tip_") + button, languageCode) + ini.caption(QStringLiteral("tip_unavailable"), languageCode));
    updateHint();
}

void ToolGuard::updateHint()
{
    // Read only at the time of the call, so the hint follows a grid that appears or goes away only
    // when this is called again.
    const bool empty = m_form.project.engine->cellCount() == 0;
    m_form.Panel3->setHint(empty ? lang::pick(m_form.languageCode, QStringLiteral("新建或打开项目"), QStringLiteral("New or open a project"))
                                 : QString());
}
