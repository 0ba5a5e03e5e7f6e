/*
 * Collects the settings of a new project (grid size, controller model, lamp type, chip, save path,
 * notes) and, on OK, hands them to the main window to build. Showing the dialog or picking another
 * model runs st_ic, which reloads the chip catalogue into the project's Com_IC and the tree;
 * choosing a leaf there copies that chip from the list into m_chip. btn3Click turns the fields
 * into a request, has it checked, writes size, type, chip and path into the view and project, and
 * puts them back when the canvas build fails. Tree and Com_IC must keep the same order, since a
 * chip is found by position.
 */
#include "app/TForm2.h"
#include "model/Language.h"
#include "app/TForm1.h"
#include "app/ToolPages.h"
#include "app/WidgetHelpers.h"
#include "document/NewProject.h"
#include "model/Settings.h"
#include "model/TIC_Class.h"
#include "model/errors.h"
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
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int kChipRole = Qt::UserRole;  // chip index within its family; families carry -1

}  // namespace

// The message box and the save dialog are held as callables, so the handlers below depend on a
// text pair and a returned path, not on the dialogs themselves. fillModels comes after buildUi
// because it fills cbb1, which buildUi creates.
TForm2::TForm2(TForm1& form1)
    : QDialog(&form1, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_form1(form1)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("NEW"));
    catalogueFile = settings::dataFile(QStringLiteral("Con_icType.dll"));
    messageBox = [this](const QString& caption, const QString& text) { QMessageBox::information(this, caption, text); };
    choosePath = [this]() -> QString {
        QFileDialog d(this);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(QStringLiteral("mvx"));
        d.setNameFilters({QStringLiteral("*.mvx (*.mvx)"), QStringLiteral("mvx (*.mvx)")});
        // OK asks before replacing a project, in the window's own words.
        d.setOption(QFileDialog::DontConfirmOverwrite);
        // The dialog opens in the folder of the path now in edt1 and proposes a fixed file name
        // there.
        const QFileInfo current(edt1->text());
        d.setDirectory(current.absolutePath());
        d.selectFile(QStringLiteral("1.mvx"));
        // An empty string stands for a cancelled dialog; btn1Click then leaves edt1 as it was.
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return {};
        return d.selectedFiles().first();
    };
    buildUi();
    fillModels();
}

void TForm2::buildUi()
{
    grp1 = named(new QGroupBox(QStringLiteral("画布"), this), "grp1");
    lbl3 = named(new QLabel(QStringLiteral("高  :  "), grp1), "lbl3");
    edt2 = digitsEdit(grp1, "edt2", QStringLiteral("32"));
    lbl4 = named(new QLabel(QStringLiteral("宽  :  "), grp1), "lbl4");
    edt3 = digitsEdit(grp1, "edt3", QStringLiteral("32"));
    auto* g1 = new QGridLayout(grp1);
    g1->addWidget(lbl3, 0, 0);
    g1->addWidget(edt2, 0, 1);
    g1->addWidget(lbl4, 1, 0);
    g1->addWidget(edt3, 1, 1);

    grp2 = named(new QGroupBox(QStringLiteral("控制器型号 "), this), "grp2");
    lbl5 = named(new QLabel(QStringLiteral("型号： "), grp2), "lbl5");
    cbb1 = named(new QComboBox(grp2), "cbb1");
    lbl6 = named(new QLabel(QStringLiteral("端口最大点数："), grp2), "lbl6");
    edt4 = digitsEdit(grp2, "edt4", QStringLiteral("512"));
    lbl7 = named(new QLabel(QStringLiteral("灯具类型："), grp2), "lbl7");
    cbb2 = named(new QComboBox(grp2), "cbb2");
    // Lamps are added in table order, so the item index is the lamp index that btn3Click stores in
    // RGB_Class.
    for (const char* lamp : kLampTypes)
        cbb2->addItem(QLatin1String(lamp));
    auto* g2 = new QGridLayout(grp2);
    g2->addWidget(lbl5, 0, 0);
    g2->addWidget(cbb1, 0, 1);
    g2->addWidget(lbl6, 1, 0);
    g2->addWidget(edt4, 1, 1);
    g2->addWidget(lbl7, 2, 0);
    g2->addWidget(cbb2, 2, 1);

    grp3 = named(new QGroupBox(QStringLiteral("IC型号"), this), "grp3");
    TreeView1 = named(new QTreeWidget(grp3), "TreeView1");
    TreeView1->setHeaderHidden(true);
    TreeView1->setMinimumSize(200, 220);
    auto* g3 = new QVBoxLayout(grp3);
    g3->addWidget(TreeView1);

    redt1 = named(new QTextEdit(this), "redt1");
    redt1->setReadOnly(true);
    redt1->setFixedHeight(60);
    lbl1 = named(new QLabel(QStringLiteral("项目路径  :  "), this), "lbl1");
    edt1 = named(new QLineEdit(QDir::home().filePath(QStringLiteral("0.mvx")), this), "edt1");
    btn1 = named(new QPushButton(QStringLiteral("浏览..."), this), "btn1");
    lbl2 = named(new QLabel(QStringLiteral("项目备注  "), this), "lbl2");
    redt2 = named(new QPlainTextEdit(this), "redt2");
    redt2->setFixedHeight(70);
    btn2 = named(new QPushButton(QStringLiteral("取消"), this), "btn2");
    btn3 = named(new QPushButton(QStringLiteral("确定"), this), "btn3");
    btn3->setDefault(true);

    auto* left = new QVBoxLayout;
    left->addWidget(grp1);
    left->addWidget(grp2);
    left->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(grp3, 1);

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
    col->addLayout(top);
    col->addWidget(redt1);
    col->addLayout(path);
    col->addLayout(notes);
    col->addLayout(buttons);
    resize(560, 520);

    // Connected after the lamp list is filled, because the first addItem on an empty combo box
    // already changes its current index. cbb1 is filled later, in fillModels, which blocks its
    // signals for the same reason.
    connect(cbb1, &QComboBox::currentIndexChanged, this, &TForm2::cbb1Change);
    connect(cbb2, &QComboBox::currentIndexChanged, this, &TForm2::cbb2Change);
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* n) { TreeView1Change(n); });
    connect(btn1, &QPushButton::clicked, this, &TForm2::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &TForm2::btn2Click);
    connect(btn3, &QPushButton::clicked, this, &TForm2::btn3Click);
}

// One item per model of the table, so the item index is the model index.
void TForm2::fillModels()
{
    // The box shows the name config.ini gives a model, while st_ic and btn3Click look the model up
    // by its name in the table, through the index.
    const settings::Config cfg = settings::readConfig(m_form1.paths().configFile);
    // Without the blocker, filling the box would run cbb1Change, and with it st_ic, while the
    // dialog is still being constructed: the project's chip list would be replaced and an error
    // box could appear. The first load waits for FormShow.
    const QSignalBlocker quiet(cbb1);
    cbb1->clear();
    for (const ControllerModel& m : kControllerModels)
        cbb1->addItem(cfg.modelName(QLatin1String(m.name)));
    cbb1->setCurrentIndex(2);
}

void TForm2::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for instance when a minimised window
    // returns. Skipping them keeps the catalogue from being reloaded when the program itself has
    // not shown the dialog.
    if (!e->spontaneous())
        FormShow();
}

void TForm2::FormShow()
{
    // A chip chosen earlier (or the open project's) stays chosen when this
    // model's catalogue has it.
    st_ic(m_chip.com_name.isEmpty() ? m_form1.project.P_ic.com_name : m_chip.com_name);
    // Read at each show, so a language changed since the last one takes effect.
    langselec(m_form1.lg);
}

void TForm2::say(const QString& cn, const QString& en)
{
    const lang::Message m = lang::message(m_form1.lg, cn, en);
    messageBox(m.caption, m.text);
}

// Reloads the chip list for the model selected in cbb1 and reselects the chip named keepChip if
// the new list has it. keepChip is taken by value on purpose: callers pass m_chip.com_name, and
// m_chip is reset a few lines down, which would empty a reference before it is compared.
void TForm2::st_ic(QString keepChip)
{
    IcList& families = m_form1.project.Com_IC;
    // Everything is emptied before the first return, so a missing model or an unreadable catalogue
    // leaves no chip chosen and no stale entries. btn3Click refuses to go on while m_chip has no
    // name.
    families.clear();
    m_chip = {};
    redt1->clear();
    {
        // Keeps TreeView1Change from running while the tree is being emptied and the list behind
        // it is already gone.
        const QSignalBlocker quiet(TreeView1);
        TreeView1->clear();
    }
    const int model = cbb1->currentIndex();
    if (model < 0 || model >= int(kControllerModels.size()))
        return;
    CatalogueResult cat;
    try {
        cat = load_catalogue_file(catalogueFile, m_form1.lg, QLatin1String(kControllerModels[size_t(model)].name));
    } catch (const TavrinoError& e) {
        // The catalogue's own error text is shown in both languages; the Chinese message puts a
        // heading line before it.
        say(QStringLiteral("IC型号目录读取失败：\n") + e.message(), e.message());
        return;
    }
    // The file was read but has no entry for this model, which is told apart from a read failure.
    if (!cat.modelFound) {
        say(QStringLiteral("没有IC型号联系厂家"), QStringLiteral("No IC types for this model, contact the manufacturer"));
        return;
    }
    families = std::move(cat.families);

    QTreeWidgetItem* keep = nullptr;
    // Held to the end of the function, so setCurrentItem below does not run TreeView1Change. The
    // chip and its description are therefore set here by hand, and restoring a DMX512 chip does
    // not overwrite the points value in edt4.
    const QSignalBlocker quiet(TreeView1);
    for (const auto& fam : families) {
        auto* node = new QTreeWidgetItem(TreeView1, {fam->ic_m.com_name});
        // Families carry -1 and chips their index in ic_sub. Together with the family's position
        // among the top-level items, that is how TreeView1Change finds the chip again.
        node->setData(0, kChipRole, -1);
        for (int k = 0; k < fam->get_ic_count(); ++k) {
            const ic_class& chip = fam->ic_sub[size_t(k)];
            auto* leaf = new QTreeWidgetItem(node, {chip.com_name});
            leaf->setData(0, kChipRole, k);
            // The first match wins if a name occurs in several families, and an empty keepChip
            // matches nothing. m_chip gets the entry of the new catalogue, so data that differs
            // between models is not carried over.
            if (!keep && !keepChip.isEmpty() && chip.com_name == keepChip) {
                keep = leaf;
                m_chip = chip;
            }
        }
    }
    TreeView1->expandAll();
    if (keep) {
        TreeView1->setCurrentItem(keep);
        redt1->setPlainText(m_chip.dedescribe);
    }
}

// Carries the chosen chip over by name: it stays chosen if the new model offers it, otherwise the
// choice is empty.
void TForm2::cbb1Change(int)
{
    st_ic(m_chip.com_name);
}

// Parses a field as a whole number from 0 up, or shows a message and returns nothing, so callers
// just stop. " 32 " gives 32 after trimming; "-3" fails the range test; "+5" would parse as 5 and
// needs the separate test to be refused. An empty field gets its own message.
std::optional<qint64> TForm2::number(const QLineEdit* e, const QString& cnName, const QString& enName)
{
    bool ok = false;
    const QString t = e->text().trimmed();
    const qint64 v = t.toLongLong(&ok);
    if (ok && v >= 0 && !t.startsWith(QLatin1Char('+')))
        return v;
    if (t.isEmpty())
        say(QStringLiteral("请填写%1").arg(cnName), QStringLiteral("Please fill in %1").arg(enName));
    else
        say(QStringLiteral("%1只能填写数字：\"%2\"").arg(cnName, t), QStringLiteral("%1 takes digits only: \"%2\"").arg(enName, t));
    return std::nullopt;
}

// Converts the points per port for the new lamp. It starts from what edt4 shows at that moment and
// writes the result back there; lamp 0 leaves the value alone. If edt4 holds no number, the lamp
// choice still stands and the points stay as typed.
void TForm2::cbb2Change(int index)
{
    if (index == 0)
        return;
    const auto v = number(edt4, QStringLiteral("端口最大点数"), QStringLiteral("max points per port"));
    if (!v)
        return;
    const qint64 n = points_after_lamp_change(*v, index);
    edt4->setText(QString::number(n));
    say(QStringLiteral("端口最大数量：%1").arg(n), QStringLiteral("Max points per port: %1").arg(n));
}

void TForm2::TreeView1Change(QTreeWidgetItem* node)
{
    // A family row has no parent. Selecting one leaves the chip chosen before, and its
    // description, in place.
    if (!node || !node->parent())
        return;
    const int f = TreeView1->indexOfTopLevelItem(node->parent());
    const int k = node->data(0, kChipRole).toInt();
    const IcList& families = m_form1.project.Com_IC;
    // Tree and list are filled together in st_ic; the range check covers any moment when they
    // differ, before either index is used.
    if (f < 0 || size_t(f) >= families.size() || k < 0 || k >= families[size_t(f)]->get_ic_count())
        return;
    // m_chip is a copy, so it outlives the list, which st_ic clears on the next reload.
    m_chip = families[size_t(f)]->get_ic(k);
    redt1->setPlainText(m_chip.dedescribe);
    // Choosing the DMX512 chip replaces whatever was typed in edt4 with that chip's points per
    // port.
    if (m_chip.com_name == dmx512ChipName())
        edt4->setText(QString::number(kDmx512PointsPerPort));
}

void TForm2::btn1Click()
{
    const QString path = choosePath();
    if (!path.isEmpty())
        edt1->setText(QDir::toNativeSeparators(path));
}

void TForm2::btn2Click()
{
    reject();
}

// Returns true only when the new project has been built and the dialog accepted. Each check that
// fails has shown its message and leaves the dialog open with its fields, and nothing is written
// to the project or view until the checks have passed.
bool TForm2::btn3Click()
{
    NewProjectRequest r;
    r.lg = m_form1.lg;
    r.chip = m_chip;
    // With no chip the request goes to the check early, nearly blank, just to get its message. The
    // number fields are not parsed first, so their messages cannot come before it, and the
    // function stops here whatever the check returns.
    if (m_chip.com_name.isEmpty()) {
        if (const auto no = check_new_project(r))
            messageBox(no->caption, no->message);
        return false;
    }
    const auto h = number(edt2, QStringLiteral("高"), QStringLiteral("the height"));
    if (!h)
        return false;
    const auto w = number(edt3, QStringLiteral("宽"), QStringLiteral("the width"));
    if (!w)
        return false;
    const auto v = number(edt4, QStringLiteral("端口最大点数"), QStringLiteral("max points per port"));
    if (!v)
        return false;
    // Too large for an int is out of range anyway; the check says so.
    r.rows = int(std::min<qint64>(*h, kMaxGridSide + 1));
    r.cols = int(std::min<qint64>(*w, kMaxGridSide + 1));
    r.pointsPerPort = *v;
    // The index selects the model in kControllerModels; the text is the displayed name, which
    // config.ini may have changed.
    r.t_num = cbb1->currentIndex();
    r.t_name = cbb1->currentText();
    r.RGB_Class = cbb2->currentIndex();
    r.notes = redt2->toPlainText();
    r.path = edt1->text();

    // Filled by the check and used further down as the project's controller type, so it must not
    // be read before the check has passed.
    tcontrooler_type t;
    if (const auto no = check_new_project(r, &t)) {
        messageBox(no->caption, no->message);
        return false;
    }
    // The name would split the project file's model line: said now, naming
    // config.ini's line, not at the first save.
    if (r.t_num >= 0 && size_t(r.t_num) < kControllerModels.size()) {
        // Read again here, so an edit to config.ini made while the dialog is open counts. Problems
        // are looked up by the table's name, not the displayed one.
        const settings::Config cfg = settings::readConfig(m_form1.paths().configFile);
        const QString why = cfg.modelNameProblems.value(QLatin1String(kControllerModels[size_t(r.t_num)].name));
        if (!why.isEmpty()) {
            messageBox(lang::boxCaption(m_form1.lg),
                       settings::LangFile(m_form1.paths().langFile).caption(QStringLiteral("configModelName"), m_form1.lg).arg(why));
            return false;
        }
    }
    if (!m_form1.newProjectPathOk(r.path))
        return false;
    // Replacing it was confirmed just now.
    const bool replacing = QFileInfo::exists(r.path);

    Project& p = m_form1.project;
    // A cancelled or failed build leaves the open project whole, these included.
    const z_canvas_class keptCanvas = m_form1.view.p_canvas;
    const tcontrooler_type keptType = p.Tcontroller_t;
    const ic_class keptChip = p.P_ic;
    const QString keptPath = p.p_savepath;
    // The canvas is built at the size the view asks for.
    m_form1.view.p_canvas.h = r.rows;
    m_form1.view.p_canvas.w = r.cols;
    m_form1.view.p_canvas.jiange = 16;
    m_form1.view.p_canvas.cir_size = 8;
    // Set before newCanvas, so the build runs with the new type, chip and path already in the
    // project.
    p.Tcontroller_t = t;
    p.P_ic = m_chip;
    p.p_savepath = r.path;
    m_form1.toolbar->PageControl1->setCurrentIndex(0);
    // A failed build has shown its box; the dialog stays for another try.
    if (!m_form1.newCanvas()) {
        // Undoes the assignments above from the copies, so the main window goes on with the
        // project it had.
        m_form1.view.p_canvas = keptCanvas;
        p.Tcontroller_t = keptType;
        p.P_ic = keptChip;
        p.p_savepath = keptPath;
        return false;
    }
    // A path is passed only when the file existed before the build; for a new file the string is
    // empty.
    m_form1.setOwnFile(replacing ? r.path : QString());
    m_form1.updateTitle();
    accept();
    return true;
}

// Captions are looked up by object name, so the names given in buildUi are also the keys in the
// language file. Renaming a widget there means renaming its key too.
void TForm2::langselec(const QString& lang)
{
    const settings::LangFile ini(m_form1.paths().langFile);
    for (QLabel* l : {lbl3, lbl4, lbl5, lbl6, lbl7, lbl1, lbl2})
        l->setText(ini.caption(l->objectName(), lang));
    for (QGroupBox* g : {grp1, grp2, grp3})
        g->setTitle(ini.caption(g->objectName(), lang));
    for (QPushButton* b : {btn1, btn2, btn3})
        b->setText(ini.caption(b->objectName(), lang));
}
