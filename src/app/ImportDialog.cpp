/*
 * Lets the user choose a controller model, chip, lamp type, port size, path and note, then builds
 * a new project from a DXF drawing or a picture. The constructor makes the widgets and selects a
 * model; each later show started by the program goes through FormShow, which reloads the chips and
 * words the dialog for the current import kind. The file and path buttons only fill in fields.
 * btn3Click checks them, imports into a local result and hands that to m_replaceProject after the
 * import has returned without an exception, so a refused, cancelled or failed import leaves the
 * open project alone.
 */
#include "app/ImportDialog.h"
#include "app/Captions.h"
#include "app/ControllerChipChooser.h"
#include "model/ControllerModels.h"
#include "app/RecentFiles.h"
#include "model/Language.h"
#include "app/ProgressRunner.h"
#include "document/Project.h"
#include "app/WidgetHelpers.h"
#include "geometry/Import.h"
#include "document/NewProject.h"
#include "model/Settings.h"
#include "model/ChipFamily.h"
#include "model/errors.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The order matters: catalogueFile and the function members are set before buildUi connects the
// signals, so a handler that fires while FormCreate fills the lists finds them ready. FormCreate
// must come last because it uses the combo boxes that buildUi makes.
ImportDialog::ImportDialog(const WindowContext& context, std::function<QSize()> canvasSize,
               std::function<void(ImportResult&)> replaceProject)
    : QDialog(context.owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_context(context),
      m_canvasSize(std::move(canvasSize)),
      m_replaceProject(std::move(replaceProject))
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Import dxf"));
    setModal(false);
    catalogueFile = settings::dataFile(QStringLiteral("Con_icType.dll"));
    messageBox = [this](const QString& caption, const QString& text) { QMessageBox::information(this, caption, text); };
    chooseFile = [this]() -> QString {
        // The mode is read at each call, not captured once, because importKind may change between
        // two openings of the same dialog.
        const bool dxf = mode() == 1;
        QFileDialog d(this, dxf ? QStringLiteral("Open DXF") : QStringLiteral("Open BMP"));
        d.setObjectName(QStringLiteral("OpenDialog1"));
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.setFileMode(QFileDialog::ExistingFile);
        d.setNameFilters(dxf ? QStringList{QStringLiteral("DXF (*.dxf)")}
                             : QStringList{QStringLiteral("BMP (*.bmp)"),
                                           QStringLiteral("Pictures (*.bmp *.png *.jpg *.jpeg *.gif *.tif *.tiff)")});
        // Drawings and pictures each remember a folder of their own, so switching the import kind
        // does not lead the user to the wrong place.
        const QString key = dxf ? QStringLiteral("OpenDxf") : QStringLiteral("OpenBmp");
        if (const QString last = recent::lastFolder(key); !last.isEmpty())
            d.setDirectory(last);
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return {};
        // Reached only after an accepted choice, so cancelling leaves the remembered folder as it
        // was.
        recent::setLastFolder(key, d.selectedFiles().first());
        return d.selectedFiles().first();
    };
    // Starts in the folder of the path now in edt1 and adds "mvx" when the user types a name
    // without a suffix. It only picks a name; nothing is written here. An empty result means
    // cancelled, and btn1Click then keeps the old path.
    choosePath = [this]() -> QString {
        QFileDialog d(this);
        d.setObjectName(QStringLiteral("SaveDialog1"));
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(QStringLiteral("mvx"));
        d.setNameFilter(QStringLiteral("*.mvx (*.mvx)"));
        d.setDirectory(QFileInfo(edt1->text()).absolutePath());
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return {};
        return d.selectedFiles().first();
    };
    buildUi();
    FormCreate();
}

int ImportDialog::mode() const
{
    // Everything except 2 counts as DXF, including the initial importKind of 0.
    return importKind == 2 ? 2 : 1;
}

void ImportDialog::buildUi()
{
    // The port size box is made inside the callback so that its parent is the group the chooser
    // passes in. It is editable because sizes outside the offered list are allowed; btn3Click
    // checks what was typed.
    chips = new ControllerChipChooser(this, [this](QWidget* group) {
        ComboBox1 = named(new QComboBox(group), "ComboBox1");
        ComboBox1->setEditable(true);
        ComboBox1->setEditText(QStringLiteral("512"));
        return ComboBox1;
    });
    // These are the chooser's own widgets under the dialog's member names, not second copies, so a
    // change through either pointer shows in both.
    grp2 = chips->grp2;
    lbl5 = chips->lbl5;
    cbb1 = chips->cbb1;
    lbl6 = chips->lbl6;
    lbl7 = chips->lbl7;
    cbb2 = chips->cbb2;
    grp3 = chips->grp3;
    TreeView1 = chips->TreeView1;
    redt1 = chips->redt1;
    QFont bold = redt1->font();
    bold.setBold(true);
    redt1->setFont(bold);

    Label1 = named(new QLabel(QStringLiteral("DXF FIle"), this), "Label1");
    Edit1 = named(new QLineEdit(this), "Edit1");
    // Read-only, so the user can fill it only through SpeedButton1, which sets dxf_path along with
    // it.
    Edit1->setReadOnly(true);
    SpeedButton1 = named(new QToolButton(this), "SpeedButton1");
    SpeedButton1->setText(QStringLiteral("Browse dxf"));
    f4_skip = named(new QCheckBox(QStringLiteral("跳过不是端口标注的文字"), this), "f4_skip");

    lbl1 = named(new QLabel(QStringLiteral("项目路径  :  "), this), "lbl1");
    edt1 = named(new QLineEdit(QDir::home().filePath(QStringLiteral("0.mvx")), this), "edt1");
    btn1 = named(new QPushButton(QStringLiteral("浏览..."), this), "btn1");
    lbl2 = named(new QLabel(QStringLiteral("项目备注  "), this), "lbl2");
    redt2 = named(new QPlainTextEdit(this), "redt2");
    redt2->setFixedHeight(90);
    btn2 = named(new QPushButton(QStringLiteral("取消"), this), "btn2");
    btn3 = named(new QPushButton(QStringLiteral("确定"), this), "btn3");
    btn3->setDefault(true);

    auto* file = new QHBoxLayout;
    file->addWidget(Label1);
    file->addWidget(Edit1, 1);
    file->addWidget(SpeedButton1);
    auto* path = new QHBoxLayout;
    path->addWidget(lbl1);
    path->addWidget(edt1, 1);
    path->addWidget(btn1);
    auto* notes = new QHBoxLayout;
    notes->addWidget(lbl2, 0, Qt::AlignTop);
    notes->addWidget(redt2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btn2);
    buttons->addWidget(btn3);

    auto* col = new QVBoxLayout(this);
    col->addWidget(grp2);
    col->addWidget(grp3, 1);
    col->addWidget(redt1);
    col->addLayout(file);
    col->addWidget(f4_skip);
    col->addLayout(path);
    col->addLayout(notes);
    col->addLayout(buttons);
    resize(575, 707);

    // Connected before FormCreate runs, which is why FormCreate has to silence cbb1 while it sets
    // the first selection.
    connect(cbb1, &QComboBox::currentIndexChanged, this, &ImportDialog::cbb1Change);
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* n) { TreeView1Change(n); });
    connect(SpeedButton1, &QToolButton::clicked, this, &ImportDialog::SpeedButton1Click);
    connect(btn1, &QPushButton::clicked, this, &ImportDialog::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &ImportDialog::btn2Click);
    connect(btn3, &QPushButton::clicked, this, &ImportDialog::btn3Click);
}

// Models whose display name is empty are left out; each item carries its
// model index, so the list and the model table stay aligned.
void ImportDialog::FormCreate()
{
    chips->fillModels(settings::readConfig(m_context.paths.configFile), false);
    // The row is looked up by its model index, since left-out models make row numbers and model
    // indexes differ. If that model is not listed, the row falls back to the same number, capped
    // at the last row; an empty list gives -1, which selects nothing.
    const int b = cbb1->findData(int(QX_B));
    {
        // Without the blocker this selection would run cbb1Change and read the chip catalogue now,
        // although FormShow reads it when the dialog appears.
        const QSignalBlocker quiet(cbb1);
        cbb1->setCurrentIndex(b >= 0 ? b : std::min(int(QX_B), cbb1->count() - 1));
    }
    // Adding items to an empty combo box makes the first one current and overwrites the edit text,
    // so the text is saved and put back afterwards.
    const QString text = ComboBox1->currentText();
    ComboBox1->addItems(portSizes(modelIndex()));
    ComboBox1->setEditText(text);
}

int ImportDialog::modelIndex() const
{
    return chips->modelIndex();
}

const Chip& ImportDialog::chosenChip() const
{
    return chips->chip();
}

QStringList ImportDialog::portSizes(int modelIndex)
{
    switch (modelIndex) {
    case 0: return {QStringLiteral("512"), QStringLiteral("1024")};
    case 1: return {QStringLiteral("256"), QStringLiteral("512")};
    case 2: return {QStringLiteral("512"), QStringLiteral("1024"), QStringLiteral("2048")};
    case 3:
    case 4: return {QStringLiteral("512"), QStringLiteral("1024")};
    // An index outside the table, such as -1 for no selection, offers no sizes; the user can still
    // type one.
    default: return {};
    }
}

void ImportDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They must not reload the catalogue while the user is filling in the dialog.
    if (!e->spontaneous())
        FormShow();
}

void ImportDialog::FormShow()
{
    // A chip already chosen here is kept across a reload; with none chosen, the open project's
    // chip is proposed instead.
    st_ic(chips->chip().name.isEmpty() ? m_context.project.chip.name : chips->chip().name);
    const bool dxf = mode() == 1;
    setWindowTitle(dxf ? QStringLiteral("Input DXF") : QStringLiteral("Input BMP"));
    Label1->setText(dxf ? QStringLiteral("Open DXF") : QStringLiteral("Open bmp"));
    SpeedButton1->setText(dxf ? QStringLiteral("Open DXF") : QStringLiteral("Open BMP"));
    f4_skip->setVisible(dxf);
    applyLanguage(m_context.language());
}

void ImportDialog::say(const QString& cn, const QString& en)
{
    messageBox(lang::boxCaption(m_context.language()), lang::pick(m_context.language(), cn, en));
}

void ImportDialog::st_ic(QString keepChip)
{
    QString error;
    // The outcome is only reported, never returned: the dialog stays open whatever the catalogue
    // gave, and btn3Click refuses to go on while the chip has no name.
    switch (chips->loadChips(catalogueFile, m_context.language(), keepChip, &error)) {
    case ControllerChipChooser::Loaded::Unreadable:
        say(QStringLiteral("IC型号目录读取失败：\n") + error, error);
        break;
    case ControllerChipChooser::Loaded::NoModel:
        messageBox(QStringLiteral("提示"), QStringLiteral("没有IC型号联系厂家"));
        break;
    case ControllerChipChooser::Loaded::Chips:
        break;
    }
}

void ImportDialog::cbb1Change(int)
{
    // The open project keeps its model: the choice is the dialog's until OK.
    if (isVisible())
        FormShow();
    else
        st_ic(chips->chip().name);
    // The typed or shown size stays; the list offers the model's sizes.
    const QString text = ComboBox1->currentText();
    // Refilling changes the current item, which would otherwise send signals for a selection the
    // user did not make. A typed 800 survives the refill even if no model lists it.
    const QSignalBlocker quiet(ComboBox1);
    ComboBox1->clear();
    ComboBox1->addItems(portSizes(modelIndex()));
    ComboBox1->setEditText(text);
}

void ImportDialog::TreeView1Change(QTreeWidgetItem* node)
{
    chips->choose(node);
}

void ImportDialog::SpeedButton1Click()
{
    const QString file = chooseFile();
    if (file.isEmpty())
        return;
    // Used for pictures too, despite the name. It keeps the path as the file dialog returned it,
    // while Edit1 shows it with the platform's separators.
    dxf_path = file;
    Edit1->setText(QDir::toNativeSeparators(file));
}

void ImportDialog::btn1Click()
{
    const QString path = choosePath();
    if (path.isEmpty())
        return;
    edt1->setText(QDir::toNativeSeparators(path));
}

void ImportDialog::btn2Click()
{
    close();
}

// Returns false at the first failed check or import and leaves the dialog open with its entries,
// so the user can correct them and press OK again.
bool ImportDialog::btn3Click()
{
    if (chips->chip().name.isEmpty()) {
        say(QStringLiteral("选择IC型号"), QStringLiteral("First select IC TYPE"));
        return false;
    }
    if (Edit1->text().isEmpty()) {
        say(QStringLiteral("请先选择dxf文件"), QStringLiteral("First open dxf file"));
        return false;
    }
    // The port size is checked before anything is discarded.
    bool ok = false;
    const QString sizeText = ComboBox1->currentText().trimmed();
    const qint64 v = sizeText.toLongLong(&ok);
    // toLongLong accepts a leading plus, so "+512" would convert to 512 and is refused separately.
    // " 512 " passes because it was trimmed; "0", "-5" and "512a" do not.
    if (!ok || v < 1 || v > kMaxPointsPerPort || sizeText.startsWith(QLatin1Char('+'))) {
        // The typed text is inserted last, so a percent sign in it cannot be taken for a
        // placeholder.
        say(QStringLiteral("端口最大点数须为1到%1之间的数字：\"%2\"").arg(kMaxPointsPerPort).arg(sizeText),
            QStringLiteral("Max points per port must be a number from 1 to %1: \"%2\"").arg(kMaxPointsPerPort).arg(sizeText));
        return false;
    }

    ImportChoice choice;
    choice.chip = chips->chip();
    choice.path = edt1->text();
    choice.skipOtherTexts = f4_skip->isChecked();
    ImportResult r;
    try {
        choice.type = import_type(modelIndex(), cbb1->currentText(), cbb2->currentIndex(), v, redt2->toPlainText());
        // A local copy: only the panel size is replaced, with the canvas size at this moment, and
        // the view's own geometry stays unchanged.
        CanvasGeometry panel = m_context.view.canvas;
        const QSize canvas = m_canvasSize();
        panel.panelWidth = float(canvas.width());
        panel.panelHeight = float(canvas.height());
        const QString file = dxf_path.isEmpty() ? Edit1->text() : dxf_path;
        const bool cn = lang::chinese(m_context.language());
        // Lives only inside the try block, so it is destroyed before a catch handler opens a
        // message box. choice outlives it and still holds the callback, which must therefore not
        // be called after the block.
        ProgressRunner progress(this, cn ? QStringLiteral("正在导入 %1").arg(QDir::toNativeSeparators(file))
                                         : QStringLiteral("Importing %1").arg(QDir::toNativeSeparators(file)),
                                cn ? QStringLiteral("取消") : QStringLiteral("Cancel"));
        choice.progress = progress.callback();
        r = mode() == 1 ? import_dxf_file(file, choice, panel) : import_picture_file(file, choice, panel);
    } catch (const OperationCancelled&) {
        // The user's own choice: nothing to say, nothing changed.
        return false;
    } catch (const TavrinoError& e) {
        say(QStringLiteral("导入失败，当前项目保持不变：\n") + e.message(),
            QStringLiteral("Nothing was imported; the open project stays as it was:\n") + e.message());
        return false;
    } catch (const std::bad_alloc&) {
        say(QStringLiteral("导入失败（内存不足）"), QStringLiteral("Not enough memory for the import"));
        return false;
    }

    // Only now the open project goes.
    m_replaceProject(r);
    // Shown after the replacement, one box per notice. m_replaceProject gets r by non-const
    // reference, so it has to leave the notices in place for this loop.
    for (const QString& n : r.notices)
        messageBox(lang::boxCaption(m_context.language()), n);
    close();
    return true;
}

void ImportDialog::applyLanguage(const QString& lang)
{
    // The window title, Label1 and SpeedButton1 are not in this list because FormShow words them
    // by import kind.
    applyCaptions(this, settings::LangFile(m_context.paths.langFile), lang,
                  {{"lbl5"}, {"lbl6"}, {"lbl7"}, {"lbl1"}, {"lbl2"}, {"grp2"}, {"grp3"}, {"btn1"}, {"btn2"}, {"btn3"},
                   {"f4_skip"}});
}
