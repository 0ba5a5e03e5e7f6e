/*
 * Builds a row of sunken labels and one red permanent label that stays hidden until it has a
 * notice to show. Panel 0 is kept in m_size as it was given and shown through the language in
 * m_lg, so setLanguage() can redo it from the untouched text. The other panels show their text as
 * it comes.
 */
#include "app/StatusBar.h"
#include "model/Language.h"
#include <QLabel>

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar2"));
    setSizeGripEnabled(true);
    setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
    static const int widths[kPanels] = {100, 200, 200, 220, 200, 100};
    for (int i = 0; i < kPanels; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("StatusBar2_%1").arg(i));
        // At least the classic width; longer texts (English, big grids) widen it.
        l->setMinimumWidth(widths[i]);
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        l->setContentsMargins(4, 0, 4, 0);
        addWidget(l);
        m_panels[size_t(i)] = l;
    }
    // Permanent: a passing message does not cover it.
    m_autosave = new QLabel(this);
    m_autosave->setObjectName(QStringLiteral("StatusBar2_autosave"));
    m_autosave->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_autosave->hide();
    addPermanentWidget(m_autosave);
    // Only after the loop: setPanel() writes through m_panels, whose entries are null until the
    // labels are made.
    setPanel(2, QStringLiteral("ROW                 COL"));
    setPanel(5, QStringLiteral("WS2811"));
}

void StatusBar::setPanel(int i, const QString& text)
{
    if (i == 0) {
        m_size = text;
        // replace() changes the string it is called on, so it works on a copy and m_size keeps the
        // Chinese form. "[画布:32" shows as "[canvas:32"; text without that mark passes unchanged.
        m_panels[0]->setText(lang::chinese(m_lg) ? text
                                                         : QString(text).replace(QStringLiteral("[画布:"), QStringLiteral("[canvas:")));
        return;
    }
    m_panels.at(size_t(i))->setText(text);
}

void StatusBar::setLanguage(const QString& languageCode)
{
    m_lg = languageCode;
    setPanel(0, m_size);
}

QString StatusBar::panel(int i) const
{
    // For panel 0 this is the text as shown, after any translation. at() throws std::out_of_range
    // for an index outside the six panels.
    return m_panels.at(size_t(i))->text();
}

void StatusBar::setAutosaveProblem(const QString& text)
{
    m_autosave->setText(text);
    m_autosave->setToolTip(text);
    m_autosave->setVisible(!text.isEmpty());
}

QString StatusBar::autosaveProblem() const
{
    return m_autosave->isVisible() ? m_autosave->text() : QString();
}
