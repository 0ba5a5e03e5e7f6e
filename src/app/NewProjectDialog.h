#pragma once
// The new-project dialog: canvas size, controller model with its per-port
// point count and lamp type, the chip from the catalogue, the project path
// and notes. The choices stay in the dialog until OK, so a cancelled dialog
// leaves the open project as it was.
#include "app/WindowContext.h"
#include "model/records.h"
#include <QDialog>
#include <functional>
#include <optional>

class ControllerChipChooser;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

class NewProjectDialog : public QDialog {
    Q_OBJECT
public:
    // What OK asks of the main window once the choices are checked.
    struct Host {
        // The project may be saved at path: false (after the box) when its
        // folder cannot be written or the user keeps the project there.
        std::function<bool(const QString& path)> pathOk;
        // Shows the design page and builds a fresh canvas for the view's
        // geometry and the project's type and chip; false after its box.
        std::function<bool()> buildCanvas;
        // The new project stands; ownFile is the file it replaces, if any.
        std::function<void(const QString& ownFile)> made;
    };
    NewProjectDialog(const WindowContext& context, Host host);

    QGroupBox *grp1 = nullptr, *grp2 = nullptr, *grp3 = nullptr;
    QLabel *lbl1 = nullptr, *lbl2 = nullptr, *lbl3 = nullptr, *lbl4 = nullptr, *lbl5 = nullptr, *lbl6 = nullptr,
           *lbl7 = nullptr;
    QLineEdit* edt1 = nullptr;  // project path
    QLineEdit* edt2 = nullptr;  // rows
    QLineEdit* edt3 = nullptr;  // columns
    QLineEdit* edt4 = nullptr;  // points per port
    QComboBox* cbb1 = nullptr;  // model
    QComboBox* cbb2 = nullptr;  // lamp type
    QTreeWidget* TreeView1 = nullptr;  // families and chips
    QTextEdit* redt1 = nullptr;        // chip description
    QPlainTextEdit* redt2 = nullptr;   // project notes
    QPushButton *btn1 = nullptr, *btn2 = nullptr, *btn3 = nullptr;
    // The model, lamp and chip controls above, shared with the import dialog.
    ControllerChipChooser* chips = nullptr;

    // The chip catalogue read when the dialog is shown.
    QString catalogueFile;
    // Boxes go through here so tests can record them.
    std::function<void(const QString& caption, const QString& text)> messageBox;
    // The save dialog of btn1; an empty result means cancelled.
    std::function<QString()> choosePath;

    // The chip chosen in the tree (empty name: none).
    const Chip& chosenChip() const;

    void FormShow();
    void cbb1Change(int index);
    void cbb2Change(int index);
    void TreeView1Change(QTreeWidgetItem* node);
    void btn1Click();
    void btn2Click();
    // Returns true when the project was built and the dialog closed.
    bool btn3Click();
    void applyLanguage(const QString& lang);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildUi();
    void fillModels();
    // Loads the model's families and rebuilds the tree; re-selects the chip
    // of that name when the catalogue has it.
    void st_ic(QString keepChip);
    void say(const QString& cn, const QString& en);
    // The digits of a number field, or a box naming the field and nullopt.
    std::optional<qint64> number(const QLineEdit* e, const QString& cnName, const QString& enName);

    WindowContext m_context;
    Host m_host;
};
