/*
 * Keeps the recent projects and the last folder of each file dialog in one ini file. Each access
 * opens its own short-lived QSettings, which writes its changes when it is destroyed at the end of
 * the statement. Both addProject() and fillMenu() start from projects(), so they work on a list
 * already cleaned and cut to the limit.
 */
#include "app/RecentFiles.h"
#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>

std::unique_ptr<QSettings> userSettings()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tavrino"),
                                       QStringLiteral("tavrino"));
}

namespace recent {

namespace {
const QString kProjects = QStringLiteral("recent/projects");

QString folderKey(const QString& dialog)
{
    return QStringLiteral("folders/") + dialog;
}
}  // namespace

QStringList projects()
{
    QStringList list = userSettings()->value(kProjects).toStringList();
    list.removeAll(QString());
    // Keeps the first of equal entries, which is the newest.
    list.removeDuplicates();
    while (list.size() > kMaxProjects)
        list.removeLast();
    return list;
}

void addProject(const QString& path)
{
    if (path.isEmpty())
        return;
    // Made absolute so that a relative and a full path to one file do not become two entries.
    const QString full = QFileInfo(path).absoluteFilePath();
    QStringList list = projects();
    // Taking the path out before putting it in front moves a known project up; a ninth project
    // pushes out the oldest.
    list.removeAll(full);
    list.prepend(full);
    while (list.size() > kMaxProjects)
        list.removeLast();
    userSettings()->setValue(kProjects, list);
}

QString lastFolder(const QString& dialog)
{
    const QString folder = userSettings()->value(folderKey(dialog)).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void setLastFolder(const QString& dialog, const QString& fileOrFolder)
{
    if (fileOrFolder.isEmpty())
        return;
    const QFileInfo info(fileOrFolder);
    // A path that is not an existing folder counts as a file, even if not yet saved: "/a/b.x"
    // stores "/a".
    userSettings()->setValue(folderKey(dialog), info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}

void fillMenu(QMenu* menu, const QString& emptyText, const std::function<void(const QString&)>& open)
{
    menu->clear();
    const QStringList list = projects();
    if (list.isEmpty()) {
        menu->addAction(emptyText)->setEnabled(false);
        return;
    }
    for (const QString& path : list) {
        QAction* a = menu->addAction(QDir::toNativeSeparators(path));
        a->setData(path);
        // A project that is gone stays listed, greyed, so the user sees why.
        a->setEnabled(QFileInfo(path).isFile());
        // The lambda holds copies, because the references end with this function while the action
        // lives on in the menu.
        QObject::connect(a, &QAction::triggered, menu, [open, path] { open(path); });
    }
}

}  // namespace recent
