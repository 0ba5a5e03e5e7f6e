#pragma once
// A window's captions as one table, applied by one function when the
// language changes: each row names a control by its objectName and where its
// caption comes from, a lang.ini section or a Chinese and English text.
#include <QString>
#include <initializer_list>

class QObject;
namespace settings {
class LangFile;
}

struct SectionCaption {
    const char* control;            // objectName; empty: the window's title
    const char* section = nullptr;  // lang.ini section; none: named as the control
};

struct TextCaption {
    const char* control;  // objectName; empty: the window's title
    const char* chinese;
    const char* english;
};

// Sets the caption of a button, action, label, group box or window; other
// controls keep theirs.
void setCaption(QObject* control, const QString& text);

void applyCaptions(QObject* window, const settings::LangFile& ini, const QString& languageCode,
                   std::initializer_list<SectionCaption> table);
void applyCaptions(QObject* window, const QString& languageCode, std::initializer_list<TextCaption> table);
