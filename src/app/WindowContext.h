#pragma once
// What a tool window gets from the program around it: the open project, the
// view state, the language shown, the message box and the data files. It
// never gets the main window; what a window needs beyond this it is given
// by name in its constructor.
#include "app/AppPaths.h"
#include <QString>
#include <functional>

class Project;
class QWidget;
struct ViewState;

struct WindowContext {
    Project& project;
    ViewState& view;
    // The language code shown ("cn" or "en"), asked each time: the user switches it.
    std::function<QString()> language;
    std::function<void(const QString& caption, const QString& text)> messageBox;
    const AppPaths& paths;
    // The window the tool windows stay over and are deleted with.
    QWidget* owner = nullptr;
};
