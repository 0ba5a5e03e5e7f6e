/*
 * Keeps two trees in step with the project: the controllers with their ports, and the scenes.
 * Project::changed drives the controller tree, which is rebuilt only when controllersShown finds
 * it out of date; the scene tree is rebuilt by calling refreshControllerTree2. In the other
 * direction, choosing a scene node or pressing the add and delete buttons goes to the project.
 * Rebuilds block the tree's signals, so filling a tree is not mistaken for a choice by the user.
 */
#include "app/SidePanel.h"
#include "app/TimelinePanel.h"
#include "document/Project.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The created widgets go out through the reference parameters straight into the caller's members.
// They belong to the page, which itself has no parent until addTab takes it over.
QWidget* treePage(const char* name, QPushButton*& top, QTreeWidget*& tree, QPushButton*& left, QPushButton*& right)
{
    auto* page = new QWidget;
    page->setObjectName(QLatin1String(name));
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(3, 3, 3, 3);
    col->setSpacing(4);

    auto* topBox = new QGroupBox(page);
    auto* topLay = new QVBoxLayout(topBox);
    topLay->setContentsMargins(3, 3, 3, 3);
    top = new QPushButton(topBox);
    top->setFlat(true);
    topLay->addWidget(top);

    tree = new QTreeWidget(page);
    tree->setHeaderHidden(true);
    tree->setColumnCount(1);
    tree->setRootIsDecorated(true);

    auto* bottomBox = new QGroupBox(page);
    auto* bottomLay = new QHBoxLayout(bottomBox);
    bottomLay->setContentsMargins(3, 3, 3, 3);
    bottomLay->setSpacing(4);
    left = new QPushButton(bottomBox);
    right = new QPushButton(bottomBox);
    bottomLay->addWidget(left);
    bottomLay->addWidget(right);

    col->addWidget(topBox);
    col->addWidget(tree, 1);
    col->addWidget(bottomBox);
    return page;
}

}  // namespace

SidePanel::SidePanel(Project& project, TimelinePanel& timeline, QWidget* parent)
    : QTabWidget(parent), m_project(project), m_timeline(timeline)
{
    setObjectName(QStringLiteral("r1"));
    tabBar()->hide();
    setDocumentMode(true);
    setMinimumWidth(120);

    TabSheet1 = treePage("TabSheet1", Button1, TreeView1, f1_b1, f1_b2);
    TabSheet5 = treePage("TabSheet5", Button2, TreeView2, b_cj_add, b_cj_del);
    TabSheet6 = new QWidget;
    TabSheet6->setObjectName(QStringLiteral("TabSheet6"));
    Button1->setObjectName(QStringLiteral("Button1"));
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    f1_b1->setObjectName(QStringLiteral("f1_b1"));
    f1_b2->setObjectName(QStringLiteral("f1_b2"));
    Button2->setObjectName(QStringLiteral("Button2"));
    TreeView2->setObjectName(QStringLiteral("TreeView2"));
    b_cj_add->setObjectName(QStringLiteral("b_cj_add"));
    b_cj_del->setObjectName(QStringLiteral("b_cj_del"));
    b_cj_add->setText(QStringLiteral("增加"));
    b_cj_del->setText(QStringLiteral("删除"));
    addTab(TabSheet1, QStringLiteral("TabSheet1"));
    addTab(TabSheet5, QStringLiteral("TabSheet5"));
    addTab(TabSheet6, QStringLiteral("TabSheet6"));

    connect(b_cj_add, &QPushButton::clicked, this, &SidePanel::b_cj_addClick);
    connect(b_cj_del, &QPushButton::clicked, this, &SidePanel::b_cj_delClick);
    // The signal carries the new and the old item; only the new one is passed on, and it is null
    // when the tree has no current item.
    connect(TreeView2, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* node) { TreeView2Change(node); });
    // A tree that still shows the layout is kept, with the ports a click opened.
    connect(&m_project, &Project::changed, this, [this](uint32_t changes) {
        if ((changes & (Project::LayoutChange | Project::ProjectChange)) && !controllersShown())
            refreshControllerTree();
    });
}

// Compares text by text and accepts two styles: "X[1]" with ports as "P:50", and "X" with ports as
// "P1:50". The texts have to match those that fill the tree, or every layout change would rebuild
// it and close the opened ports.
bool SidePanel::controllersShown() const
{
    const auto& controllers = m_project.controllers;
    if (TreeView1->topLevelItemCount() != int(controllers.size()))
        return false;
    for (int n = 0; n < int(controllers.size()); ++n) {
        const Controller& c = *controllers[size_t(n)];
        const QTreeWidgetItem* node = TreeView1->topLevelItem(n);
        const QString listed = QStringLiteral("%1[%2]").arg(c.modelName).arg(n + 1);
        // left_tree_ports names the controller alone and numbers its ports.
        const bool numbered = node->text(0) == c.modelName && node->text(0) != listed;
        if (node->text(0) != listed && !numbered)
            return false;
        // A node with no ports listed counts as up to date by its name alone; point counts matter
        // only where ports are shown.
        if (node->childCount() == 0)
            continue;
        // Equal counts also keep the index p within c.ports in the loop below.
        if (node->childCount() != int(c.ports.size()))
            return false;
        for (int p = 0; p < node->childCount(); ++p) {
            const qsizetype points = qsizetype(c.ports[size_t(p)].sprites.size());
            const QString port = numbered ? QStringLiteral("P%1:%2").arg(p + 1).arg(points) : QStringLiteral("P:%1").arg(points);
            if (node->child(p)->text(0) != port)
                return false;
        }
    }
    return true;
}

// Makes controller nodes only, so opened ports are gone afterwards. clear deletes the items, so a
// pointer to an old node must not be kept across this call.
void SidePanel::refreshControllerTree()
{
    const QSignalBlocker quiet(TreeView1);
    TreeView1->clear();
    for (size_t n = 0; n < m_project.controllers.size(); ++n)
        new QTreeWidgetItem(TreeView1, {QStringLiteral("%1[%2]").arg(m_project.controllers[n]->modelName).arg(n + 1)});
}

// Ports holding 50 and 0 sprites give the children "P1:50" and "P2:0".
void SidePanel::left_tree_ports()
{
    const QSignalBlocker quiet(TreeView1);
    TreeView1->clear();
    for (const auto& c : m_project.controllers) {
        auto* node = new QTreeWidgetItem(TreeView1, {c->modelName});
        for (size_t p = 0; p < c->ports.size(); ++p)
            new QTreeWidgetItem(node, {QStringLiteral("P%1:%2").arg(p + 1).arg(c->ports[p].sprites.size())});
    }
}

// Compares the number of scenes and the position of the current one, not the labels, so a changed
// language alone goes unnoticed. Without a current item the answer is false, even for a project
// with no scenes.
bool SidePanel::scenesShown() const
{
    const QTreeWidgetItem* current = TreeView2->currentItem();
    return TreeView2->topLevelItemCount() == int(m_project.scenes.size()) && current &&
           TreeView2->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(current)) == m_project.currentSceneIndex;
}

void SidePanel::refreshControllerTree2()
{
    // Otherwise the changes of current item during the rebuild would reach TreeView2Change, which
    // could call chooseScene halfway through.
    const QSignalBlocker quiet(TreeView2);
    TreeView2->clear();
    const QString languageCode = lang();
    QTreeWidgetItem* current = nullptr;
    for (int n = 0; n < int(m_project.scenes.size()); ++n) {
        auto* node = new QTreeWidgetItem(TreeView2, {Project::sceneLabel(n, languageCode)});
        if (n == m_project.currentSceneIndex)
            current = node;
    }
    // With the signals blocked TreeView2Change does not run, so the button text is set here. If
    // currentSceneIndex matches no scene, the button keeps its old text.
    if (current) {
        TreeView2->setCurrentItem(current);
        Button2->setText(current->text(0));
    }
}

void SidePanel::b_cj_addClick()
{
    // The timeline and the scene tree follow the project's change signal.
    m_project.addScene();
}

void SidePanel::b_cj_delClick()
{
    m_project.deleteScene();
}

// A node's position is its scene index, so the tree has to keep the project's order. A null node,
// a child node and a position beyond the project's scenes are ignored; the last can occur while
// the tree is older than the scene list.
void SidePanel::TreeView2Change(QTreeWidgetItem* node)
{
    if (!node || node->parent())
        return;
    const int n = TreeView2->indexOfTopLevelItem(node);
    if (n < 0 || size_t(n) >= m_project.scenes.size())
        return;
    Button2->setText(node->text(0));
    m_project.chooseScene(n);
}
