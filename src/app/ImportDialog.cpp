#include "app/ImportDialog.h"
#include "model/ControllerModels.h"
#include "app/RecentFiles.h"
#include "model/Language.h"
#include "app/ProgressRunner.h"
#include "app/SidePanel.h"
#include "app/StatusBar.h"
#include "app/MainWindow.h"
#include "app/ToolPages.h"
#include "app/CanvasPanel.h"
#include "app/WidgetHelpers.h"
#include "geometry/Import.h"
#include "layout/LayoutEngine.h"
#include "document/NewProject.h"
#include "document/ProjectFile.h"
#include "model/Settings.h"
#include "model/ChipFamily.h"
#include "model/errors.h"
#include "render/GlCanvas.h"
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

namespace {

constexpr int kChipRole = Qt::UserRole;

}  // namespace

ImportDialog::ImportDialog(MainWindow& form1)
    : QDialog(&form1, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_mainWindow(form1)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Import dxf"));
    setModal(false);
    catalogueFile = settings::dataFile(QStringLiteral("Con_icType.dll"));
    messageBox = [this](const QString& caption, const QString& text) { QMessageBox::information(this, caption, text); };
    chooseFile = [this]() -> QString {
        const bool dxf = mode() == 1;
        QFileDialog d(this, dxf ? QStringLiteral("Open DXF") : QStringLiteral("Open BMP"));
        d.setObjectName(QStringLiteral("OpenDialog1"));
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.setFileMode(QFileDialog::ExistingFile);
        d.setNameFilters(dxf ? QStringList{QStringLiteral("DXF (*.dxf)")}
                             : QStringList{QStringLiteral("BMP (*.bmp)"),
                                           QStringLiteral("Pictures (*.bmp *.png *.jpg *.jpeg *.gif *.tif *.tiff)")});
        const QString key = dxf ? QStringLiteral("OpenDxf") : QStringLiteral("OpenBmp");
        if (const QString last = recent::lastFolder(key); !last.isEmpty())
            d.setDirectory(last);
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return {};
        recent::setLastFolder(key, d.selectedFiles().first());
        return d.selectedFiles().first();
    };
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
    return m_mainWindow.importKind == 2 ? 2 : 1;
}

void ImportDialog::buildUi()
{
    grp2 = named(new QGroupBox(QStringLiteral("控制器型号 "), this), "grp2");
    lbl5 = named(new QLabel(QStringLiteral("型号： "), grp2), "lbl5");
    cbb1 = named(new QComboBox(grp2), "cbb1");
    lbl6 = named(new QLabel(QStringLiteral("端口最大点数："), grp2), "lbl6");
    ComboBox1 = named(new QComboBox(grp2), "ComboBox1");
    ComboBox1->setEditable(true);
    ComboBox1->setEditText(QStringLiteral("512"));
    lbl7 = named(new QLabel(QStringLiteral("灯具类型："), grp2), "lbl7");
    cbb2 = named(new QComboBox(grp2), "cbb2");
    for (const char* lamp : kLampTypes)
        cbb2->addItem(QLatin1String(lamp));
    auto* g2 = new QGridLayout(grp2);
    g2->addWidget(lbl5, 0, 0);
    g2->addWidget(cbb1, 0, 1);
    g2->addWidget(lbl6, 1, 0);
    g2->addWidget(ComboBox1, 1, 1);
    g2->addWidget(lbl7, 2, 0);
    g2->addWidget(cbb2, 2, 1);

    grp3 = named(new QGroupBox(QStringLiteral("IC型号"), this), "grp3");
    TreeView1 = named(new QTreeWidget(grp3), "TreeView1");
    TreeView1->setHeaderHidden(true);
    auto* g3 = new QVBoxLayout(grp3);
    g3->addWidget(TreeView1);

    redt1 = named(new QTextEdit(this), "redt1");
    redt1->setReadOnly(true);
    QFont bold = redt1->font();
    bold.setBold(true);
    redt1->setFont(bold);
    redt1->setFixedHeight(60);

    Label1 = named(new QLabel(QStringLiteral("DXF FIle"), this), "Label1");
    Edit1 = named(new QLineEdit(this), "Edit1");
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
    const settings::Config cfg = settings::readConfig(m_mainWindow.paths().configFile);
    const QSignalBlocker quiet(cbb1);
    cbb1->clear();
    for (size_t i = 0; i < kControllerModels.size(); ++i) {
        const QString name = cfg.modelName(QLatin1String(kControllerModels[i].name));
        if (!name.isEmpty())
            cbb1->addItem(name, int(i));
    }
    const int b = cbb1->findData(int(QX_B));
    cbb1->setCurrentIndex(b >= 0 ? b : std::min(int(QX_B), cbb1->count() - 1));
    m_mainWindow.project.controllerType.modelIndex = QX_B;
    const QString text = ComboBox1->currentText();
    ComboBox1->addItems(portSizes(modelIndex()));
    ComboBox1->setEditText(text);
}

int ImportDialog::modelIndex() const
{
    const QVariant v = cbb1->currentData();
    return v.isValid() ? v.toInt() : -1;
}

QStringList ImportDialog::portSizes(int modelIndex)
{
    switch (modelIndex) {
    case 0: return {QStringLiteral("512"), QStringLiteral("1024")};
    case 1: return {QStringLiteral("256"), QStringLiteral("512")};
    case 2: return {QStringLiteral("512"), QStringLiteral("1024"), QStringLiteral("2048")};
    case 3:
    case 4: return {QStringLiteral("512"), QStringLiteral("1024")};
    default: return {};
    }
}

void ImportDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void ImportDialog::FormShow()
{
    st_ic(m_chip.name.isEmpty() ? m_mainWindow.project.chip.name : m_chip.name);
    const bool dxf = mode() == 1;
    setWindowTitle(dxf ? QStringLiteral("Input DXF") : QStringLiteral("Input BMP"));
    Label1->setText(dxf ? QStringLiteral("Open DXF") : QStringLiteral("Open bmp"));
    SpeedButton1->setText(dxf ? QStringLiteral("Open DXF") : QStringLiteral("Open BMP"));
    f4_skip->setVisible(dxf);
    applyLanguage(m_mainWindow.languageCode);
}

void ImportDialog::say(const QString& cn, const QString& en)
{
    messageBox(lang::boxCaption(m_mainWindow.languageCode), lang::pick(m_mainWindow.languageCode, cn, en));
}

void ImportDialog::st_ic(QString keepChip)
{
    ChipFamilies& families = m_mainWindow.project.chipFamilies;
    families.clear();
    m_chip = {};
    redt1->clear();
    {
        const QSignalBlocker quiet(TreeView1);
        TreeView1->clear();
    }
    const int model = modelIndex();
    if (model < 0 || model >= int(kControllerModels.size()))
        return;
    CatalogueResult cat;
    try {
        cat = loadChipCatalogueFile(catalogueFile, m_mainWindow.languageCode, QLatin1String(kControllerModels[size_t(model)].name));
    } catch (const TavrinoError& e) {
        say(QStringLiteral("IC型号目录读取失败：\n") + e.message(), e.message());
        return;
    }
    if (!cat.modelFound) {
        messageBox(QStringLiteral("提示"), QStringLiteral("没有IC型号联系厂家"));
        return;
    }
    families = std::move(cat.families);
    QTreeWidgetItem* keep = nullptr;
    const QSignalBlocker quiet(TreeView1);
    for (const auto& fam : families) {
        auto* node = new QTreeWidgetItem(TreeView1, {fam->family.name});
        node->setData(0, kChipRole, -1);
        for (int k = 0; k < fam->chipCount(); ++k) {
            const Chip& chip = fam->chips[size_t(k)];
            auto* leaf = new QTreeWidgetItem(node, {chip.name});
            leaf->setData(0, kChipRole, k);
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
}

void ImportDialog::cbb1Change(int)
{
    ControllerType& t = m_mainWindow.project.controllerType;
    t.modelName = cbb1->currentText();
    t.modelIndex = modelIndex();
    if (isVisible())
        FormShow();
    else
        st_ic(m_chip.name);
    // The typed or shown size stays; the list offers the model's sizes.
    const QString text = ComboBox1->currentText();
    const QSignalBlocker quiet(ComboBox1);
    ComboBox1->clear();
    ComboBox1->addItems(portSizes(t.modelIndex));
    ComboBox1->setEditText(text);
}

void ImportDialog::TreeView1Change(QTreeWidgetItem* node)
{
    if (!node || !node->parent())
        return;
    const int f = TreeView1->indexOfTopLevelItem(node->parent());
    const int k = node->data(0, kChipRole).toInt();
    const ChipFamilies& families = m_mainWindow.project.chipFamilies;
    if (f < 0 || size_t(f) >= families.size() || k < 0 || k >= families[size_t(f)]->chipCount())
        return;
    m_chip = families[size_t(f)]->chipAt(k);
    redt1->setPlainText(m_chip.description);
}

void ImportDialog::SpeedButton1Click()
{
    const QString file = chooseFile();
    if (file.isEmpty())
        return;
    dxf_path = file;
    Edit1->setText(QDir::toNativeSeparators(file));
}

void ImportDialog::btn1Click()
{
    const QString path = choosePath();
    if (path.isEmpty())
        return;
    edt1->setText(QDir::toNativeSeparators(path));
    m_mainWindow.project.filePath = path;
}

void ImportDialog::btn2Click()
{
    close();
}

bool ImportDialog::btn3Click()
{
    if (m_chip.name.isEmpty()) {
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
    if (!ok || v < 1 || v > kMaxPointsPerPort || sizeText.startsWith(QLatin1Char('+'))) {
        say(QStringLiteral("端口最大点数须为1到%1之间的数字：\"%2\"").arg(kMaxPointsPerPort).arg(sizeText),
            QStringLiteral("Max points per port must be a number from 1 to %1: \"%2\"").arg(kMaxPointsPerPort).arg(sizeText));
        return false;
    }

    Project& p = m_mainWindow.project;
    ImportChoice choice;
    choice.chip = m_chip;
    choice.path = edt1->text();
    choice.skipOtherTexts = f4_skip->isChecked();
    ImportResult r;
    try {
        choice.type = import_type(modelIndex(), cbb1->currentText(), cbb2->currentIndex(), v, redt2->toPlainText());
        CanvasGeometry panel = m_mainWindow.view.canvas;
        panel.panelWidth = float(m_mainWindow.Panel3->width());
        panel.panelHeight = float(m_mainWindow.Panel3->height());
        const QString file = dxf_path.isEmpty() ? Edit1->text() : dxf_path;
        const bool cn = lang::chinese(m_mainWindow.languageCode);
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
    p.engine->clearGrid();
    p.engine->clearFrameLoop();
    m_mainWindow.FormDestroy();
    m_mainWindow.chs();
    projectfile::adopt(p, *r.project);
    r.project.reset();
    // The imported project exists nowhere yet: it is unsaved work.
    p.editedOutsideHistory(QStringLiteral("Import"));
    upload_to_view(p);
    m_mainWindow.status->setPanel(0, r.statusText);
    m_mainWindow.side->Button1->setText(p.chip.name);
    m_mainWindow.side->refreshControllerTree2();
    m_mainWindow.side->left_tree_ports();
    m_mainWindow.toolbar->PageControl1->setCurrentIndex(0);
    m_mainWindow.timelineRefresh();
    m_mainWindow.set_bottom();
    m_mainWindow.updateHistoryActions();
    m_mainWindow.fitIfLarger();
    for (const QString& n : r.notices)
        messageBox(lang::boxCaption(m_mainWindow.languageCode), n);
    if (m_mainWindow.canvasView)
        m_mainWindow.canvasView->update();
    close();
    return true;
}

void ImportDialog::applyLanguage(const QString& lang)
{
    const settings::LangFile ini(m_mainWindow.paths().langFile);
    for (QLabel* l : {lbl5, lbl6, lbl7, lbl1, lbl2})
        l->setText(ini.caption(l->objectName(), lang));
    for (QGroupBox* g : {grp2, grp3})
        g->setTitle(ini.caption(g->objectName(), lang));
    for (QPushButton* b : {btn1, btn2, btn3})
        b->setText(ini.caption(b->objectName(), lang));
    f4_skip->setText(ini.caption(f4_skip->objectName(), lang));
}
