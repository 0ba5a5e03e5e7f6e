// The new-project dialog over a real main window: model list, lamp-type
// factor, chip tree, the checks of OK and what OK builds.
#include "AppFixture.h"
#include "app/ControllerChipChooser.h"
#include "app/SidePanel.h"
#include "app/StatusBar.h"
#include "app/NewProjectDialog.h"
#include "app/ToolPages.h"
#include "model/Settings.h"
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

// Two languages; QX-B and QX-A have chips, QX-C has only a family without
// the chips of QX-B, QX-E has no element at all.
const char kCatalogue[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<icType>
  <catalogue>
    <controller name="QX-B">
      <family name="单线" ID="1">
        <WS2811 cchip="1" ID="16">单线800K</WS2811>
        <UCS1903 cchip="1" ID="4">单线400K</UCS1903>
      </family>
      <family name="DMX512" ID="4">
        <DMX512标准 cchip="2" ID="13">DMX512标准协议</DMX512标准>
      </family>
    </controller>
    <controller name="QX-A">
      <family name="DMX512" ID="4">
        <DMX512标准 cchip="2" ID="97">DMX512标准协议</DMX512标准>
      </family>
      <family name="单线" ID="1"><WS2811 cchip="1" ID="61">单线800K</WS2811></family>
    </controller>
    <controller name="QX-C"><family name="单线" ID="1"><TM1914 cchip="1" ID="200">断点续传</TM1914></family></controller>
    <controller name="QX-W"><family name="单线" ID="1"><WS2811 cchip="1" ID="16">x</WS2811></family></controller>
    <controller name="QX-D"><family name="单线" ID="1"><WS2811 cchip="1" ID="16">x</WS2811></family></controller>
  </catalogue>
  <catalogue>
    <controller name="QX-B">
      <family name="single wire" ID="1">
        <WS2811 cchip="1" ID="16">single wire 800 kHz</WS2811>
      </family>
    </controller>
  </catalogue>
</icType>
)";

}  // namespace

// Opens the dialog against a chip catalogue written into the test's own folder, fills its widgets,
// and compares the project and main window afterwards. SetUp writes the catalogue, startDialog()
// points the dialog at it, and showDialog() opens it through the menu action. The dialog is
// created once per test and reused, so its fields and chosen chip carry over to the next showing.
// Messages collect in boxes, which tests clear before the step whose messages they count. Derived
// fixtures add parameters for languages, broken catalogues, accepted projects and refused input.
class NewProjectDialogTest : public AppFixture {
protected:
    // The catalogue exists before a test body runs, so a test can still overwrite or remove it
    // before opening the dialog.
    void SetUp() override
    {
        AppFixture::SetUp();
        writeCatalogue(kCatalogue);
    }

    // Also called by tests that replace the default catalogue. Truncation keeps a shorter text
    // from leaving the old tail behind, and the file is closed on return, so the dialog reads
    // complete contents.
    void writeCatalogue(const QByteArray& text)
    {
        QFile f(path(QStringLiteral("Con_icType.dll")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // The main window with the dialog registered; the dialog is not shown yet.
    NewProjectDialog& startDialog()
    {
        MainWindow& f = start();
        // Shown before the dialog, because the dialog's position is later compared with the centre
        // of this window.
        f.show();
        dlg = newNewProjectDialog(f);
        dlg->catalogueFile = path(QStringLiteral("Con_icType.dll"));
        // Messages are recorded in order instead of being displayed, so a test can compare the
        // whole list.
        dlg->messageBox = [this](const QString& c, const QString& t) { boxes.push_back({c, t}); };
        f.registerToolWindow(QStringLiteral("TForm2"), dlg);
        return *dlg;
    }

    // "新建" from the home menu.
    NewProjectDialog& showDialog()
    {
        // Later calls show the same dialog again. Tests of kept texts and of a second project rely
        // on this.
        if (!dlg)
            startDialog();
        form->toolbar->m_new->trigger();
        // Delivers the pending show and move events before a test reads visibility or geometry.
        QApplication::processEvents();
        return *dlg;
    }

    // Flattens the tree to one list in display order, with chips indented by two spaces under
    // their family: "单线", "  WS2811" and so on. One comparison then checks nesting, order and
    // names together.
    QStringList treeTexts() const
    {
        QStringList out;
        for (int i = 0; i < dlg->TreeView1->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* fam = dlg->TreeView1->topLevelItem(i);
            out << fam->text(0);
            for (int k = 0; k < fam->childCount(); ++k)
                out << QStringLiteral("  ") + fam->child(k)->text(0);
        }
        return out;
    }

    // Picks a chip the way a click does: it becomes the tree's current item.
    void chooseChip(const QString& name)
    {
        // Searches chips only, not family rows, and takes the first match in tree order. Choosing
        // the item that is already current emits no change signal, so the dialog's handler does
        // not run again.
        for (int i = 0; i < dlg->TreeView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* fam = dlg->TreeView1->topLevelItem(i);
            for (int k = 0; k < fam->childCount(); ++k)
                if (fam->child(k)->text(0) == name) {
                    dlg->TreeView1->setCurrentItem(fam->child(k));
                    return;
                }
        }
        // This failure does not stop the test; the caller goes on with whatever chip was chosen
        // before.
        ADD_FAILURE() << "no chip " << name.toStdString();
    }

    // The model and lamp handlers run only when the index really changes. A lamp change can also
    // show a message, which is why callers clear boxes after filling.
    void fill(int model, int lamp, const char* h, const char* w, const char* v)
    {
        dlg->cbb1->setCurrentIndex(model);
        dlg->cbb2->setCurrentIndex(lamp);  // may rewrite edt4, so v comes after
        dlg->edt2->setText(QLatin1String(h));
        dlg->edt3->setText(QLatin1String(w));
        dlg->edt4->setText(QLatin1String(v));
    }

    NewProjectDialog* dlg = nullptr;
};

TEST_F(NewProjectDialogTest, IsAToolWindowCentredOnTheMainWindowWithItsDefaults)
{
    NewProjectDialog& d = showDialog();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(d.windowTitle(), QStringLiteral("NEW"));
    EXPECT_EQ(d.windowType(), Qt::Tool);
    EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
    // Centres are whole pixels, so odd sizes can round differently; a total of two pixels over
    // both axes is allowed.
    EXPECT_LE((d.frameGeometry().center() - form->frameGeometry().center()).manhattanLength(), 2);

    EXPECT_EQ(d.edt2->text(), QStringLiteral("32"));
    EXPECT_EQ(d.edt3->text(), QStringLiteral("32"));
    EXPECT_EQ(d.edt4->text(), QStringLiteral("512"));
    EXPECT_EQ(d.edt1->text(), QDir::home().filePath(QStringLiteral("0.mvx")));
    // Index 2 is QX-B in the table order QX-W, QX-A, QX-B, QX-C, QX-D, QX-E. Every model index in
    // these tests counts in that order.
    EXPECT_EQ(d.cbb1->currentIndex(), 2);
    EXPECT_EQ(d.cbb2->currentText(), QStringLiteral("RGB"));
    EXPECT_EQ(d.cbb2->count(), 3);
    EXPECT_TRUE(d.redt1->isReadOnly());
    EXPECT_EQ(treeTexts(), (QStringList{"单线", "  WS2811", "  UCS1903", "DMX512", "  DMX512标准"}));
    EXPECT_TRUE(boxes.empty());
}

// Every model gets an item in table order; a model whose "name" key is
// missing reads "cn" and keeps its place.
TEST_F(NewProjectDialogTest, ModelListComesFromConfigAndKeepsTableOrder)
{
    {
        // The inner scope matters: QSettings writes its changes to disk when destroyed, and the
        // dialog must find them there.
        QSettings ini(path(QStringLiteral("config.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("QX-B/name"), QStringLiteral("B-300"));
        ini.remove(QStringLiteral("QX-C/name"));
    }
    NewProjectDialog& d = startDialog();
    QStringList items;
    for (int i = 0; i < d.cbb1->count(); ++i)
        items << d.cbb1->itemText(i);
    // QX-E is listed although the catalogue has no element for it, since the names come from
    // config.ini and not from the catalogue.
    EXPECT_EQ(items, (QStringList{"QX-W", "QX-A", "B-300", "cn", "QX-D", "QX-E"}));
    EXPECT_EQ(d.cbb1->currentText(), QStringLiteral("B-300"));
}

// A model name in config.ini holding a line break (an escaped "\n") would
// split the project file's model line: refused before the project is made,
// naming config.ini and the line.
TEST_F(NewProjectDialogTest, AModelNameWithALineBreakIsRefusedNamingConfigIni)
{
    // Edited as raw bytes so that the file holds a backslash and an n, which the settings reader
    // turns into a line break.
    QFile config(path(QStringLiteral("config.ini")));
    ASSERT_TRUE(config.open(QIODevice::ReadOnly));
    QByteArray text = config.readAll();
    config.close();
    const QByteArray from = "[QX-B]\nname=QX-B\n";
    // If the expected section were missing, replace() would change nothing and the test would
    // check an ordinary name.
    ASSERT_TRUE(text.contains(from));
    text.replace(from, "[QX-B]\nname=QX\\nB\n");
    const int line = int(text.left(text.indexOf("name=QX\\nB")).count('\n')) + 1;
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(text);
    // Closing flushes the edited text before the dialog reads the file.
    config.close();

    NewProjectDialog& d = showDialog();
    const QString kept = form->project.filePath;
    fill(2, 0, "5", "6", "100");
    chooseChip(QStringLiteral("WS2811"));
    d.edt1->setText(path(QStringLiteral("other.mvx")));
    boxes.clear();
    // Called directly instead of through the button, because the return value tells whether the
    // project was made.
    EXPECT_FALSE(d.btn3Click());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.contains(path(QStringLiteral("config.ini")) + QStringLiteral(": line %1").arg(line)))
        << boxes[0].text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("other.mvx"))));
    EXPECT_EQ(form->project.filePath, kept);
    EXPECT_TRUE(d.isVisible());
}

struct LangCase {
    const char* languageCode;
};

// Prints the language code in test output in place of a pointer value.
void PrintTo(const LangCase& c, std::ostream* os)
{
    *os << c.languageCode;
}

class NewProjectDialogLangTest : public NewProjectDialogTest, public ::testing::WithParamInterface<LangCase> {};

TEST_P(NewProjectDialogLangTest, CaptionsFollowTheLanguageWhenShown)
{
    // Set before the dialog opens, since the captions are filled in when it is shown.
    setConfigLanguage(QLatin1String(GetParam().languageCode));
    NewProjectDialog& d = showDialog();
    // Expected texts come from the same lang.ini, looked up by widget object name, so renaming a
    // widget without its key fails here.
    const settings::LangFile ini(path(QStringLiteral("lang.ini")));
    const QString languageCode = QLatin1String(GetParam().languageCode);
    for (const char* n : {"lbl3", "lbl4", "lbl5", "lbl6", "lbl7", "lbl1", "lbl2"}) {
        auto* l = d.findChild<QLabel*>(QLatin1String(n));
        ASSERT_NE(l, nullptr) << n;
        EXPECT_EQ(l->text(), ini.caption(QLatin1String(n), languageCode)) << n;
        // The comparison above would also pass if both sides gave the same placeholder, so the
        // text "cn" is ruled out separately.
        EXPECT_NE(l->text(), QStringLiteral("cn")) << n;
    }
    for (const char* n : {"grp1", "grp2", "grp3"})
        EXPECT_EQ(d.findChild<QGroupBox*>(QLatin1String(n))->title(), ini.caption(QLatin1String(n), languageCode)) << n;
    for (const char* n : {"btn1", "btn2", "btn3"})
        EXPECT_EQ(d.findChild<QPushButton*>(QLatin1String(n))->text(), ini.caption(QLatin1String(n), languageCode)) << n;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("NEW"));
}

INSTANTIATE_TEST_SUITE_P(Lang, NewProjectDialogLangTest, ::testing::Values(LangCase{"cn"}, LangCase{"en"}),
                         [](const auto& i) { return std::string(i.param.languageCode); });

TEST_F(NewProjectDialogTest, LanguageSwitchPicksTheSecondCatalogueAtTheNextShowing)
{
    NewProjectDialog& d = showDialog();
    // Hidden first so that the next showDialog() is a real new showing, which is when the language
    // is applied.
    d.hide();
    form->N3Click();
    showDialog();
    // The second catalogue lists QX-B with one family and one chip, so the DMX512 family
    // disappears from the tree.
    EXPECT_EQ(treeTexts(), (QStringList{"single wire", "  WS2811"}));
    chooseChip(QStringLiteral("WS2811"));
    EXPECT_EQ(d.redt1->toPlainText(), QStringLiteral("single wire 800 kHz"));
}

// The factor applies to the number in the field each time: 512 → 384 → 1152,
// and RGB leaves it.
TEST_F(NewProjectDialogTest, LampTypeRewritesThePerPortCountAndSaysSo)
{
    NewProjectDialog& d = showDialog();
    d.cbb2->setCurrentIndex(1);
    EXPECT_EQ(d.edt4->text(), QStringLiteral("384"));
    d.cbb2->setCurrentIndex(2);
    EXPECT_EQ(d.edt4->text(), QStringLiteral("1152"));
    d.cbb2->setCurrentIndex(0);
    EXPECT_EQ(d.edt4->text(), QStringLiteral("1152"));
    // Three lamp changes give two messages: going back to RGB neither rewrites the count nor
    // reports it.
    EXPECT_EQ(boxes, (std::vector<MessageRecord>{{"提示", "端口最大数量：384"}, {"提示", "端口最大数量：1152"}}));

    // Half to even: 6 × 3 / 4 = 4.5 → 4, 10 × 3 / 4 = 7.5 → 8.
    for (auto [v, want] : {std::pair{"6", "4"}, std::pair{"10", "8"}}) {
        // The number is typed while RGB is selected, so the switch to index 1 applies the factor
        // exactly once.
        d.edt4->setText(QLatin1String(v));
        d.cbb2->setCurrentIndex(1);
        EXPECT_EQ(d.edt4->text(), QLatin1String(want)) << v;
        // Back to RGB, which leaves the number alone; without this the next round would select the
        // index already set and nothing would be recalculated.
        d.cbb2->setCurrentIndex(0);
    }

    boxes.clear();
    d.edt4->setText(QString());
    d.cbb2->setCurrentIndex(2);
    EXPECT_EQ(d.edt4->text(), QString()) << "an empty field is not rewritten";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("提示"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("端口最大点数"))) << boxes[0].text.toStdString();
}

TEST_F(NewProjectDialogTest, Dmx512ChipSetsFiveHundredTwelvePointsPerPort)
{
    NewProjectDialog& d = showDialog();
    // A value other than 512, so that leaving it alone (WS2811) and forcing it (DMX512标准) can be
    // told apart.
    d.edt4->setText(QStringLiteral("900"));
    chooseChip(QStringLiteral("WS2811"));
    EXPECT_EQ(d.edt4->text(), QStringLiteral("900"));
    EXPECT_EQ(d.redt1->toPlainText(), QStringLiteral("单线800K"));
    chooseChip(QStringLiteral("DMX512标准"));
    EXPECT_EQ(d.edt4->text(), QStringLiteral("512"));
    EXPECT_EQ(d.redt1->toPlainText(), QStringLiteral("DMX512标准协议"));
    // familyId holds the ID of the chip's own element, 13, not the 4 of the DMX512 family around
    // it; firstChip is its cchip attribute.
    EXPECT_EQ(d.chosenChip().familyId, 13);
    EXPECT_EQ(d.chosenChip().firstChip, 2);

    // Selecting a family changes nothing.
    d.TreeView1->setCurrentItem(d.TreeView1->topLevelItem(0));
    EXPECT_EQ(d.chosenChip().name, QStringLiteral("DMX512标准"));
}

// A chip is kept across a model change only when the new model's catalogue
// has it, and then with that model's codes.
TEST_F(NewProjectDialogTest, ModelChangeReloadsTheTreeAndTheChipCodes)
{
    NewProjectDialog& d = showDialog();
    chooseChip(QStringLiteral("DMX512标准"));
    d.cbb1->setCurrentIndex(1);  // QX-A
    // Families appear in catalogue order and are not sorted by ID: here ID 4 stands before ID 1.
    EXPECT_EQ(treeTexts(), (QStringList{"DMX512", "  DMX512标准", "单线", "  WS2811"}));
    EXPECT_EQ(d.chosenChip().name, QStringLiteral("DMX512标准"));
    // The chip name is the same in both models but its code is not. Keeping 13 from QX-B would
    // build the project with the wrong code.
    EXPECT_EQ(d.chosenChip().familyId, 97);
    EXPECT_EQ(d.TreeView1->currentItem()->text(0), QStringLiteral("DMX512标准"));

    d.cbb1->setCurrentIndex(3);  // QX-C has no DMX512 chip
    // QX-C does have a chip, but not the chosen one. No substitute is picked: the choice and its
    // description are emptied, and OK then refuses.
    EXPECT_EQ(d.chosenChip().name, QString());
    EXPECT_EQ(d.redt1->toPlainText(), QString());
    EXPECT_FALSE(d.btn3Click());
    EXPECT_EQ(boxes.back(), (MessageRecord{"提示", "选择IC型号"}));
}

TEST_F(NewProjectDialogTest, ModelWithoutCatalogueElementLeavesAnEmptyTreeAndRefusesOk)
{
    NewProjectDialog& d = showDialog();
    const int controllers = int(form->project.controllers.size());
    d.cbb1->setCurrentIndex(5);  // QX-E
    EXPECT_EQ(d.TreeView1->topLevelItemCount(), 0);
    EXPECT_TRUE(d.chips->families().empty());
    // Checked before OK is pressed, because this message comes from the model change itself.
    EXPECT_EQ(boxes, (std::vector<MessageRecord>{{"提示", "没有IC型号联系厂家"}}));
    EXPECT_FALSE(d.btn3Click());
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(int(form->project.controllers.size()), controllers);
}

// One way the catalogue can be unusable. The message must contain the full path of the file and,
// in addition, the text in says.
struct BadCatalogue {
    const char* name;
    const char* text;  // null: no file
    const char* says;
};

void PrintTo(const BadCatalogue& c, std::ostream* os)
{
    *os << c.name;
}

class NewProjectDialogCatalogue : public NewProjectDialogTest, public ::testing::WithParamInterface<BadCatalogue> {};

// A broken catalogue is reported with the file's name; the dialog stays usable.
TEST_P(NewProjectDialogCatalogue, BrokenCatalogueIsReportedNamingTheFile)
{
    // A null text stands for a missing file, so the one written by SetUp is removed.
    if (GetParam().text)
        writeCatalogue(GetParam().text);
    else
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("Con_icType.dll"))));
    NewProjectDialog& d = showDialog();
    // Opening the dialog reports the problem exactly once; OK has not been pressed yet.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("提示"));
    EXPECT_TRUE(boxes[0].text.contains(path(QStringLiteral("Con_icType.dll")))) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QLatin1String(GetParam().says))) << boxes[0].text.toStdString();
    EXPECT_EQ(d.TreeView1->topLevelItemCount(), 0);
    EXPECT_FALSE(d.btn3Click());
    EXPECT_TRUE(d.isVisible());
}

// The bad_code row is well-formed XML whose chip ID, "1x", is not a number. It must be refused as
// a whole, leaving the tree empty, and the message must quote the value.
INSTANTIATE_TEST_SUITE_P(
    Files, NewProjectDialogCatalogue,
    ::testing::Values(BadCatalogue{"missing", nullptr, "cannot be read"},
                      BadCatalogue{"not_xml", "<icType><catalogue>", "not valid XML"},
                      BadCatalogue{"bad_code",
                                   "<icType><c><x name=\"QX-B\"><f name=\"a\" ID=\"1\"><WS2811 cchip=\"1\" ID=\"1x\"/>"
                                   "</f></x></c></icType>",
                                   "1x"}),
    [](const auto& i) { return std::string(i.param.name); });

// The typed points per port and the stored limit are separate results: 600 typed for QX-B is
// stored as 1024, with 600 kept in pointsPerPortTyped.
struct Built {
    const char* name;
    int model, lamp;
    const char *h, *w, *v;
    int64_t port_n, pointsPerPort, pointsPerPortTyped;
};

void PrintTo(const Built& b, std::ostream* os)
{
    *os << b.name << " (model " << b.model << ", lamp " << b.lamp << ", " << b.h << " x " << b.w << ", " << b.v << ")";
}

class NewProjectDialogBuild : public NewProjectDialogTest, public ::testing::WithParamInterface<Built> {};

// OK turns the choices into the project's controller type and builds it.
TEST_P(NewProjectDialogBuild, OkBuildsTheProjectFromTheChoices)
{
    const Built& b = GetParam();
    NewProjectDialog& d = showDialog();
    // Leaves the first page, so that finding page 0 at the end shows that OK switched to it.
    form->toolbar->PageControl1->setCurrentIndex(2);
    // Filled before the chip is chosen, because a model change reloads the tree and may drop the
    // chip.
    fill(b.model, b.lamp, b.h, b.w, b.v);
    chooseChip(QStringLiteral("WS2811"));
    const QString where = path(QStringLiteral("show/a.mvx"));
    d.edt1->setText(where);
    d.redt2->setPlainText(QStringLiteral("stage left"));
    // Rows with lamp 1 or 2 have already produced a message about the changed count; only messages
    // from OK matter below.
    boxes.clear();
    d.btn3->click();

    EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
    EXPECT_FALSE(d.isVisible());
    const Project& p = form->project;
    const int h = QByteArray(b.h).toInt(), w = QByteArray(b.w).toInt();
    EXPECT_EQ(p.grid.rows, h);
    EXPECT_EQ(p.grid.columns, w);
    EXPECT_FLOAT_EQ(p.tools().canvas.spacing, 16);
    EXPECT_EQ(p.tools().canvas.pointSize, 8);
    // Widened before multiplying, so the product is computed in the type that cellCount() is
    // compared with.
    EXPECT_EQ(p.engine->cellCount(), size_t(h) * w);
    const ControllerType& t = p.controllerType;
    EXPECT_EQ(t.modelIndex, b.model);
    EXPECT_EQ(t.modelName, d.cbb1->itemText(b.model));
    EXPECT_EQ(t.lampType, b.lamp);
    EXPECT_EQ(t.portsPerController, b.port_n);
    EXPECT_EQ(t.pointsPerPort, b.pointsPerPort);
    EXPECT_EQ(t.pointsPerPortTyped, b.pointsPerPortTyped);
    EXPECT_EQ(t.remark, QStringLiteral("stage left"));
    EXPECT_EQ(t.cursorController, 0);
    EXPECT_EQ(t.cursorPort, 0);
    EXPECT_EQ(p.chip.name, QStringLiteral("WS2811"));
    // Compared with the dialog's choice instead of a constant, since the WS2811 code depends on
    // the model: 16 for QX-B, 61 for QX-A.
    EXPECT_EQ(p.chip.familyId, d.chosenChip().familyId);
    EXPECT_EQ(p.filePath, where);
    ASSERT_EQ(p.controllers.size(), 1u);
    EXPECT_EQ(int64_t(p.controllers[0]->ports.size()), b.port_n);

    EXPECT_EQ(form->currentPage(), 0) << "the design page is shown";
    EXPECT_EQ(form->status->panel(0), QStringLiteral("[画布:%1 X %2]").arg(h).arg(w));
    EXPECT_EQ(form->side->Button1->text(), QStringLiteral("WS2811"));
    ASSERT_EQ(form->side->TreeView1->topLevelItemCount(), 1);
    // One top-level item for the single controller, with a child for each port. Port labels count
    // from 1, so child 0 reads P1.
    EXPECT_EQ(form->side->TreeView1->topLevelItem(0)->childCount(), int(b.port_n));
    EXPECT_EQ(form->side->TreeView1->topLevelItem(0)->child(0)->text(0), QStringLiteral("P1:0"));
}

// The QX-A rows sit on either side of the lamp factor. 16 x 32 = 512 cells exactly fill the RGB
// limit of 512 and are accepted. 32 x 32 = 1024 cells fit only because lamp type 2 raises the
// limit to 512 * 3 = 1536.
INSTANTIATE_TEST_SUITE_P(Models, NewProjectDialogBuild,
                         ::testing::Values(Built{"QX_B_600_RGB", 2, 0, "8", "12", "600", 1, 1024, 600},
                                           Built{"QX_D_2000_W", 4, 2, "4", "4", "2000", 4, 3072, 2000},
                                           Built{"QX_W_100_RGBW", 0, 1, "3", "5", "100", 1, 127, 100},
                                           Built{"QX_A_16x32_RGB", 1, 0, "16", "32", "512", 1, 512, 512},
                                           Built{"QX_A_32x32_W", 1, 2, "32", "32", "512", 1, 1536, 512}),
                         [](const auto& i) { return std::string(i.param.name); });

// When chip is false the test switches to QX-E after filling, so model is then not the one OK
// sees.
struct Refused {
    const char* name;
    const char* languageCode;
    int model, lamp;
    const char *h, *w, *v;
    bool chip;
    const char* caption;
    const char* says;  // part of the message
};

void PrintTo(const Refused& r, std::ostream* os)
{
    *os << r.name << " (" << r.languageCode << ", model " << r.model << ", " << r.h << " x " << r.w << ", " << r.v << ")";
}

class NewProjectDialogRefuses : public NewProjectDialogTest, public ::testing::WithParamInterface<Refused> {};

// A refused OK shows one box, keeps the dialog open and leaves the open
// project exactly as it was.
TEST_P(NewProjectDialogRefuses, RefusedOkChangesNothing)
{
    const Refused& r = GetParam();
    setConfigLanguage(QLatin1String(r.languageCode));
    NewProjectDialog& d = showDialog();
    // An open project to keep: 5 x 6, QX-B.
    fill(2, 0, "5", "6", "100");
    chooseChip(QStringLiteral("WS2811"));
    // Must succeed, or there would be no earlier project for the refused OK to preserve.
    ASSERT_TRUE(d.btn3Click());
    // A reference, so it shows the live project after the refusal; the values below it are copies
    // taken before.
    const Project& p = form->project;
    const CanvasGeometry before = p.tools().canvas;
    const ControllerType type = p.controllerType;
    const Chip chip = p.chip;
    const QString savepath = p.filePath;
    const size_t cells = p.engine->cellCount();

    // The accepted OK closed the dialog, so it is opened again with its earlier entries still in
    // place.
    showDialog();
    boxes.clear();
    fill(r.model, r.lamp, r.h, r.w, r.v);
    if (r.chip)
        chooseChip(QStringLiteral("WS2811"));
    else
        d.cbb1->setCurrentIndex(5);  // QX-E has no chips, so none stays chosen
    // Filling in and switching to QX-E can show messages of their own. They are dropped so that
    // the single box counted below comes from OK.
    boxes.clear();
    d.edt1->setText(path(QStringLiteral("other.mvx")));
    d.btn3->click();

    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QString::fromUtf8(r.caption));
    EXPECT_TRUE(boxes[0].text.contains(QString::fromUtf8(r.says))) << boxes[0].text.toStdString();
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(p.grid.rows, before.rows);
    EXPECT_EQ(p.grid.columns, before.columns);
    EXPECT_FLOAT_EQ(p.tools().canvas.spacing, before.spacing);
    EXPECT_EQ(p.controllerType.modelIndex, type.modelIndex);
    EXPECT_EQ(p.controllerType.pointsPerPort, type.pointsPerPort);
    EXPECT_EQ(p.controllerType.lampType, type.lampType);
    EXPECT_EQ(p.chip, chip);
    EXPECT_EQ(p.filePath, savepath);
    // The engine is checked as well as the grid, so a refusal that came after the cells were
    // rebuilt would be caught.
    EXPECT_EQ(p.engine->cellCount(), cells);
}

// The two QX-A rows exceed the cell limit: 32 x 32 = 1024 against 512, and 20 x 20 = 400 against
// 512 * 3 / 4 = 384. The huge width consists of digits alone but does not fit a 32-bit integer, so
// it must not wrap into a plausible size.
INSTANTIATE_TEST_SUITE_P(
    Checks, NewProjectDialogRefuses,
    ::testing::Values(Refused{"qx_a_too_many_cells", "cn", 1, 0, "32", "32", "512", true, "提示", "单机最大点数<512"},
                      Refused{"qx_a_rgbw", "cn", 1, 1, "20", "20", "512", true, "提示", "单机最大点数<384"},
                      Refused{"no_chip_cn", "cn", 2, 0, "8", "8", "512", false, "提示", "选择IC型号"},
                      Refused{"no_chip_en", "en", 2, 0, "8", "8", "512", false, "warn", "First select IC TYPE"},
                      Refused{"empty_height", "cn", 2, 0, "", "8", "512", true, "提示", "高"},
                      Refused{"letters_in_width", "en", 2, 0, "8", "8x", "512", true, "warn", "width"},
                      Refused{"empty_points", "en", 2, 0, "8", "8", "", true, "warn", "max points per port"},
                      Refused{"zero_rows", "en", 2, 0, "0", "8", "512", true, "warn", "rows and columns"},
                      Refused{"huge_width", "cn", 2, 0, "8", "99999999999", "512", true, "提示", "画布"},
                      Refused{"zero_points", "cn", 2, 0, "8", "8", "0", true, "提示", "端口最大点数"}),
    [](const auto& i) { return std::string(i.param.name); });

// Choices made in the dialog reach the project only through OK.
TEST_F(NewProjectDialogTest, CancelLeavesTheOpenProjectAsItWas)
{
    NewProjectDialog& d = showDialog();
    // The project to be kept. The later entries differ from it in model, lamp type, size and path,
    // so any that leaked through would show.
    fill(2, 0, "5", "6", "100");
    chooseChip(QStringLiteral("WS2811"));
    ASSERT_TRUE(d.btn3Click());
    const ControllerType type = form->project.controllerType;
    const Chip chip = form->project.chip;
    const QString savepath = form->project.filePath;

    showDialog();
    fill(4, 2, "9", "9", "700");
    chooseChip(QStringLiteral("WS2811"));
    // Replaces the file chooser, so btn1 gets a path without opening a window.
    d.choosePath = [this] { return path(QStringLiteral("elsewhere.mvx")); };
    d.btn1->click();
    // The browsed path goes into the edit at once, while the project's own path must still be the
    // old one after cancel.
    EXPECT_EQ(d.edt1->text(), path(QStringLiteral("elsewhere.mvx")));
    d.btn2->click();

    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(form->project.controllerType.modelIndex, type.modelIndex);
    EXPECT_EQ(form->project.controllerType.lampType, type.lampType);
    EXPECT_EQ(form->project.controllerType.modelName, type.modelName);
    EXPECT_EQ(form->project.chip, chip);
    EXPECT_EQ(form->project.filePath, savepath);
    EXPECT_EQ(form->project.grid.rows, 5);

    // The edits keep their texts for the next showing; a cancelled browse keeps the path.
    showDialog();
    EXPECT_EQ(d.edt2->text(), QStringLiteral("9"));
    EXPECT_EQ(d.cbb1->currentIndex(), 4);
    d.choosePath = [] { return QString(); };
    d.btn1->click();
    EXPECT_EQ(d.edt1->text(), path(QStringLiteral("elsewhere.mvx")));
}
