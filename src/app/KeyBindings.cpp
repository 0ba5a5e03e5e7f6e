/*
 * Gives the main window its keyboard shortcuts and shows them to the user in tooltips and on a
 * shortcuts page. The constructor registers one QAction per command through add and make;
 * m_actions keeps them for switching on and off, lookup and captions, so key texts are read from
 * the actions themselves. applyLanguage renews the texts, and the event filter renews the tooltips
 * of a watched window whenever it is shown. The handlers at the end pass each key on to the main
 * window, the timeline or the layout engine, and several do nothing on pages where the key has no
 * use.
 */
#include "app/KeyBindings.h"
#include "app/CanvasPanel.h"
#include "app/StatusBar.h"
#include "app/MainWindow.h"
#include "app/TimelineGrid.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include "layout/LayoutEngine.h"
#include "model/Language.h"
#include "model/Settings.h"
#include "render/GlCanvas.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Icon buttons whose tooltip names a key, and the action that carries it.
const struct {
    // Both fields are object names. Several buttons may share an action: play and stop both show
    // the space bar, since togglePlay does either.
    const char* button;
    const char* action;
} kButtonKeys[] = {
    {"delcir", "key_delete"}, {"select", "key_selectall"}, {"play", "key_play"},   {"stop", "key_play"},
    {"Button3", "key_play"},  {"Button4", "key_play"},     {"First", "key_first"}, {"Button5", "key_first"},
    {"last", "key_last"},     {"Button6", "key_last"},
};

QString keyText(const QAction* a)
{
    QStringList keys;
    // All keys of an action are joined, so zooming in reads like "+ / = / Ctrl++" where the
    // platform writes Ctrl that way.
    for (const QKeySequence& k : a->shortcuts())
        keys << k.toString(QKeySequence::NativeText);
    return keys.join(QStringLiteral(" / "));
}

}  // namespace

KeyBindings::KeyBindings(MainWindow& form) : QObject(&form), m_form(form)
{
    using K = QKeySequence;
    // The first argument is more than a label: applyLanguage uses it as the section name in the
    // language file, and kButtonKeys refers to it. Rename it in all three places.
    add("key_new", {K(Qt::CTRL | Qt::Key_N)}, &MainWindow::m_newClick);
    add("key_open", {K(Qt::CTRL | Qt::Key_O)}, &MainWindow::m_openClick);
    add("key_save", {K(Qt::CTRL | Qt::Key_S)}, &MainWindow::m_saveClick);
    add("key_delete", {K(Qt::Key_Delete)}, &KeyBindings::deleteSelection);
    add("key_selectall", {K(Qt::CTRL | Qt::Key_A)}, &KeyBindings::selectAll);
    add("key_escape", {K(Qt::Key_Escape)}, &KeyBindings::escape);
    // On many keyboard layouts plus is the shifted equals key, so the bare equals key zooms in as
    // well.
    add("key_zoomin", {K(Qt::Key_Plus), K(Qt::Key_Equal), K(Qt::CTRL | Qt::Key_Plus)}, &KeyBindings::zoomIn);
    add("key_zoomout", {K(Qt::Key_Minus), K(Qt::CTRL | Qt::Key_Minus)}, &KeyBindings::zoomOut);
    add("key_fit", {K(Qt::CTRL | Qt::Key_0)}, &KeyBindings::fit);
    add("key_play", {K(Qt::Key_Space)}, &KeyBindings::togglePlay);
    add("key_first", {K(Qt::Key_Home)}, &KeyBindings::firstFrame);
    add("key_last", {K(Qt::Key_End)}, &KeyBindings::lastFrame);
    add("key_prev", {K(Qt::Key_Left)}, &KeyBindings::previousFrame);
    add("key_next", {K(Qt::Key_Right)}, &KeyBindings::nextFrame);

    // A tool window with the keyboard focus keeps its own keys (the effect
    // editor's Ctrl+A, Ctrl+S, ...): the main window's are off meanwhile.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // A null widget means that no widget of the program has the focus, for example after
        // switching to another program. The actions stay enabled then.
        const bool mine = !now || now->window() == &m_form;
        for (QAction* a : std::as_const(m_actions))
            a->setEnabled(mine);
    });

    QMenu* home = m_form.toolbar->PopupMenu1;
    helpMenu = home->addMenu(QStringLiteral("帮助"));
    helpMenu->setObjectName(QStringLiteral("m_help"));
    m_keys = helpMenu->addAction(QStringLiteral("快捷键"));
    m_keys->setObjectName(QStringLiteral("m_keys"));
    // addAction made the menu the parent. The toolbar now owns the action, which still remains
    // listed in the menu.
    m_keys->setParent(m_form.toolbar);
    connect(m_keys, &QAction::triggered, this, &KeyBindings::showShortcuts);
}

QAction* KeyBindings::make(const char* name, const QList<QKeySequence>& keys)
{
    auto* a = new QAction(&m_form);
    a->setObjectName(QLatin1String(name));
    a->setShortcuts(keys);
    // The window carries the actions, so the keys work wherever its focus is.
    a->setShortcutContext(Qt::WindowShortcut);
    // A shortcut works only once its action belongs to a widget. This also puts the action in
    // m_form.actions(), from which rows() builds the shortcuts page.
    m_form.addAction(a);
    m_actions << a;
    return a;
}

// The two overloads differ in the receiver: this one calls a handler of this class, the other a
// click handler of the main window.
QAction* KeyBindings::add(const char* name, QList<QKeySequence> keys, void (KeyBindings::*slot)())
{
    QAction* a = make(name, keys);
    connect(a, &QAction::triggered, this, slot);
    return a;
}

QAction* KeyBindings::add(const char* name, QList<QKeySequence> keys, void (MainWindow::*slot)())
{
    QAction* a = make(name, keys);
    connect(a, &QAction::triggered, &m_form, slot);
    return a;
}

QAction* KeyBindings::action(const QString& name) const
{
    for (QAction* a : m_actions)
        if (a->objectName() == name)
            return a;
    // Null for an unknown name; tooltip() then leaves out the key text without any message.
    return nullptr;
}

QString KeyBindings::tooltip(const QWidget* window, const QString& name, const QString& languageCode) const
{
    // Tool windows reuse control names (Button1, SpeedButton1, ...): their
    // sections carry the window's name.
    const QString section = window == &m_form ? QStringLiteral("tip_") + name
                                              : QStringLiteral("tip_%1_%2").arg(window->objectName(), name);
    const settings::LangFile ini(m_form.paths().langFile);
    QString tip = ini.caption(section, languageCode);
    // Stops before the key lookup because a tool window's Button3 is not the main window's play
    // button. In the main window "delcir" reads section tip_delcir and gets its key in brackets;
    // "Button1" in window Form4 reads tip_Form4_Button1 and gets no key.
    if (window != &m_form)
        return tip;
    for (const auto& bk : kButtonKeys)
        if (name == QLatin1String(bk.button))
            if (const QAction* a = action(QLatin1String(bk.action)))
                tip += QStringLiteral(" (%1)").arg(keyText(a));
    return tip;
}

void KeyBindings::applyTooltips(QWidget* root, const QString& languageCode) const
{
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (!b->icon().isNull() && !b->objectName().isEmpty())
            b->setToolTip(tooltip(b->window(), b->objectName(), languageCode));
}

void KeyBindings::watch(QWidget* window)
{
    window->installEventFilter(this);
}

bool KeyBindings::eventFilter(QObject* o, QEvent* e)
{
    // Renewed at every show, so a window that is created or filled after a language change still
    // gets current texts. The event is only observed and goes on to the window.
    if (e->type() == QEvent::Show)
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow())
            applyTooltips(w, m_form.languageCode);
    return QObject::eventFilter(o, e);
}

void KeyBindings::applyLanguage(const QString& languageCode)
{
    const settings::LangFile ini(m_form.paths().langFile);
    for (QAction* a : m_actions)
        a->setText(ini.caption(a->objectName(), languageCode));
    helpMenu->setTitle(ini.caption(QStringLiteral("m_help"), languageCode));
    m_keys->setText(ini.caption(QStringLiteral("m_keys"), languageCode));
    applyTooltips(&m_form, languageCode);
    m_form.status->setLanguage(languageCode);
    // An open page is refilled at once. A hidden one can wait, since showShortcuts fills the table
    // on every call.
    if (m_page && m_page->isVisible())
        showShortcuts();
}

QList<QPair<QString, QString>> KeyBindings::rows() const
{
    QList<QPair<QString, QString>> out;
    // Goes through the window's actions rather than m_actions, so shortcuts that other code added
    // to the window, such as undo and redo, are listed too.
    for (QAction* a : m_form.actions())
        if (!a->shortcuts().isEmpty()) {
            QString what = a->text();
            // Undo and redo carry the next command's name after their caption.
            if (a == m_form.toolbar->m_undo || a == m_form.toolbar->m_redo)
                what = settings::LangFile(m_form.paths().langFile).caption(a->objectName(), m_form.languageCode);
            // remove() works on the local copy, so the action keeps its menu mnemonic.
            out.append({keyText(a), what.remove(QLatin1Char('&'))});
        }
    const QString wheel = lang::pick(m_form.languageCode, QStringLiteral("缩放画布"), QStringLiteral("Zoom the canvas"));
    // The wheel is not a QAction and has to be added by hand.
    out.append({lang::pick(m_form.languageCode, QStringLiteral("Ctrl+滚轮"), QStringLiteral("Ctrl+Wheel")), wheel});
    return out;
}

QDialog* KeyBindings::showShortcuts()
{
    // The dialog and its table are made once and reused; texts and rows are set again below on
    // each call.
    if (!m_page) {
        m_page = new QDialog(&m_form);
        m_page->setObjectName(QStringLiteral("KeyboardShortcuts"));
        auto* table = new QTableWidget(m_page);
        table->setObjectName(QStringLiteral("shortcutTable"));
        table->setColumnCount(2);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->verticalHeader()->hide();
        table->horizontalHeader()->setStretchLastSection(true);
        auto* lay = new QVBoxLayout(m_page);
        lay->addWidget(table);
        m_page->resize(460, 520);
    }
    const bool cn = lang::chinese(m_form.languageCode);
    m_page->setWindowTitle(cn ? QStringLiteral("快捷键") : QStringLiteral("Keyboard shortcuts"));
    auto* table = m_page->findChild<QTableWidget*>(QStringLiteral("shortcutTable"));
    table->setHorizontalHeaderLabels({cn ? QStringLiteral("按键") : QStringLiteral("Key"),
                                      cn ? QStringLiteral("作用") : QStringLiteral("Action")});
    const auto list = rows();
    table->setRowCount(int(list.size()));
    for (int i = 0; i < int(list.size()); ++i) {
        // The table owns its items and deletes the old one when a cell is set again, so refilling
        // does not pile them up.
        table->setItem(i, 0, new QTableWidgetItem(list[i].first));
        table->setItem(i, 1, new QTableWidgetItem(list[i].second));
    }
    table->resizeColumnToContents(0);
    m_page->show();
    m_page->raise();
    return m_page;
}

// ---- what the keys do ------------------------------------------------------

void KeyBindings::deleteSelection()
{
    if (m_form.currentPage() == 0)
        m_form.delcirClick();
}

void KeyBindings::selectAll()
{
    Project& p = m_form.project;
    // With no cells there is nothing to select, and returning here avoids an empty gesture.
    if (m_form.currentPage() != 0 || p.engine->cellCount() == 0)
        return;
    m_form.selectClick();
    // The selection is made between beginLayoutGesture and endGesture, which must stay paired; do
    // not return early between them.
    p.beginLayoutGesture();
    p.engine->selectRect({0, 0}, {p.grid.columns, p.grid.rows});
    p.endGesture(QStringLiteral("Select"));
    if (m_form.canvasView)
        m_form.canvasView->update();
}

void KeyBindings::escape()
{
    // The right click's cancel: the tool ends, a rubber band or drag goes.
    m_form.Panel3MouseDown(Qt::RightButton, m_form.gestures.pp2);
}

void KeyBindings::zoomStep(bool in)
{
    // About the centre of the canvas rather than the last mouse position.
    CanvasGestures& g = m_form.gestures;
    const QPoint mouse = g.pp2;
    // The zoom works around pp2, so the panel's centre stands in for it during the call. The real
    // mouse position is put back before the early return, since escape() and the mouse handling
    // rely on it.
    g.pp2 = m_form.Panel3->rect().center();
    const bool changed = in ? g.zoomIn() : g.zoomOut();
    g.pp2 = mouse;
    if (!changed)
        return;
    // On page 2 a changed zoom also needs a new playback copy before the canvas is repainted.
    if (m_form.currentPage() == 2)
        m_form.project.rebuildPlaybackCopy();
    if (m_form.canvasView)
        m_form.canvasView->update();
}

void KeyBindings::fit()
{
    m_form.fitToWindow();
}

void KeyBindings::togglePlay()
{
    if (m_form.currentPage() == 0)
        return;
    // Timer1 itself tells whether playback runs, so the key stays right when playback was started
    // or stopped by a button.
    QTimer* t = m_form.timeline->Timer1;
    if (t->isActive())
        m_form.timeline->stopClick();
    else
        m_form.timeline->playClick();
}

void KeyBindings::firstFrame()
{
    if (m_form.currentPage() != 0)
        m_form.timeline->FirstClick();
}

void KeyBindings::lastFrame()
{
    if (m_form.currentPage() != 0)
        m_form.timeline->lastClick();
}

void KeyBindings::stepFrame(int delta)
{
    if (m_form.currentPage() == 0)
        return;
    TimelinePanel& t = *m_form.timeline;
    TimelineGrid* g = m_form.view.canvas.editedChannel == 0 ? t.StringGrid1 : t.StringGrid2;
    // Held within the existing columns: with 10 columns, a step of 1 from column 9 stays at 9 and
    // a step of -1 from column 0 stays at 0. The inner max keeps the upper bound at 0 for a grid
    // without columns, as clamp needs bounds in order.
    const int k = std::clamp(g->Col() + delta, 0, std::max(0, g->ColCount() - 1));
    // The current column is read from the edited channel's grid but set in both, so the two grids
    // stay on the same frame.
    t.StringGrid1->setCol(k);
    t.StringGrid2->setCol(k);
}
