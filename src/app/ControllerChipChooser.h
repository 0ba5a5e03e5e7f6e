#pragma once
// The controls the new-project and import dialogs share: the controller
// model (cbb1), the dialog's own per-port point field, the lamp type (cbb2),
// the chip tree of the model's catalogue (TreeView1) and the chosen chip's
// description (redt1). The catalogue's families stay here, so choosing
// touches no project.
#include "model/ChipFamily.h"
#include "model/records.h"
#include <QObject>
#include <functional>

class QComboBox;
class QGroupBox;
class QLabel;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
namespace settings {
struct Config;
}

class ControllerChipChooser : public QObject {
    Q_OBJECT
public:
    // Makes the controls as children of dialog, in the order they were
    // always made; pointsField makes the point field inside its group.
    ControllerChipChooser(QWidget* dialog, const std::function<QWidget*(QWidget* group)>& pointsField);

    QGroupBox *grp2 = nullptr, *grp3 = nullptr;
    QLabel *lbl5 = nullptr, *lbl6 = nullptr, *lbl7 = nullptr;
    QComboBox* cbb1 = nullptr;  // model; each item carries its model index
    QComboBox* cbb2 = nullptr;  // lamp type
    QTreeWidget* TreeView1 = nullptr;
    QTextEdit* redt1 = nullptr;

    // The models named in the settings; withUnnamed keeps those whose name
    // is empty, so the item index is the model index.
    void fillModels(const settings::Config& cfg, bool withUnnamed);
    // The chosen model's index, -1 for none.
    int modelIndex() const;

    enum class Loaded { Chips, Unreadable, NoModel };
    // Reads the chosen model's families from the catalogue and rebuilds the
    // tree; the chip named keepChip stays chosen when the model has it.
    // Unreadable: *error says why; NoModel: the catalogue lacks the model.
    Loaded loadChips(const QString& catalogueFile, const QString& languageCode, const QString& keepChip, QString* error);
    // Chooses the chip of a tree node; false for a family or a stale node.
    bool choose(QTreeWidgetItem* node);

    const Chip& chip() const { return m_chip; }
    const ChipFamilies& families() const { return m_families; }

private:
    void clear();

    ChipFamilies m_families;
    Chip m_chip;
};
