#pragma once
// The side panel r1 (pages without tabs): the controller tree on the design
// page, the scene tree on the edit and overview pages. The controller tree
// follows the project's layout changes.
#include <QTabWidget>
#include <functional>

class Project;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TimelinePanel;

class SidePanel : public QTabWidget {
    Q_OBJECT
public:
    SidePanel(Project& project, TimelinePanel& timeline, QWidget* parent = nullptr);

    QWidget *TabSheet1 = nullptr, *TabSheet5 = nullptr, *TabSheet6 = nullptr;
    QPushButton* Button1 = nullptr;  // chip name of the project
    QTreeWidget* TreeView1 = nullptr;  // controllers
    QPushButton *f1_b1 = nullptr, *f1_b2 = nullptr;
    QPushButton* Button2 = nullptr;  // label of the current scene
    QTreeWidget* TreeView2 = nullptr;  // scenes
    QPushButton *b_cj_add = nullptr, *b_cj_del = nullptr;

    // Language code the labels follow.
    std::function<QString()> lang = [] { return QStringLiteral("cn"); };

    // Controller tree: one node per controller of the layout.
    void refreshControllerTree();
    // Controller tree of a fresh canvas: one node modelName per controller and
    // one child "P<port+1>:<points>" per port.
    void left_tree_ports();
    // Scene tree.
    void refreshControllerTree2();
    // Whether the controller tree shows the project's controllers, and the
    // points of each port it lists, as refreshControllerTree or left_tree_ports made it.
    bool controllersShown() const;
    // Whether the scene tree shows the project's scenes and current scene.
    bool scenesShown() const;
    void b_cj_addClick();
    void b_cj_delClick();
    void TreeView2Change(QTreeWidgetItem* node);

private:
    Project& m_project;
    TimelinePanel& m_timeline;
};
