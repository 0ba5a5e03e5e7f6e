#pragma once
// The two languages in one place: the language code "cn" is Chinese, any
// other code English; message boxes carry "提示" in Chinese, "warn" otherwise.
#include <QString>

namespace lang {

inline bool chinese(const QString& languageCode)
{
    return languageCode == QLatin1String("cn");
}

// The text of the language.
inline QString pick(const QString& languageCode, const QString& cn, const QString& en)
{
    return chinese(languageCode) ? cn : en;
}

// Caption of a message box in the language.
inline QString boxCaption(const QString& languageCode)
{
    return chinese(languageCode) ? QStringLiteral("提示") : QStringLiteral("warn");
}

struct Message {
    QString caption;
    QString text;
};

// A message box's caption and text in the language.
inline Message message(const QString& languageCode, const QString& cn, const QString& en)
{
    return {boxCaption(languageCode), pick(languageCode, cn, en)};
}

}  // namespace lang
