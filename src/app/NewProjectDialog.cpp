/*
 * Gathers the settings of a new project, checks them and has the host build the canvas for it. The
 * chip chooser owns the choice of model and chip, and this dialog reacts to its signals by
 * reloading the catalogue or adjusting the points per port. On OK the fields become a request that
 * must pass the checks, then the host's path question, before the open project is touched. The new
 * values are then written into the shared view and project, and put back if the build fails.
 * Messages and the path picker run through replaceable callables.
 */
#include "app/NewProjectDialog.h"
#include "app/Captions.h"
#include "app/ControllerChipChooser.h"
#include "model/Language.h"
#include "document/Project.h"
#include "app/WidgetHelpers.h"
#include "document/NewProject.h"
#include "model/Settings.h"
#include "model/ChipFamily.h"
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

NewProjectDialog::NewProjectDialog(const WindowContext& context, Host host)
    : QDialog(context.owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_context(context),
      m_host(std::move(host))
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("NEW"));
    catalogueFile = settings::dataFile(QStringLiteral("Con_icType.dll"));
    messageBox = [this](const QString& caption, const QString& text) { QMessageBox::information(this, caption, text); };
    // Gives an empty string when the picker is cancelled, which btn1Click takes as "keep the
    // path". The picker opens in the folder of the path now in edt1.
    choosePath = [this]() -> QString {
        QFileDialog d(this);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(QStringLiteral("mvx"));
        d.setNameFilters({QStringLiteral("*.mvx (*.mvx)"), QStringLiteral("mvx (*.mvx)")});
        // OK asks before replacing a project, in the window's own words.
        d.setOption(QFileDialog::DontConfirmOverwrite);
        const QFileInfo current(edt1->text());
        d.setDirectory(current.absolutePath());
        d.selectFile(QStringLiteral("1.mvx"));
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return {};
        return d.selectedFiles().first();
    };
    // fillModels works on the chooser and combo box that buildUi creates, so this order is fixed.
    buildUi();
    fillModels();
}

const Chip& NewProjectDialog::chosenChip() const
{
    return chips->chip();
}

// Creates the widgets, then the layouts, and connects the signals last, so that values set while
// building do not reach the handlers. The Chinese texts are starting captions; FormShow applies
// the current language.
void NewProjectDialog::buildUi()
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

    // The callback creates edt4 inside the group it is handed and keeps the pointer here, because
    // cbb2Change, TreeView1Change and btn3Click read or write that field.
    chips = new ControllerChipChooser(this, [this](QWidget* group) { return edt4 = digitsEdit(group, "edt4", QStringLiteral("512")); });
    // These members are second pointers to the chooser's own widgets, used for layout, signals and
    // captions.
    grp2 = chips->grp2;
    lbl5 = chips->lbl5;
    cbb1 = chips->cbb1;
    lbl6 = chips->lbl6;
    lbl7 = chips->lbl7;
    cbb2 = chips->cbb2;
    grp3 = chips->grp3;
    TreeView1 = chips->TreeView1;
    TreeView1->setMinimumSize(200, 220);
    redt1 = chips->redt1;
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

    connect(cbb1, &QComboBox::currentIndexChanged, this, &NewProjectDialog::cbb1Change);
    connect(cbb2, &QComboBox::currentIndexChanged, this, &NewProjectDialog::cbb2Change);
    // The signal also carries the previous item; the lambda takes just the new one.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* n) { TreeView1Change(n); });
    connect(btn1, &QPushButton::clicked, this, &NewProjectDialog::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &NewProjectDialog::btn2Click);
    connect(btn3, &QPushButton::clicked, this, &NewProjectDialog::btn3Click);
}

// One item per model of the table, so the item index is the model index.
void NewProjectDialog::fillModels()
{
    chips->fillModels(settings::readConfig(m_context.paths.configFile), true);
    // Without the blocker this selection would run cbb1Change and load the catalogue during
    // construction. FormShow loads it when the dialog appears.
    const QSignalBlocker quiet(cbb1);
    cbb1->setCurrentIndex(2);
}

void NewProjectDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them avoids a catalogue reload and a possible message box each time.
    if (!e->spontaneous())
        FormShow();
}

void NewProjectDialog::FormShow()
{
    // A chip chosen earlier (or the open project's) stays chosen when this
    // model's catalogue has it.
    st_ic(chips->chip().name.isEmpty() ? m_context.project.chip.name : chips->chip().name);
    applyLanguage(m_context.language());
}

void NewProjectDialog::say(const QString& cn, const QString& en)
{
    const lang::Message m = lang::message(m_context.language(), cn, en);
    messageBox(m.caption, m.text);
}

// The name is taken by value on purpose of safety in order: callers pass the name from the
// chooser's current chip, which could change while loadChips refills the list.
void NewProjectDialog::st_ic(QString keepChip)
{
    QString error;
    switch (chips->loadChips(catalogueFile, m_context.language(), keepChip, &error)) {
    case ControllerChipChooser::Loaded::Unreadable:
        say(QStringLiteral("IC型号目录读取失败：\n") + error, error);
        break;
    case ControllerChipChooser::Loaded::NoModel:
        say(QStringLiteral("没有IC型号联系厂家"), QStringLiteral("No IC types for this model, contact the manufacturer"));
        break;
    case ControllerChipChooser::Loaded::Chips:
        break;
    }
}

void NewProjectDialog::cbb1Change(int)
{
    st_ic(chips->chip().name);
}

// Reads a whole number from 0 up, ignoring spaces around it. On failure it has already shown the
// message, so a caller just stops on nullopt. toLongLong accepts a leading sign, hence the extra
// tests: "-5" fails on its value and "+5" on its first character, while " 32 " gives 32.
std::optional<qint64> NewProjectDialog::number(const QLineEdit* e, const QString& cnName, const QString& enName)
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

void NewProjectDialog::cbb2Change(int index)
{
    // The first entry leaves the points per port as they are.
    if (index == 0)
        return;
    const auto v = number(edt4, QStringLiteral("端口最大点数"), QStringLiteral("max points per port"));
    if (!v)
        return;
    // The conversion starts from the number now in the field, so one lamp change after another
    // builds on the previous result.
    const qint64 n = points_after_lamp_change(*v, index);
    // Set before the message, so the field already shows the new number while the box is open.
    edt4->setText(QString::number(n));
    say(QStringLiteral("端口最大数量：%1").arg(n), QStringLiteral("Max points per port: %1").arg(n));
}

void NewProjectDialog::TreeView1Change(QTreeWidgetItem* node)
{
    if (!chips->choose(node))
        return;
    // This chip brings its own points per port and overwrites the field. Choosing a different chip
    // later leaves the number as it stands.
    if (chips->chip().name == dmx512ChipName())
        edt4->setText(QString::number(kDmx512PointsPerPort));
}

void NewProjectDialog::btn1Click()
{
    const QString path = choosePath();
    if (!path.isEmpty())
        edt1->setText(QDir::toNativeSeparators(path));
}

void NewProjectDialog::btn2Click()
{
    reject();
}

// Returns true only when the project was made; every refusal returns false and leaves the dialog
// open. The checks run from the chip through the numbers to the path, and each stops at the first
// problem, so the user sees one message at a time.
bool NewProjectDialog::btn3Click()
{
    NewProjectRequest r;
    r.languageCode = m_context.language();
    r.chip = chips->chip();
    // A missing chip is reported before the number fields are read, so the request holds just the
    // language and the chip at this point.
    if (chips->chip().name.isEmpty()) {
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
    // Cutting a width of 5000000000 straight to int would typically give 705032704. Clamped, it
    // stays one past the limit.
    r.cols = int(std::min<qint64>(*w, kMaxGridSide + 1));
    r.pointsPerPort = *v;
    r.modelIndex = cbb1->currentIndex();
    r.modelName = cbb1->currentText();
    r.lampType = cbb2->currentIndex();
    r.notes = redt2->toPlainText();
    r.path = edt1->text();

    // Receives the controller type from the check and is stored in the project further down.
    ControllerType t;
    if (const auto no = check_new_project(r, &t)) {
        messageBox(no->caption, no->message);
        return false;
    }
    // The name would split the project file's model line: said now, naming
    // config.ini's line, not at the first save.
    if (r.modelIndex >= 0 && size_t(r.modelIndex) < kControllerModels.size()) {
        // Read afresh, so an edit to the configuration made while the dialog was open counts. The
        // lookup uses the name in the model table, not the text in the combo box; a model without
        // a problem yields an empty string.
        const settings::Config cfg = settings::readConfig(m_context.paths.configFile);
        const QString why = cfg.modelNameProblems.value(QLatin1String(kControllerModels[size_t(r.modelIndex)].name));
        if (!why.isEmpty()) {
            messageBox(lang::boxCaption(m_context.language()),
                       settings::LangFile(m_context.paths.langFile).caption(QStringLiteral("configModelName"), m_context.language()).arg(why));
            return false;
        }
    }
    // Asked after all field checks, so nobody has to confirm replacing a file for a request that
    // would be refused anyway.
    if (!m_host.pathOk(r.path))
        return false;
    // Replacing it was confirmed just now.
    const bool replacing = QFileInfo::exists(r.path);

    // From here on the open project is changed in place. buildCanvas takes no arguments, so size,
    // controller type, chip and path must all be set before the call.
    Project& p = m_context.project;
    // A cancelled or failed build leaves the open project whole, these included.
    const CanvasGeometry keptCanvas = m_context.view.canvas;
    const ControllerType keptType = p.controllerType;
    const Chip keptChip = p.chip;
    const QString keptPath = p.filePath;
    // The canvas is built at the size the view asks for.
    m_context.view.canvas.rows = r.rows;
    m_context.view.canvas.columns = r.cols;
    m_context.view.canvas.spacing = 16;
    m_context.view.canvas.pointSize = 8;
    p.controllerType = t;
    p.chip = chips->chip();
    p.filePath = r.path;
    // A failed build has shown its box; the dialog stays for another try.
    if (!m_host.buildCanvas()) {
        // Undoes each assignment made above. A further value set before the build needs its own
        // kept copy and a line here.
        m_context.view.canvas = keptCanvas;
        p.controllerType = keptType;
        p.chip = keptChip;
        p.filePath = keptPath;
        return false;
    }
    // The host gets the path only if a file was there before the build, and an empty string for a
    // new one.
    m_host.made(replacing ? r.path : QString());
    accept();
    return true;
}

void NewProjectDialog::applyLanguage(const QString& lang)
{
    // Each entry names a widget whose caption comes from the language file; a new translated
    // widget needs an entry here.
    applyCaptions(this, settings::LangFile(m_context.paths.langFile), lang,
                  {{"lbl3"}, {"lbl4"}, {"lbl5"}, {"lbl6"}, {"lbl7"}, {"lbl1"}, {"lbl2"}, {"grp1"}, {"grp2"}, {"grp3"},
                   {"btn1"}, {"btn2"}, {"btn3"}});
}
