#pragma once
// What the editor remembers of its user between runs, in the user's
// settings (QSettings, "tavrino"): the last projects opened or saved and
// the folder each file dialog was last in.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QMenu;
class QSettings;

// The user's settings file (ini format, user scope).
std::unique_ptr<QSettings> userSettings();

namespace recent {

inline constexpr int kMaxProjects = 8;

// Newest first, at most kMaxProjects.
QStringList projects();
// Puts `path` first (once); older entries beyond the limit go.
void addProject(const QString& path);

// The folder a dialog was last in ("" when none yet or it is gone).
QString lastFolder(const QString& dialog);
// Remembers the folder of `fileOrFolder` (a file's own folder) for `dialog`.
void setLastFolder(const QString& dialog, const QString& fileOrFolder);

// Fills `menu` with the projects, newest first; a missing file is shown
// disabled. `open` is called with the path of the entry chosen.
void fillMenu(QMenu* menu, const QString& emptyText, const std::function<void(const QString&)>& open);

}  // namespace recent
