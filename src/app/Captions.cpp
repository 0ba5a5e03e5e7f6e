/*
 * Finds each row's control by objectName, gets its text for the language and writes it through
 * setCaption, which picks the property to set from the control's type.
 */
#include "app/Captions.h"
#include "model/Language.h"
#include "model/Settings.h"
#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>

// Null matches no cast and changes nothing. A widget of another type gets the text only if it is a
// window.
void setCaption(QObject* control, const QString& text)
{
    if (auto* b = qobject_cast<QAbstractButton*>(control))
        b->setText(text);
    else if (auto* a = qobject_cast<QAction*>(control))
        a->setText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(control))
        g->setTitle(text);
    else if (auto* l = qobject_cast<QLabel*>(control))
        l->setText(text);
    else if (auto* w = qobject_cast<QWidget*>(control); w && w->isWindow())
        w->setWindowTitle(text);
}

namespace {

QObject* control(QObject* window, const char* name)
{
    if (!*name)
        return window;
    QObject* o = window->findChild<QObject*>(QLatin1String(name));
    // A table naming a control the window lacks is a mistake of ours.
    Q_ASSERT_X(o, "applyCaptions", name);
    // In a build without assertions a missing control comes back as null, and applyCaptions skips
    // that row and goes on with the rest.
    return o;
}

}  // namespace

void applyCaptions(QObject* window, const settings::LangFile& ini, const QString& languageCode,
                   std::initializer_list<SectionCaption> table)
{
    // A row without a section, such as {"f11_g1"}, uses the control's name as its section.
    for (const SectionCaption& row : table)
        if (QObject* o = control(window, row.control))
            setCaption(o, ini.caption(QLatin1String(row.section ? row.section : row.control), languageCode));
}

void applyCaptions(QObject* window, const QString& languageCode, std::initializer_list<TextCaption> table)
{
    for (const TextCaption& row : table)
        if (QObject* o = control(window, row.control))
            setCaption(o, lang::pick(languageCode, QString::fromUtf8(row.chinese), QString::fromUtf8(row.english)));
}
