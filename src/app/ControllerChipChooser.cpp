/*
 * Builds the model, lamp and chip controls inside a dialog and keeps the chip chosen in them.
 * fillModels fills the model list, loadChips turns the chosen model's catalogue into a tree of
 * families and chips, and choose takes a tree node back to its chip. The tree stores only
 * positions, so it and m_families must be rebuilt together. Both fills block signals, so the
 * dialog has to call the next step itself.
 */
#include "app/ControllerChipChooser.h"
#include "app/WidgetHelpers.h"
#include "model/ControllerModels.h"
#include "model/Settings.h"
#include "model/errors.h"
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kChipRole = Qt::UserRole;  // chip index within its family; families carry -1

}  // namespace

ControllerChipChooser::ControllerChipChooser(QWidget* dialog, const std::function<QWidget*(QWidget*)>& pointsField)
    : QObject(dialog)
{
    grp2 = named(new QGroupBox(QStringLiteral("控制器型号 "), dialog), "grp2");
    lbl5 = named(new QLabel(QStringLiteral("型号： "), grp2), "lbl5");
    cbb1 = named(new QComboBox(grp2), "cbb1");
    lbl6 = named(new QLabel(QStringLiteral("端口最大点数："), grp2), "lbl6");
    // Called between the two labels because Qt's default tab order follows the order in which
    // widgets are made.
    QWidget* points = pointsField(grp2);
    lbl7 = named(new QLabel(QStringLiteral("灯具类型："), grp2), "lbl7");
    cbb2 = named(new QComboBox(grp2), "cbb2");
    for (const char* lamp : kLampTypes)
        cbb2->addItem(QLatin1String(lamp));
    auto* g2 = new QGridLayout(grp2);
    g2->addWidget(lbl5, 0, 0);
    g2->addWidget(cbb1, 0, 1);
    g2->addWidget(lbl6, 1, 0);
    g2->addWidget(points, 1, 1);
    g2->addWidget(lbl7, 2, 0);
    g2->addWidget(cbb2, 2, 1);

    grp3 = named(new QGroupBox(QStringLiteral("IC型号"), dialog), "grp3");
    TreeView1 = named(new QTreeWidget(grp3), "TreeView1");
    TreeView1->setHeaderHidden(true);
    auto* g3 = new QVBoxLayout(grp3);
    g3->addWidget(TreeView1);

    redt1 = named(new QTextEdit(dialog), "redt1");
    redt1->setReadOnly(true);
    redt1->setFixedHeight(60);
}

void ControllerChipChooser::fillModels(const settings::Config& cfg, bool withUnnamed)
{
    // Refilling makes the first item current without a signal. The tree goes on showing the
    // earlier model's chips until loadChips is called.
    const QSignalBlocker quiet(cbb1);
    cbb1->clear();
    for (size_t i = 0; i < kControllerModels.size(); ++i) {
        const QString name = cfg.modelName(QLatin1String(kControllerModels[i].name));
        // The item carries the index into kControllerModels because skipped models shift the rows:
        // if model 1 has no name, model 2 sits in row 1 but still carries 2.
        if (withUnnamed || !name.isEmpty())
            cbb1->addItem(name, int(i));
    }
}

int ControllerChipChooser::modelIndex() const
{
    const QVariant v = cbb1->currentData();
    return v.isValid() ? v.toInt() : -1;
}

// Leaves no chip, no description and no tree. Signals are blocked so that no listener reacts to
// nodes whose families are already gone.
void ControllerChipChooser::clear()
{
    m_families.clear();
    m_chip = {};
    redt1->clear();
    const QSignalBlocker quiet(TreeView1);
    TreeView1->clear();
}

ControllerChipChooser::Loaded ControllerChipChooser::loadChips(const QString& catalogueFile, const QString& languageCode,
                                                               const QString& keepChip, QString* error)
{
    // Cleared before anything can fail, so every early return leaves an empty tree and a default
    // chip, not those of the previous model.
    clear();
    const int model = modelIndex();
    // With no model chosen the result is Chips with an empty tree: this is no error and *error
    // stays untouched.
    if (model < 0 || model >= int(kControllerModels.size()))
        return Loaded::Chips;
    CatalogueResult cat;
    try {
        cat = loadChipCatalogueFile(catalogueFile, languageCode, QLatin1String(kControllerModels[size_t(model)].name));
    } catch (const TavrinoError& e) {
        *error = e.message();
        return Loaded::Unreadable;
    }
    if (!cat.modelFound)
        return Loaded::NoModel;
    m_families = std::move(cat.families);

    QTreeWidgetItem* keep = nullptr;
    // The blocker also silences setCurrentItem below, which is why the description of a kept chip
    // is written here and not left to choose().
    const QSignalBlocker quiet(TreeView1);
    for (const auto& fam : m_families) {
        auto* node = new QTreeWidgetItem(TreeView1, {fam->family.name});
        node->setData(0, kChipRole, -1);
        for (int k = 0; k < fam->chipCount(); ++k) {
            const Chip& chip = fam->chips[size_t(k)];
            auto* leaf = new QTreeWidgetItem(node, {chip.name});
            leaf->setData(0, kChipRole, k);
            // The first chip of that name wins if several families have one. An empty keepChip
            // keeps nothing, even if a chip's name is empty.
            if (!keep && !keepChip.isEmpty() && chip.name == keepChip) {
                keep = leaf;
                m_chip = chip;
            }
        }
    }
    TreeView1->expandAll();
    if (keep) {
        TreeView1->setCurrentItem(keep);
        redt1->setPlainText(m_chip.description);
    }
    return Loaded::Chips;
}

// A refused node leaves the chip and the description as they were.
bool ControllerChipChooser::choose(QTreeWidgetItem* node)
{
    if (!node || !node->parent())
        return false;
    // The family's place among the top-level items is its index in m_families, because loadChips
    // adds one item per family in order. Sorting the tree would break this.
    const int f = TreeView1->indexOfTopLevelItem(node->parent());
    const int k = node->data(0, kChipRole).toInt();
    if (f < 0 || size_t(f) >= m_families.size() || k < 0 || k >= m_families[size_t(f)]->chipCount())
        return false;
    m_chip = m_families[size_t(f)]->chipAt(k);
    redt1->setPlainText(m_chip.description);
    return true;
}
