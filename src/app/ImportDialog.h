#pragma once
// The import dialog: a new project from a DXF drawing (mode 1) or from a
// picture, one cell per pixel (mode 2). Like the new-project dialog it asks
// for the controller model, the port size, the lamp type, the chip, the
// project path and a note. The new project is built aside and replaces the
// open one only when the import succeeded.
#include "app/WindowContext.h"
#include "model/records.h"
#include <QDialog>
#include <functional>

class ControllerChipChooser;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
struct ImportResult;

class ImportDialog : public QDialog {
    Q_OBJECT
public:
    // canvasSize: the canvas panel's size, which the import centres the
    // grid in; replaceProject: the main window drops the open project for
    // the imported one and shows it.
    ImportDialog(const WindowContext& context, std::function<QSize()> canvasSize,
           std::function<void(ImportResult& imported)> replaceProject);

    QGroupBox *grp2 = nullptr, *grp3 = nullptr;
    QLabel *lbl5 = nullptr, *lbl6 = nullptr, *lbl7 = nullptr, *lbl1 = nullptr, *lbl2 = nullptr, *Label1 = nullptr;
    QComboBox* cbb1 = nullptr;       // model (item data: the model index)
    QComboBox* ComboBox1 = nullptr;  // points per port, editable
    QComboBox* cbb2 = nullptr;       // lamp type
    QTreeWidget* TreeView1 = nullptr;
    QTextEdit* redt1 = nullptr;
    QLineEdit* Edit1 = nullptr;      // the drawing or picture
    QToolButton* SpeedButton1 = nullptr;
    QLineEdit* edt1 = nullptr;       // project path
    QPushButton *btn1 = nullptr, *btn2 = nullptr, *btn3 = nullptr;
    QPlainTextEdit* redt2 = nullptr; // note
    QCheckBox* f4_skip = nullptr;    // skip texts that are not port labels
    // The model, lamp and chip controls, shared with the new-project dialog.
    ControllerChipChooser* chips = nullptr;

    // Which import OK performs: 1 DXF, 2 picture (set by the button that opens the dialog).
    int importKind = 0;
    QString dxf_path;
    QString catalogueFile;
    // Boxes, the open dialog of SpeedButton1 and the save dialog of btn1 go
    // through here so tests can stand in for them (empty: cancelled).
    std::function<void(const QString& caption, const QString& text)> messageBox;
    std::function<QString()> chooseFile;
    std::function<QString()> choosePath;

    const Chip& chosenChip() const;
    // The dialog's mode, 1 or 2 as importKind says.
    int mode() const;

    void FormCreate();
    void FormShow();
    void cbb1Change(int index);
    void TreeView1Change(QTreeWidgetItem* node);
    void SpeedButton1Click();
    void btn1Click();
    void btn2Click();
    // True when the new project replaced the open one and the dialog closed.
    bool btn3Click();
    void applyLanguage(const QString& lang);

    // Port sizes offered for a model (by table index).
    static QStringList portSizes(int modelIndex);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildUi();
    void st_ic(QString keepChip);
    void say(const QString& cn, const QString& en);
    int modelIndex() const;

    WindowContext m_context;
    std::function<QSize()> m_canvasSize;
    std::function<void(ImportResult&)> m_replaceProject;
};
