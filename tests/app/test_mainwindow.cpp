/*
 * Starts the main window and checks what it shows and stores: captions, start layout, page
 * changes, tools, message boxes, scenes, grid centring and the controller tree. Tests act through
 * clicks, triggered actions, direct calls or emitted project signals, then read back widgets,
 * project and view state. start() comes before anything that needs the window; config or lang.ini
 * is prepared ahead of it when the test is about what a start picks up. The caption tests share
 * helpers that find a section's control and read its text. Message boxes collect in boxes and are
 * compared as a whole list, so an extra one fails too.
 */
#include "AppFixture.h"
#include <QHash>
#include <QSettings>
#include "app/CanvasPanel.h"
#include "app/SidePanel.h"
#include "app/StatusBar.h"
#include "app/SdExportDialog.h"
#include "app/TimelineGrid.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include "layout/LayoutEngine.h"
#include "model/Settings.h"
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The control a lang.ini section captions: its own name, but for the four
// wiring menu items, named S1, S2, S3 and Z1 in the window.
QString controlOf(const QString& section)
{
    // Only these four differ from their section name, and only in case; any other section, such as
    // "home", comes back unchanged.
    static const QHash<QString, QString> renamed{{QStringLiteral("s1"), QStringLiteral("S1")},
                                                 {QStringLiteral("s2"), QStringLiteral("S2")},
                                                 {QStringLiteral("s3"), QStringLiteral("S3")},
                                                 {QStringLiteral("z1"), QStringLiteral("Z1")}};
    return renamed.value(section, section);
}

// Looks in three places in turn: a page's caption belongs to the tab widget and not to the page,
// so pages are matched by object name first; then a button, then an action. Anything else gives a
// marker text instead of a caption.
QString captionOf(MainWindow& f, const QString& section)
{
    QTabWidget* pages = f.toolbar->PageControl1;
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->objectName() == section)
            return pages->tabText(i);
    const QString name = controlOf(section);
    QObject* o = f.findChild<QObject*>(name);
    // qobject_cast gives null for a null object as well as for another type, so a name that finds
    // nothing falls through to the marker.
    if (auto* b = qobject_cast<QAbstractButton*>(o))
        return b->text();
    if (auto* a = qobject_cast<QAction*>(o))
        return a->text();
    // mainWindowSections recognises this text by its beginning; the two must be changed together.
    return QStringLiteral("<no control %1>").arg(name);
}

// The shipped lang.ini's sections that name a control of the main window:
// the captions the window must take from that file.
QStringList mainWindowSections(MainWindow& f)
{
    // Read from the data folder and not from the test's own folder, so the list stays the same
    // when a test rewrites or removes its copy of lang.ini.
    QSettings ini(QDir(QStringLiteral(TAVRINO_DATA_DIR)).filePath(QStringLiteral("lang.ini")), QSettings::IniFormat);
    // Tool windows made as children of the main window caption their own
    // controls when they are shown.
    const auto ownControl = [&f](const QString& s) {
        // An action is no widget and has no window of its own, so it is judged by its parent.
        // Where no widget is found the section counts as the main window's; names without a
        // control have been dropped by the captionOf test before this is called.
        QObject* o = f.findChild<QObject*>(controlOf(s));
        if (auto* a = qobject_cast<QAction*>(o))
            o = a->parent();
        auto* w = qobject_cast<QWidget*>(o);
        return !w || w->window() == &f;
    };
    QStringList out;
    for (const QString& s : ini.childGroups())
        if (!captionOf(f, s).startsWith(QLatin1String("<no control")) && ownControl(s))
            out << s;
    return out;
}

// The texts of the scene tree from top to bottom, so a comparison checks number, order and
// language at once.
QStringList sceneLabels(MainWindow& f)
{
    QStringList out;
    for (int i = 0; i < f.side->TreeView2->topLevelItemCount(); ++i)
        out << f.side->TreeView2->topLevelItem(i)->text(0);
    return out;
}

// A frame of one value in all four channels. Its size comes from the project, so the grid must be
// made first.
Frame frameOf(MainWindow& f, uint8_t v)
{
    return Frame(size_t(f.project.frame_size()), Colour{v, v, v, v});
}

}  // namespace

using MainWindowTest = AppFixture;

// Every captioned control takes its text from its own section; a synthetic
// file whose values name their section and language catches any mix-up.
TEST_F(MainWindowTest, CaptionsComeFromTheirOwnSectionInBothLanguages)
{
    // The list is taken from a window started with the shipped captions, before the file is
    // replaced below.
    const QStringList sections = mainWindowSections(start());
    // Every toolbar button, page, menu item and wiring pattern has a caption.
    EXPECT_GE(sections.size(), 50);
    // mainWindowSections silently drops a section whose control it cannot find. These names,
    // spread over buttons, pages, menu items and a wiring pattern, and the count above would show
    // such a loss.
    for (const char* s : {"home", "TabSheet2", "s1", "z1", "m_exit", "m_undo", "m_redo", "oubsd"})
        EXPECT_TRUE(sections.contains(QLatin1String(s))) << s;
    // The first window goes before its lang.ini is overwritten; the start below reads the new
    // file.
    form.reset();
    QFile lang(path(QStringLiteral("lang.ini")));
    ASSERT_TRUE(lang.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Section "home" gets the values "home-cn" and "home-en", so a wrong caption names the section
    // and language it was taken from.
    for (const QString& s : sections)
        lang.write(QStringLiteral("[%1]\ncn=%1-cn\nen=%1-en\n").arg(s).toUtf8());
    // Closing writes out what is still buffered; the window started next reads the file.
    lang.close();
    MainWindow& f = start();
    for (const QString& languageCode : {QStringLiteral("cn"), QStringLiteral("en")}) {
        f.languageCode = languageCode;
        f.applyLanguage(languageCode);
        for (const QString& s : sections)
            EXPECT_EQ(captionOf(f, s), s + u'-' + languageCode) << s.toStdString();
    }
}

TEST_F(MainWindowTest, ShippedCaptionsExistInBothLanguagesAndDiffer)
{
    // Written before the start, as the window takes its first language from the config.
    setConfigLanguage(QStringLiteral("en"));
    MainWindow& f = start();
    EXPECT_TRUE(f.toolbar->N3->isChecked());
    EXPECT_FALSE(f.toolbar->N2->isChecked());
    const settings::LangFile ini(path(QStringLiteral("lang.ini")));
    for (const QString& s : mainWindowSections(f)) {
        // The expected text comes from the test's own lang.ini through LangFile, so the shipped
        // wording can change without touching this test.
        EXPECT_EQ(captionOf(f, s), ini.caption(s, QStringLiteral("en"))) << s.toStdString();
        // The text "cn" is what a control shows when no caption was found for it, as the test
        // without a lang.ini below proves.
        EXPECT_NE(captionOf(f, s), QStringLiteral("cn")) << s.toStdString();
    }
    EXPECT_EQ(f.toolbar->PageControl1->tabText(0), QStringLiteral("Design"));
    // The same window changes its captions in place, with no new start.
    f.N2Click();
    EXPECT_EQ(f.toolbar->PageControl1->tabText(0), QStringLiteral("设计"));
    EXPECT_EQ(captionOf(f, QStringLiteral("s1")), QStringLiteral("S型横向"));
    EXPECT_EQ(captionOf(f, QStringLiteral("m_newport")), QStringLiteral("新建端口"));
}

TEST_F(MainWindowTest, MissingLangFileLeavesTheCaptionCn)
{
    // Removed before the start. The names below cover a page, buttons and menu items, so each way
    // captionOf reads a text is used.
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("lang.ini"))));
    MainWindow& f = start();
    for (const char* s : {"TabSheet2", "b_bmp", "m_exit", "s1", "layer"})
        EXPECT_EQ(captionOf(f, QLatin1String(s)), QStringLiteral("cn")) << s;
}

TEST_F(MainWindowTest, LanguageSwitchWritesConfigAtOnceAndTheNextStartUsesIt)
{
    MainWindow& f = start();
    EXPECT_EQ(f.languageCode, QStringLiteral("cn"));
    EXPECT_TRUE(f.toolbar->N2->isChecked());
    EXPECT_EQ(sceneLabels(f), QStringList{QStringLiteral("花样[1]")});

    // The config is read straight after the trigger, with the window still open, which proves that
    // the write does not wait for closing.
    f.toolbar->N3->trigger();
    EXPECT_EQ(configLanguage(), QStringLiteral("en"));
    EXPECT_EQ(f.languageCode, QStringLiteral("en"));
    EXPECT_TRUE(f.toolbar->N3->isChecked());
    EXPECT_FALSE(f.toolbar->N2->isChecked());
    // The scene names are made by the program with a number, so a switch must rebuild the tree and
    // the button and not just the fixed captions.
    EXPECT_EQ(sceneLabels(f), QStringList{QStringLiteral("Extract[1]")});
    EXPECT_EQ(f.side->Button2->text(), QStringLiteral("Extract[1]"));

    // Nothing but the config carries the language over to this second window. Switching back at
    // the end checks the other direction.
    MainWindow& again = start();
    EXPECT_EQ(again.languageCode, QStringLiteral("en"));
    EXPECT_TRUE(again.toolbar->N3->isChecked());
    again.toolbar->N2->trigger();
    EXPECT_EQ(configLanguage(), QStringLiteral("cn"));
    EXPECT_EQ(sceneLabels(again), QStringList{QStringLiteral("花样[1]")});
}

TEST_F(MainWindowTest, StartsWithTheWindowLayoutAndStartGeometry)
{
    MainWindow& f = start();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Tavrino"));
    EXPECT_EQ(f.size(), QSize(1191, 912));

    auto* home = find<QToolButton>(QStringLiteral("home"));
    EXPECT_EQ(home->text(), QStringLiteral("Morvex"));
    EXPECT_FALSE(home->icon().isNull()) << "picture from cur/Morvex.bmp";
    // Flattens the menu for one comparison: a separator becomes "-", a submenu its title, any
    // other item its object name. The two submenu titles in Chinese come from the start language.
    QStringList items;
    for (QAction* a : f.toolbar->PopupMenu1->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->menu()->title() : a->objectName());
    EXPECT_EQ(items, (QStringList{"m_new", "m_open", "最近的项目", "m_save", "m_saveas", "m_undo", "m_redo", "m_exit", "-", "Lang",
                              "帮助"}));
    EXPECT_EQ(f.toolbar->langMenu->actions(), (QList<QAction*>{f.toolbar->N2, f.toolbar->N3}));

    // isHidden is asked rather than isVisible: the window has not been shown, so isVisible would
    // be false for every button, while isHidden is true just for those hidden on purpose.
    const QStringList hidden{"b_layer", "paste", "forward", "outmov"};
    for (QToolButton* b : f.toolbar->tools()) {
        EXPECT_EQ(b->size(), QSize(64, 64)) << b->objectName().toStdString();
        EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_EQ(b->isHidden(), hidden.contains(b->objectName())) << b->objectName().toStdString();
    }
    for (const char* n : {"r1", "spl1", "spl2", "Panel3", "Panel5", "TreeView1", "TreeView2", "Button1", "Button2",
                          "StringGrid1", "StringGrid2", "ScrollBar1", "Button3", "Button4", "Button5", "Button6"})
        find<QWidget>(QLatin1String(n));
    EXPECT_TRUE(f.side->tabBar()->isHidden());

    auto* rgb = find<QToolButton>(QStringLiteral("SpeedButton30"));
    auto* white = find<QToolButton>(QStringLiteral("SpeedButton31"));
    EXPECT_TRUE(rgb->isChecked());
    EXPECT_FALSE(white->isChecked());
    EXPECT_EQ(rgb->toolTip(), QStringLiteral("RGB通道"));
    EXPECT_EQ(white->toolTip(), QStringLiteral("W 第四通道"));

    // One width per panel, read by index up to kPanels; a further panel in the status bar needs a
    // further entry here.
    const int widths[] = {100, 200, 200, 220, 200, 100};
    for (int i = 0; i < StatusBar::kPanels; ++i)
        EXPECT_EQ(f.status->panelLabel(i)->width(), widths[i]) << i;
    EXPECT_EQ(f.status->panel(2), QStringLiteral("ROW                 COL"));
    EXPECT_EQ(f.status->panel(5), QStringLiteral("WS2811"));

    // With 64 columns at a spacing of 10 the grid is 640 wide, the number the resize test below
    // reckons with.
    const CanvasGeometry& c = f.view.canvas;
    EXPECT_EQ(c.rows, 64);
    EXPECT_EQ(c.columns, 64);
    EXPECT_EQ(c.pointSize, 5);
    EXPECT_FLOAT_EQ(c.spacing, 10);
    // The SD folder name is the output dialog's.
    EXPECT_EQ(SdExportDialog(f.windowContext(), *f.timeline->Timer1).sdFolderName, QStringLiteral("LED_OUT"));
    EXPECT_TRUE(f.mediaFilter.startsWith(QStringLiteral("Video/Audio/Picture Files|*.3GP;")));
    EXPECT_TRUE(f.mediaFilter.endsWith(QStringLiteral("|All Files|*.*")));
    EXPECT_EQ(f.currentPage(), 0);
    EXPECT_TRUE(f.timeline->isHidden());
}

// One page and what must be seen after changing to it. page is the index in PageControl1, sidePage
// the index in the side panel that goes with it.
struct PageCase {
    const char* name;
    int page;
    bool timelineShown;
    int sidePage;
    QColor background;
};

// googletest finds this by argument lookup, so it must stay in the namespace of PageCase; failures
// then print the case's name instead of raw bytes.
void PrintTo(const PageCase& c, std::ostream* os)
{
    *os << c.name << " (page " << c.page << ")";
}

class MainWindowPages : public AppFixture, public ::testing::WithParamInterface<PageCase> {};

TEST_P(MainWindowPages, PageChangeLaysOutPanelsAndCancelsTheTool)
{
    const PageCase& pc = GetParam();
    MainWindow& f = start();
    // Everything a page change has to clear is first set to something else: a layer mode, a tool
    // with a click counted, the stacked mode and a running timer. Without that the zeros expected
    // below would prove nothing.
    f.project.controllers.push_back(std::make_unique<Controller>(8, 1024, 512, QStringLiteral("QX-B")));
    f.project.controllerType.portsPerController = 8;
    // Three sprites on the first port, so that the playback copy can be recognised by its size.
    f.project.controllers[0]->ports[0].sprites.resize(3);
    f.project.controllers[0]->ports[0].points.resize(3);
    f.project.controllers[0]->setLayerMode(2);
    f.view.toolState.setMode(ToolArea2);
    f.view.toolState.setGestureSlot({1, 1, 2});
    f.view.toolState.setStackedLayerMode(3);
    f.view.canvas.editedChannel = 1;
    f.timeline->Timer1->start();
    // No page has the index -1, so a signal that never came shows as a mismatch.
    int signalled = -1;
    QObject::connect(&f, &MainWindow::pageChanged, [&](int p) { signalled = p; });

    // Start from another page so the change really happens.
    f.toolbar->PageControl1->setCurrentIndex(pc.page == 1 ? 2 : 1);
    // The Edit case comes from page 2, which fills the playback copy. Cleared here, the count
    // below tells what the last change did and not the one before.
    f.project.playbackControllers.clear();
    f.toolbar->PageControl1->setCurrentIndex(pc.page);

    EXPECT_EQ(signalled, pc.page);
    EXPECT_EQ(!f.timeline->isHidden(), pc.timelineShown);
    EXPECT_EQ(f.side->currentIndex(), pc.sidePage);
    EXPECT_FALSE(f.side->isHidden());
    EXPECT_EQ(f.Panel3->backgroundColor(), pc.background);
    EXPECT_EQ(f.view.toolState.currentMode(), ToolNone);
    EXPECT_EQ(f.view.toolState.gestureSlot(1), (GestureSlot{0, 0, 0}));
    EXPECT_EQ(f.view.toolState.stackedLayerMode(), 0);
    EXPECT_EQ(f.project.controllers[0]->layerMode, 0);
    EXPECT_FALSE(f.timeline->Timer1->isActive());
    // White channel being edited: its grid is the enabled one.
    EXPECT_FALSE(f.timeline->StringGrid1->isEnabled());
    EXPECT_TRUE(f.timeline->StringGrid2->isEnabled());
    // The overview shows the playback copy, rebuilt from the layout.
    EXPECT_EQ(f.project.playbackControllers.size(), pc.page == 2 ? 1u : 0u);
    // Only the overview case has an entry to look into; on the other pages the vector is empty and
    // must not be indexed.
    if (pc.page == 2) {
        EXPECT_EQ(f.project.playbackControllers[0]->ports[0].sprites.size(), 3u);
    }
}

// The last argument turns the case name into part of the test name, so names must be unique and
// made of letters, digits or underscores, without spaces.
INSTANTIATE_TEST_SUITE_P(Pages, MainWindowPages,
                         ::testing::Values(PageCase{"Design", 0, false, 0, QColor(0, 0, 30)},
                                           PageCase{"Edit", 1, true, 1, Qt::black},
                                           PageCase{"Overview", 2, true, 1, Qt::black}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, DesignToolsFormOneGroupThatMayBeAllUp)
{
    MainWindow& f = start();
    QToolButton* block = f.tool(QStringLiteral("block"));
    QToolButton* select = f.tool(QStringLiteral("select"));
    QToolButton* layers = f.tool(QStringLiteral("b_congdie"));

    // Without a grid the select tool does nothing and stays up.
    select->click();
    EXPECT_FALSE(select->isChecked());
    EXPECT_EQ(f.view.toolState.currentMode(), ToolNone);

    // Each wiring item with the mode it must set. Triggering an item puts the block button down,
    // whereas a click on the button itself does not.
    const std::pair<QAction*, ToolMode> patterns[] = {
        {f.toolbar->S1, ToolArea1}, {f.toolbar->S2, ToolArea2}, {f.toolbar->S3, ToolArea3}, {f.toolbar->Z1, ToolArea4}};
    for (auto [action, mode] : patterns) {
        action->trigger();
        EXPECT_TRUE(block->isChecked());
        EXPECT_EQ(f.view.toolState.currentMode(), mode);
    }

    // From here on there is a grid, so the same click that did nothing above now takes effect.
    makeGrid(4, 5);
    select->click();
    EXPECT_TRUE(select->isChecked());
    EXPECT_FALSE(block->isChecked());
    EXPECT_EQ(f.view.toolState.currentMode(), ToolSelect);
    EXPECT_EQ(f.view.canvas.selectScope, 1);
    select->click();  // the select tool stays down
    EXPECT_TRUE(select->isChecked());
    // The click also releases select, which was down. A plain exclusive button group would always
    // keep one button down.
    block->click();  // block opens its menu and stays up: the group may be all up
    for (QToolButton* b : f.toolbar->designGroup())
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();

    layers->click();
    EXPECT_TRUE(f.view.canvas.stackedPlacement);
    // Choosing a tool must not release the layer button, which is why it is read again after this
    // click.
    select->click();
    EXPECT_TRUE(layers->isChecked()) << "multi-layer is a toggle of its own";
    layers->click();
    EXPECT_FALSE(f.view.canvas.stackedPlacement);

    // A click left over from another tool; choosing the single-point tool has to clear it.
    f.view.toolState.setGestureSlot({1, 1, 1});
    for (QAction* a : {f.toolbar->m_newport, f.toolbar->m_addpix}) {
        // Back to no tool before each action, so the second one has to set the mode itself and
        // cannot pass on what the first one left.
        f.view.toolState.setMode(ToolNone);
        a->trigger();
        EXPECT_EQ(f.view.toolState.currentMode(), ToolSinglePoint);
        EXPECT_EQ(f.view.toolState.gestureSlot(1), (GestureSlot{0, 0, 0}));
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, GridToolsWithoutAGridAskForAProjectInTheCurrentLanguage)
{
    MainWindow& f = start();
    f.tool(QStringLiteral("s_addcir"))->click();
    // Switched between the two clicks, so the same refusal is recorded once in each language.
    f.N3Click();
    f.tool(QStringLiteral("module"))->click();
    EXPECT_EQ(boxes, (std::vector<MessageRecord>{{QStringLiteral("提示"), QStringLiteral("新建或打开项目")},
                                                 {QStringLiteral("warn"), QStringLiteral("New or Open project")}}));
    // Clicking had put these checkable buttons down; a refused tool must come up again, or the
    // window would show a tool that is not active.
    EXPECT_FALSE(f.tool(QStringLiteral("s_addcir"))->isChecked());
    EXPECT_FALSE(f.tool(QStringLiteral("module"))->isChecked());
}

TEST_F(MainWindowTest, ErrorBoxesNameTheOperationAndSupportAddressInEnglish)
{
    // In Chinese the box shows the text passed in. In English that text is dropped and the number
    // takes its place: 3 and 5 appear right after "mailto".
    MainWindow& f = start();
    f.showError(3, QStringLiteral("新建异常"));
    f.N3Click();
    f.showError(3, QStringLiteral("新建异常"));
    f.showError(5, QStringLiteral("阅览内存越界"));
    EXPECT_EQ(boxes, (std::vector<MessageRecord>{{QStringLiteral("提示"), QStringLiteral("新建异常")},
                                                 {QStringLiteral("warn"), QStringLiteral("mailto3:support@tavrino.example")},
                                                 {QStringLiteral("warn"), QStringLiteral("mailto5:support@tavrino.example")}}));
}

TEST_F(MainWindowTest, ToolWindowsRegisteredByNameAreShownByTheirButtons)
{
    MainWindow& f = start();
    // Plain widgets are enough for these two, as their buttons only have to show whatever is
    // registered under the name.
    QWidget form2, form3;
    f.registerToolWindow(QStringLiteral("TForm2"), &form2);
    f.registerToolWindow(QStringLiteral("TForm3"), &form3);
    f.toolbar->m_new->trigger();
    EXPECT_TRUE(form2.isVisible());
    f.tool(QStringLiteral("module"))->click();
    // The button asks for a grid first; the same click after makeGrid shows the window.
    EXPECT_FALSE(form3.isVisible()) << "no grid yet";
    makeGrid(2, 2);
    f.tool(QStringLiteral("module"))->click();
    EXPECT_TRUE(form3.isVisible());
    // A real import dialog is needed here, because both buttons also tell it what to import: 1
    // from i_dxf, 2 from b_bmp.
    ImportDialog* import = newImportDialog(f);
    import->catalogueFile = QStringLiteral(TAVRINO_DATA_DIR "/Con_icType.dll");
    import->messageBox = [this](const QString& c, const QString& t) { boxes.push_back({c, t}); };
    f.registerToolWindow(QStringLiteral("TForm4"), import);
    f.tool(QStringLiteral("i_dxf"))->click();
    EXPECT_EQ(import->importKind, 1);
    f.tool(QStringLiteral("b_bmp"))->click();
    EXPECT_EQ(import->importKind, 2);
}

TEST_F(MainWindowTest, EditorResetLeavesAnEmptyProject)
{
    MainWindow& f = start();
    makeGrid(4, 5);
    // Puts something into every part that the reset must clear: controllers and their playback
    // copy, a second scene with frames, timeline columns, tool buttons and both timers.
    f.project.controllers.push_back(std::make_unique<Controller>(8, 1024, 512, QStringLiteral("QX-B")));
    // Made after the controller was added, so the copy is not empty before the reset.
    f.project.rebuildPlaybackCopy();
    f.side->b_cj_addClick();
    for (int k = 0; k < 3; ++k)
        f.project.currentScene().frames.push_back(frameOf(f, uint8_t(k)));
    // The frames were pushed straight into the scene, so the timeline has to be told to take up
    // its columns.
    f.timeline->refresh();
    f.toolbar->S1->trigger();
    f.tool(QStringLiteral("b_congdie"))->click();
    f.timeline->Timer1->start();
    f.timeline->areaTimer->start();

    f.chs();

    EXPECT_TRUE(f.project.controllers.empty());
    EXPECT_TRUE(f.project.playbackControllers.empty());
    // One empty scene remains rather than none, so scene index 0 stays valid. The assertion
    // protects the indexing in the next line.
    ASSERT_EQ(f.project.scenes.size(), 1u);
    EXPECT_TRUE(f.project.scenes[0].frames.empty());
    EXPECT_EQ(f.project.currentSceneIndex, 0);
    EXPECT_EQ(f.project.frameCountShown, 0);
    EXPECT_EQ(f.timeline->StringGrid1->ColCount(), 0);
    EXPECT_EQ(f.timeline->StringGrid2->ColCount(), 0);
    EXPECT_FALSE(f.timeline->Timer1->isActive());
    EXPECT_FALSE(f.timeline->areaTimer->isActive());
    for (QToolButton* b : f.toolbar->tools())
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_FALSE(f.view.canvas.stackedPlacement);
    EXPECT_EQ(sceneLabels(f), QStringList{QStringLiteral("花样[1]")});
    EXPECT_EQ(f.side->Button2->text(), QStringLiteral("花样[1]"));
}

TEST_F(MainWindowTest, ScenesAreAddedChosenAndDeletedThroughTheTree)
{
    MainWindow& f = start();
    makeGrid(4, 5);
    // Scene 1 stays empty and scenes 2, 3 and 4 get 1, 2 and 3 frames. The differing counts are
    // what tells the scenes apart later, since their labels are only numbers.
    for (int k = 0; k < 3; ++k) {
        f.side->b_cj_add->click();
        for (int i = 0; i <= k; ++i)
            f.project.currentScene().frames.push_back(frameOf(f, uint8_t(i)));
    }
    EXPECT_EQ(sceneLabels(f), (QStringList{"花样[1]", "花样[2]", "花样[3]", "花样[4]"}));
    EXPECT_EQ(f.project.currentSceneIndex, 3);
    EXPECT_EQ(f.side->Button2->text(), QStringLiteral("花样[4]"));

    // Choosing scene 3 (two frames) publishes its frames.
    f.side->TreeView2->setCurrentItem(f.side->TreeView2->topLevelItem(2));
    EXPECT_EQ(f.project.currentSceneIndex, 2);
    EXPECT_EQ(f.project.frameCountShown, 2);
    EXPECT_EQ(f.timeline->StringGrid1->ColCount(), 2);
    // The scroll bar runs over frame indexes, so two frames give 0 to 1.
    EXPECT_EQ(f.timeline->ScrollBar1->maximum(), 1);
    EXPECT_EQ(f.status->panel(4), QStringLiteral("TotalFrames:2"));
    EXPECT_EQ(f.side->Button2->text(), QStringLiteral("花样[3]"));

    // Deleting scene 3 of 4 makes the old scene 4 (now index 2, three frames) current.
    f.side->b_cj_del->click();
    // The labels are numbered anew by position, so no gap is left where scene 3 was.
    EXPECT_EQ(sceneLabels(f), (QStringList{"花样[1]", "花样[2]", "花样[3]"}));
    EXPECT_EQ(f.project.currentSceneIndex, 2);
    // This proves that another scene is current: the index is 2 and the label ends in [3] both
    // before and after the delete, but the frames went from 2 to 3.
    EXPECT_EQ(f.project.frameCountShown, 3);
    EXPECT_EQ(f.timeline->StringGrid2->ColCount(), 3);
    EXPECT_EQ(f.status->panel(4), QStringLiteral("TotalFrames:3"));
    EXPECT_EQ(f.side->Button2->text(), QStringLiteral("花样[3]"));
    EXPECT_EQ(f.side->TreeView2->currentItem(), f.side->TreeView2->topLevelItem(2));

    // The first scene is emptied, never removed; the last one becomes current.
    f.side->TreeView2->setCurrentItem(f.side->TreeView2->topLevelItem(0));
    f.side->b_cj_del->click();
    EXPECT_TRUE(f.project.scenes[0].frames.empty());
    // Still three scenes, as deleting the first one only took its frames.
    EXPECT_EQ(f.project.scenes.size(), 3u);
    EXPECT_EQ(f.project.currentSceneIndex, 2);

    // A new scene is current and empty, and the timeline says so.
    f.side->b_cj_add->click();
    EXPECT_EQ(f.project.currentSceneIndex, 3);
    EXPECT_EQ(f.timeline->StringGrid1->ColCount(), 0);
    EXPECT_EQ(f.status->panel(4), QStringLiteral("TotalFrames:0"));
    // A language switch rebuilds the labels but must leave the last scene current.
    f.N3Click();
    EXPECT_EQ(sceneLabels(f), (QStringList{"Extract[1]", "Extract[2]", "Extract[3]", "Extract[4]"}));
    EXPECT_EQ(f.side->Button2->text(), QStringLiteral("Extract[4]"));
}

// A panel size, a grid of w x h cells and the origin expected for it. Each direction is worked out
// by itself: half of the spare room, or 20 in these cases when there is none.
struct CentreCase {
    const char* name;
    float panelW, panelH;
    int w, h;
    float spacing;
    float x, y;
};

void PrintTo(const CentreCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.w << " x " << c.h << " cells at " << c.spacing << " in " << c.panelW << " x " << c.panelH
        << ")";
}

// Each case sets the canvas numbers directly, so sizes that a real window could not take can be
// tested too.
class MainWindowCentring : public AppFixture, public ::testing::WithParamInterface<CentreCase> {};

TEST_P(MainWindowCentring, GridIsCentredOrKeptAMarginFromTheEdge)
{
    const CentreCase& c = GetParam();
    MainWindow& f = start();
    CanvasGeometry& cv = f.view.canvas;
    cv.panelWidth = c.panelW;
    cv.panelHeight = c.panelH;
    cv.columns = c.w;
    cv.rows = c.h;
    cv.spacing = c.spacing;
    // Called directly after the fields are set, as changing them does not move the origin by
    // itself.
    f.centreGrid();
    EXPECT_FLOAT_EQ(cv.origin.x, c.x);
    EXPECT_FLOAT_EQ(cv.origin.y, c.y);
}

// Fits: (800 - 640) / 2 = 80 across and (700 - 640) / 2 = 30 down. TooWide needs 1000 of 800, so x
// falls back to 20. ExactlyFull has no spare room and gets 20 as well, while in OddSpare a single
// spare unit is still halved to 0.5.
INSTANTIATE_TEST_SUITE_P(Centring, MainWindowCentring,
                         ::testing::Values(CentreCase{"Fits", 800, 700, 64, 64, 10, 80, 30},
                                           CentreCase{"TooWide", 800, 700, 100, 64, 10, 20, 30},
                                           CentreCase{"ExactlyFull", 640, 640, 64, 64, 10, 20, 20},
                                           CentreCase{"OddSpare", 641, 100, 64, 4, 10, 0.5f, 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, DesignPageResizeRecentresTheGrid)
{
    MainWindow& f = start();
    // A hidden widget gets its resize event only once it is shown, so without this the resizes
    // below would not reach the window's code in time.
    f.show();
    f.Panel3->resize(900, 700);
    EXPECT_FLOAT_EQ(f.view.canvas.panelWidth, 900);
    // Half of the room beside the 640 wide grid: 130.
    EXPECT_FLOAT_EQ(f.view.canvas.origin.x, (900 - 640) / 2.f);
    // The layout engine holds a geometry of its own, which has to follow the view's.
    EXPECT_FLOAT_EQ(f.project.engine->layoutGeometry.panelWidth, 900);
    f.toolbar->PageControl1->setCurrentIndex(1);
    f.Panel3->resize(1000, 700);
    // The new width is taken on every page; recentring would have moved the origin to 180, but it
    // stays at 130.
    EXPECT_FLOAT_EQ(f.view.canvas.panelWidth, 1000);
    EXPECT_FLOAT_EQ(f.view.canvas.origin.x, (900 - 640) / 2.f) << "only the design page recentres";
}

TEST_F(MainWindowTest, NewPortMovesWiringToTheNextPortThenToANewController)
{
    MainWindow& f = start();
    makeGrid(4, 4);
    // A reference to the project's own record, so the cursor values read below are those after
    // each trigger.
    ControllerType& t = f.project.controllerType;
    t.modelName = QStringLiteral("QX-B");
    // Two ports only, so the second trigger already runs past the last one.
    t.portsPerController = 2;
    t.pointsPerPort = 1024;
    t.pointsPerPortTyped = 512;
    f.project.engine->addController(0);
    ASSERT_EQ(f.project.controllers.size(), 1u);

    f.toolbar->m_newport->trigger();
    EXPECT_EQ(f.view.toolState.currentMode(), ToolSinglePoint);
    EXPECT_EQ(f.project.controllers.size(), 1u);
    EXPECT_EQ(t.cursorController, 0);
    EXPECT_EQ(t.cursorPort, 1);
    // The position is kept twice, in the controller type and in the controller; both must name
    // controller 0, port 1, point 0.
    EXPECT_EQ(f.project.controllers[0]->cursorAddress(), (PointAddress{0, 1, 0}));

    f.toolbar->m_newport->trigger();  // past the last port: a new controller
    // Asserted because the checks below index the second controller.
    ASSERT_EQ(f.project.controllers.size(), 2u);
    EXPECT_EQ(t.cursorController, 1);
    EXPECT_EQ(t.cursorPort, 0);
    EXPECT_EQ(t.cursorPoint, 0);
    EXPECT_EQ(f.project.controllers[1]->cursorAddress(), (PointAddress{1, 0, 0}));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainWindowTest, DesignPageResizeMovesTheGridCells)
{
    MainWindow& f = start();
    f.show();
    makeGrid(8, 8);
    // Sets a known width to start from. Both widths leave spare room, so the shift is half the
    // difference: (800 - 600) / 2 = 100. The height does not change, so y must not either.
    f.Panel3->resize(600, 500);
    // Kept as a copy; a reference into the sprites would show the moved cell and make the
    // difference zero.
    const Point3 before = f.project.engine->gridCells.sprites.at(0).pos;
    f.Panel3->resize(800, 500);
    const Point3 after = f.project.engine->gridCells.sprites.at(0).pos;
    EXPECT_FLOAT_EQ(after.x - before.x, 100) << "the grid stays centred";
    EXPECT_FLOAT_EQ(after.y, before.y);
}

TEST_F(MainWindowTest, ControllerTreeIsRebuiltOnTheLayoutChange)
{
    MainWindow& f = start();
    // Added behind the window's back, with no signal, so the tree can only change through the two
    // signals emitted next.
    for (const char* name : {"QX-B", "QX-C"})
        f.project.controllers.push_back(std::make_unique<Controller>(8, 1024, 512, QLatin1String(name)));
    emit f.project.changed(Project::FramesChange);
    EXPECT_EQ(f.side->TreeView1->topLevelItemCount(), 0);
    emit f.project.changed(Project::LayoutChange);
    ASSERT_EQ(f.side->TreeView1->topLevelItemCount(), 2);
    // Labels are the model name and the position counted from 1.
    EXPECT_EQ(f.side->TreeView1->topLevelItem(0)->text(0), QStringLiteral("QX-B[1]"));
    EXPECT_EQ(f.side->TreeView1->topLevelItem(1)->text(0), QStringLiteral("QX-C[2]"));

    // A change that leaves the controllers as shown keeps the ports a click
    // opened; a port that gained points is shown again.
    f.TreeView1Click(f.side->TreeView1->topLevelItem(1));
    ASSERT_EQ(f.side->TreeView1->topLevelItem(1)->childCount(), 8);
    emit f.project.changed(Project::LayoutChange);
    EXPECT_EQ(f.side->TreeView1->topLevelItem(1)->childCount(), 8);
    // Changes what the tree shows for this controller. The next layout change then rebuilds it,
    // and the opened ports are closed again: 0 children.
    f.project.controllers[1]->ports[0].sprites.resize(3);
    emit f.project.changed(Project::LayoutChange);
    EXPECT_EQ(f.side->TreeView1->topLevelItem(1)->childCount(), 0);
}

TEST_F(MainWindowTest, HiddenSelectMenuChoosesWholeOrLayeredSelection)
{
    MainWindow& f = start();
    // Puts the block button down first, so that both items have to take over from a wiring tool.
    f.toolbar->S1->trigger();
    // The layered choice comes first, so the whole selection has to set the scope back from 2 to
    // 1.
    for (auto [action, type] : {std::pair{f.toolbar->p_part_select, 2}, std::pair{f.toolbar->p_all_select, 1}}) {
        action->trigger();
        EXPECT_TRUE(f.tool(QStringLiteral("select"))->isChecked());
        EXPECT_FALSE(f.tool(QStringLiteral("block"))->isChecked());
        EXPECT_EQ(f.view.toolState.currentMode(), ToolSelect);
        EXPECT_EQ(f.view.canvas.selectScope, type);
    }
}

TEST_F(MainWindowTest, PreviewShowsAnUnstoredFrameAndRefusesOneOfAnotherSize)
{
    MainWindow& f = start();
    makeGrid(4, 5);
    f.toolbar->PageControl1->setCurrentIndex(1);
    // A 4 x 5 grid has 20 cells, and a preview must have exactly one colour for each.
    Frame preview(20, Colour{});
    // Channel values are divided by 255 for drawing: 255 becomes 1 and 51 becomes 0.2. The last
    // number expected, 0.5, is the cell's alpha.
    preview[13] = {255, 0, 51, 0};
    f.previewFrame(preview);
    EXPECT_EQ(f.project.engine->gridCells.sprites.at(13).color, (GlColour{1, 0, 0.2f, 0.5f}));
    EXPECT_TRUE(boxes.empty());

    // One cell too few, then one too many after the language switch; each is refused with its own
    // box.
    f.previewFrame(Frame(19, Colour{9, 9, 9, 9}));
    f.N3Click();
    f.previewFrame(Frame(21));
    EXPECT_EQ(boxes, (std::vector<MessageRecord>{{QStringLiteral("提示"), QStringLiteral("阅览内存越界")},
                                                 {QStringLiteral("warn"), QStringLiteral("mailto5:support@tavrino.example")}}));
    // Cell 0 still has the black of the accepted preview; the refused frame would have given it 9
    // / 255 in each colour.
    EXPECT_EQ(f.project.engine->gridCells.sprites.at(0).color, (GlColour{0, 0, 0, 0.5f})) << "nothing shown";
}
