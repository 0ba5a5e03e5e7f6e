#pragma once
// Small helpers the windows share when they build their controls.
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QString>

// Gives a control (or an action) its name, which tests and applyLanguage look up.
template <typename T>
T* named(T* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

template <typename T>
T* named(T* w, const char* name)
{
    return named(w, QString::fromLatin1(name));
}

// A number field that takes digits only; maxDigits > 0 caps its length.
inline QLineEdit* digitsEdit(QWidget* parent, const char* name, const QString& text, int maxDigits = 0)
{
    auto* e = named(new QLineEdit(text, parent), name);
    const QString pattern = maxDigits > 0 ? QStringLiteral("[0-9]{0,%1}").arg(maxDigits) : QStringLiteral("[0-9]*");
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
    return e;
}
