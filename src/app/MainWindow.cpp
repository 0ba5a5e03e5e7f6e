/*
 * Builds the main window, wires its controls to handlers, and loads the settings, captions and
 * canvas defaults it starts with. Construction runs in a fixed order: widgets are made, then
 * connected, then the helper objects are created, and FormCreate fills in the state they read. A
 * language click writes the choice to the settings file, the value that comes back becomes
 * languageCode, and applyLanguage pushes captions out to the parts. Tool windows are kept in a map
 * by name and shown centred over this window. FormDestroy stops the timers and empties the
 * project, both on an accepted close and on destruction.
 */
#include "app/MainWindow.h"
#include "app/Captions.h"
#include "model/Language.h"
#include "app/CommissionTools.h"
#include "app/KeyBindings.h"
#include "app/ToolGuard.h"
#include "app/CanvasPanel.h"
#include "app/SidePanel.h"
#include "app/StatusBar.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include "model/Settings.h"
#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Captioned controls of the main window in the order lang.ini is read.
const char* const kCaptionSections[] = {
    "f1_b1", "f1_b2", "TabSheet2", "TabSheet3", "TabSheet4", "home", "b_bmp", "i_dxf", "s_addcir", "block",
    "module", "select", "delcir", "b_congdie", "b_layer", "paste", "forward", "b_cj_add", "b_cj_del", "copy2",
    "cut2", "pate2", "double", "block2", "del2", "video", "screenshot", "Animatio", "word", "layer", "stop",
    "play", "First", "last", "outdxf", "outmov", "outbmp", "oubsd", "m_newport", "m_addpix", "m_new",
    "m_open", "m_save", "m_exit", "s1", "s2", "s3", "z1",
    "testpattern", "pattern_ports", "pattern_walk", "pattern_rgbw", "outwiring", "power"};

// Caption and patterns alternate, split by "|", with ";" between the patterns of one entry: "SWF
// Files|*.swf" is one pair. Qt's own file dialogs expect "Name (*.a *.b)" entries joined by ";;",
// so this text needs converting before one of them can use it.
const char kMediaFilter[] =
    "Video/Audio/Picture Files|*.3GP;*.ASF;*.AVI;*.AVM;*.AVS;*.DAT;*.FLV;*.MKV;*.MOV;*.MP4;*.MPEG;*.MPG;*.NSV;"
    "*.OGM;*.RM;*.RMVB;*.TP;*.TS;*.VOB;*.WMV;*.AAC;*.AC3;*.APE;*.DTS;*.FLAC;*.M4A;*.MKA;*.MP2;*.MP3;*.MPA;*.MPC;"
    "*.OFR;*.OGG;*.RA;*.TTA;*.WAV;*.WMA;*SWF;*.BMP;*.GIF;*.JPEG;*.JPG;*.PNG;|MVX/TOL|*.mvx;*.tol|SWF Files|*.swf|"
    "Video Files|*.3GP;*.ASF;*.AVI;*.AVM;*.AVS;*.DAT;*.FLV;*.MKV;*.MOV;*.MP4;*.MPEG;*.MPG;*.NSV;*.OGM;*.RM;*.RMVB;"
    "*.TP;*.TS;*.VOB;*.WMV;|Audio Files|*.AAC;*.AC3;*.APE;*.DTS;*.FLAC;*.M4A;*.MKA;*.MP2;*.MP3;*.MPA;*.MPC;*.OFR;"
    "*.OGG;*.RA;*.TTA;*.WAV;*.WMA;*SWF;|Picture Files|*.BMP;*.GIF;*.JPEG;*.JPG;*.PNG;|All Files|*.*";

// The four wiring menu items have lower-case sections.
QString controlOfSection(const QString& section)
{
    // Object names are matched case-sensitively by findChild, so section "s1" has to be looked up
    // as "S1". Every other section name doubles as the object name.
    if (section == QLatin1String("s1") || section == QLatin1String("s2") || section == QLatin1String("s3") ||
        section == QLatin1String("z1"))
        return section.toUpper();
    return section;
}

int pageIndex(const QTabWidget* pages, const QString& name)
{
    // A linear search by object name rather than by position, so reordering the tabs does not
    // misplace their captions. The -1 for "no such tab" is what sends applyLanguage on to
    // findChild.
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->objectName() == name)
            return i;
    return -1;
}

}  // namespace

MainWindow::MainWindow(const AppPaths& paths, QWidget* parent) : QMainWindow(parent), m_paths(paths)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Tavrino"));
    // Set before buildUi, so the panels constructed with a reference to the project find its view
    // state already in place.
    project.viewState = &view;
    messageBox = [this](const QString& caption, const QString& text) { QMessageBox::information(this, caption, text); };
    buildUi();
    connectParts();
    connectHistory();
    // These three come after the widgets exist and before FormCreate, because FormCreate calls
    // applyLanguage, which passes over keys and guard while they are null. Made any later, they
    // would miss the first captions.
    keys = new KeyBindings(*this);
    commission = new CommissionTools(*this);
    guard = new ToolGuard(*this);
    FormCreate();
    setUpSafety();
}

MainWindow::~MainWindow()
{
    // After an accepted close this is the second run, so FormDestroy has to stay harmless when
    // repeated. It must come before the central widget is deleted, since it stops timers that
    // belong to the timeline.
    FormDestroy();
    // The parts hold references to the project, which goes before the base
    // class would delete them.
    delete takeCentralWidget();
}

void MainWindow::buildUi()
{
    status = new StatusBar(this);
    setStatusBar(status);

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Form1_client"));
    auto* col = new QVBoxLayout(central);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    toolbar = new ToolPages(central);
    col->addWidget(toolbar);

    spl2 = new QSplitter(Qt::Vertical, central);
    spl2->setObjectName(QStringLiteral("spl2"));
    spl2->setChildrenCollapsible(false);
    spl1 = new QSplitter(Qt::Horizontal, spl2);
    spl1->setObjectName(QStringLiteral("spl1"));
    spl1->setChildrenCollapsible(false);
    // The timeline is made before the side panel because SidePanel's constructor takes a reference
    // to it. The addWidget calls below settle the order on screen.
    timeline = new TimelinePanel(project, *status, spl2);
    side = new SidePanel(project, *timeline, spl1);
    Panel3 = new CanvasPanel(spl1);
    spl1->addWidget(side);
    spl1->addWidget(Panel3);
    // Index 1 is the canvas panel, so it takes the extra width when the window grows and the side
    // panel keeps its own. In spl2 index 0, the upper row, takes the extra height in the same way.
    spl1->setStretchFactor(1, 1);
    spl2->addWidget(spl1);
    spl2->addWidget(timeline);
    spl2->setStretchFactor(0, 1);
    col->addWidget(spl2, 1);
    setCentralWidget(central);

    resize(1191, 912);
    spl1->setSizes({153, 1191 - 153});
    spl2->setSizes({912, 115});
    // Centres the window in the screen area left free by task bars. With a free area of 1920 x
    // 1080 at the origin the centre is (959, 539), which puts the top left corner at (364, 84).
    if (const QScreen* s = screen()) {
        QRect r(QPoint(), size());
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

void MainWindow::connectParts()
{
    // Callables instead of values, so the panels read the language and page at the moment they
    // need them and no update has to be sent when either changes.
    side->lang = [this] { return languageCode; };
    timeline->page = [this] { return currentPage(); };
    connect(timeline, &TimelinePanel::repaintRequested, Panel3, qOverload<>(&QWidget::update));
    connect(Panel3, &CanvasPanel::resized, this, &MainWindow::Panel3Resize);

    ToolPages& t = *toolbar;
    connect(t.home, &QToolButton::clicked, this, &MainWindow::homeClick);
    connect(t.m_new, &QAction::triggered, this, &MainWindow::m_newClick);
    connect(t.m_open, &QAction::triggered, this, &MainWindow::m_openClick);
    connect(t.m_save, &QAction::triggered, this, &MainWindow::m_saveClick);
    connect(t.m_exit, &QAction::triggered, this, &MainWindow::m_exitClick);
    connect(t.N2, &QAction::triggered, this, &MainWindow::N2Click);
    connect(t.N3, &QAction::triggered, this, &MainWindow::N3Click);
    connect(t.PageControl1, &QTabWidget::currentChanged, this, &MainWindow::PageControl1Change);

    // The button is looked up by name once, here, so the toolbar must already be built and the
    // name must match exactly; a misspelt one is not caught by the compiler.
    auto onClick = [this](const char* name, void (MainWindow::*handler)()) {
        connect(tool(QLatin1String(name)), &QToolButton::clicked, this, handler);
    };
    onClick("b_bmp", &MainWindow::b_bmpClick);
    onClick("i_dxf", &MainWindow::i_dxfClick);
    onClick("s_addcir", &MainWindow::s_addcirClick);
    onClick("block", &MainWindow::blockClick);
    onClick("module", &MainWindow::moduleClick);
    onClick("select", &MainWindow::selectClick);
    onClick("b_congdie", &MainWindow::stackedClick);
    onClick("Animatio", &MainWindow::AnimatioClick);
    onClick("oubsd", &MainWindow::oubsdClick);
    onClick("outdxf", &MainWindow::outdxfClick);
    onClick("outbmp", &MainWindow::outbmpClick);
    onClick("video", &MainWindow::videoClick);
    onClick("screenshot", &MainWindow::screenshotClick);
    onClick("word", &MainWindow::wordClick);
    connect(t.p_all_select, &QAction::triggered, this, &MainWindow::p_all_selectClick);
    connect(t.p_part_select, &QAction::triggered, this, &MainWindow::p_part_selectClick);
    connect(t.m_newport, &QAction::triggered, this, &MainWindow::m_newportClick);
    connect(t.m_addpix, &QAction::triggered, this, &MainWindow::m_addpixClick);
    int pattern = 1;
    // The counter is copied into each lambda as p, giving S1 1, S2 2, S3 3 and Z1 4. Capturing it
    // by reference would leave the lambdas with a dangling variable once this method returns.
    for (QAction* a : {t.S1, t.S2, t.S3, t.Z1})
        connect(a, &QAction::triggered, this, [this, p = pattern++] { wiringPatternClick(p); });

    connect(tool(QStringLiteral("play")), &QToolButton::clicked, timeline, &TimelinePanel::playClick);
    connect(tool(QStringLiteral("stop")), &QToolButton::clicked, timeline, &TimelinePanel::stopClick);
    connect(tool(QStringLiteral("First")), &QToolButton::clicked, timeline, &TimelinePanel::FirstClick);
    connect(tool(QStringLiteral("last")), &QToolButton::clicked, timeline, &TimelinePanel::lastClick);
}

void MainWindow::FormCreate()
{
    if (QImageReader picture(m_paths.curFile(QStringLiteral("Morvex.bmp"))); picture.canRead())
        toolbar->home->setIcon(QPixmap::fromImage(picture.read()));
    languageCode = QStringLiteral("cn");
    project.frameCountShown = 0;
    project.lastFrameNumber = 0;

    Filename = m_paths.configFile;
    const settings::Config cfg = settings::readConfig(Filename);
    languageCode = cfg.languageCode;
    supportEmail = cfg.supportEmail;
    // Shifting by 20 turns megabytes into bytes: 64 becomes 67108864.
    project.setHistoryBudget(cfg.historyMegabytes << 20);
    // A damaged settings or caption file still starts the program on its
    // defaults; the user learns which file and line to mend.
    QStringList problems = cfg.problems + settings::LangFile(m_paths.langFile).problems();
    for (const QString& p : problems)
        qWarning("%s", qUtf8Printable(p));
    // Shown for 30 seconds, since the timeout is in milliseconds.
    if (!problems.isEmpty())
        statusBar()->showMessage(problems.join(QStringLiteral("; ")), 30000);
    (lang::chinese(languageCode) ? toolbar->N2 : toolbar->N3)->setChecked(true);

    applyLanguage(languageCode);
    project.grid.deepestLayer = 0;
    // A cursor file that does not load leaves the panel's present cursor alone.
    if (auto c = loadCursor(QStringLiteral("12.cur")))
        Panel3->setCursor(*c);

    // The geometry is filled in before chs, which makes the canvas view, so the view never starts
    // from unset values. Panel3's size here is the one it has before the window is first laid out
    // on screen.
    CanvasGeometry& cv = view.canvas;
    cv.panelWidth = float(Panel3->width());
    cv.panelHeight = float(Panel3->height());
    cv.rows = 64;
    cv.columns = 64;
    cv.pointSize = 5;
    cv.spacing = 10;
    cv.selectScope = 0;
    cv.stackedPlacement = false;
    cv.editedChannel = 0;
    chs();
    mediaFilter = QString::fromLatin1(kMediaFilter);
    set_bottom();
}

void MainWindow::FormDestroy()
{
    // Timers go first, so no tick can reach the project while it is being emptied.
    timeline->Timer1->stop();
    timeline->areaTimer->stop();
    project.frameCountShown = 0;
    // Cleared before reset, so nothing the reset does can upload to the canvas view. A caller that
    // goes on working, as freshCanvas does, must call chs afterwards to get a view again.
    project.view = nullptr;
    project.reset();
    view.toolState = ToolState();
    view.canvas.stackedPlacement = false;
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    // Ignoring the event keeps the window open with the project untouched. The steps below cannot
    // be taken back, so they wait until the user has saved or dropped the changes.
    if (!maybeSave()) {
        e->ignore();
        return;
    }
    // Must precede FormDestroy, while the project and the window's state are still whole.
    windowClosing();
    FormDestroy();
    QMainWindow::closeEvent(e);
}

void MainWindow::applyLanguage(const QString& lang)
{
    const settings::LangFile ini(m_paths.langFile);
    for (const char* s : kCaptionSections) {
        const QString section = QLatin1String(s);
        const QString caption = ini.caption(section, lang);
        const QString name = controlOfSection(section);
        // A tab's text belongs to the tab widget and not to the page, so pages are tried first and
        // captioned by index. Sections that match neither a tab nor an object are passed over
        // silently.
        if (const int tab = pageIndex(toolbar->PageControl1, name); tab >= 0) {
            toolbar->PageControl1->setTabText(tab, caption);
            continue;
        }
        if (QObject* o = findChild<QObject*>(name))
            setCaption(o, caption);
    }
    // The hints are copied from the buttons' texts, so this has to follow the loop that has just
    // set them.
    timeline->setPlayerHints(tool(QStringLiteral("play"))->text(), tool(QStringLiteral("stop"))->text(),
                             tool(QStringLiteral("First"))->text(), tool(QStringLiteral("last"))->text());
    side->refreshControllerTree2();
    // Undo and redo carry the command's name after their caption.
    updateHistoryActions();
    safetyCaptions();
    if (keys)
        keys->applyLanguage(lang);
    if (guard)
        guard->applyLanguage(lang);
    // Comes last, once the captions it has to fit are final.
    toolbar->fitCaptions();
}

void MainWindow::N2Click()
{
    // languageCode takes what writeLanguage returns and not the "cn" passed in, so the checked
    // menu item and the captions agree with that result.
    languageCode = settings::writeLanguage(m_paths.configFile, QStringLiteral("cn"));
    (lang::chinese(languageCode) ? toolbar->N2 : toolbar->N3)->setChecked(true);
    applyLanguage(languageCode);
}

void MainWindow::N3Click()
{
    languageCode = settings::writeLanguage(m_paths.configFile, QStringLiteral("en"));
    (lang::chinese(languageCode) ? toolbar->N2 : toolbar->N3)->setChecked(true);
    applyLanguage(languageCode);
}

void MainWindow::homeClick()
{
    // The two offsets add up to 8 pixels right and 100 down from the window's top left corner:
    // with that corner at (300, 200) the menu opens at (308, 300).
    toolbar->PopupMenu1->popup(mapToGlobal(QPoint(8, 40)) + QPoint(0, 60));
}

void MainWindow::m_newClick()
{
    newClick();
}

void MainWindow::m_openClick()
{
    open();
}

void MainWindow::m_saveClick()
{
    saveClick();
}

void MainWindow::m_exitClick()
{
    // Goes through closeEvent, so Exit asks about unsaved changes just like the title bar's
    // button.
    close();
}

int MainWindow::currentPage() const
{
    return toolbar->PageControl1->currentIndex();
}

QToolButton* MainWindow::tool(const QString& name) const
{
    return toolbar->tool(name);
}

// The controller under the cursor, or null when the index is negative or past the end: with three
// controllers, both -1 and 3 give null. Callers have to check. The sign is tested before the cast,
// which would turn -1 into a huge number.
Controller* MainWindow::currentController()
{
    const int c = project.controllerType.cursorController;
    if (c < 0 || size_t(c) >= project.controllers.size())
        return nullptr;
    return project.controllers[size_t(c)].get();
}

void MainWindow::showGuidance()
{
    const lang::Message m = lang::message(languageCode, QStringLiteral("新建或打开项目"), QStringLiteral("New or Open project"));
    messageBox(m.caption, m.text);
}

void MainWindow::showError(int n, const QString& chineseText)
{
    // The number is filled in before the address is appended, so a "%" in the address is never
    // taken for a placeholder. Operation 3 gives "mailto3:" followed by the address.
    const lang::Message m = lang::message(languageCode, chineseText, QStringLiteral("mailto%1:").arg(n) + supportEmail);
    messageBox(m.caption, m.text);
}

void MainWindow::AnimatioClick()
{
    showToolWindow(QStringLiteral("TForm11"));
}

void MainWindow::oubsdClick()
{
    showToolWindow(QStringLiteral("TForm10"));
}

void MainWindow::registerToolWindow(const QString& name, QWidget* window)
{
    // The map holds QPointers, so a window deleted elsewhere reads back as null instead of
    // dangling. Registering a name again replaces the earlier entry.
    m_toolWindows.insert(name, window);
    if (keys && window)
        keys->watch(window);
}

WindowContext MainWindow::windowContext()
{
    // The language and message box go in as lambdas that look at this window when called, so a
    // later language change or a replaced messageBox takes effect in tool windows already made.
    // They capture this, so the context must not be used after the window is gone.
    return {project, view, [this] { return languageCode; },
            [this](const QString& caption, const QString& text) { messageBox(caption, text); }, m_paths, this};
}

QWidget* MainWindow::toolWindow(const QString& name) const
{
    return m_toolWindows.value(name);
}

bool MainWindow::showToolWindow(const QString& name)
{
    QWidget* w = toolWindow(name);
    if (!w)
        return false;
    // Sized first, because the centring below works from the final width and height.
    w->adjustSize();
    QRect r(QPoint(), w->size());
    r.moveCenter(frameGeometry().center());
    w->move(r.topLeft());
    w->show();
    // For a window that is already open but covered, show() changes nothing; raising and
    // activating bring it forward with the keyboard focus.
    w->raise();
    w->activateWindow();
    return true;
}

std::optional<QCursor> MainWindow::loadCursor(const QString& name) const
{
    QImageReader reader(m_paths.curFile(name));
    const QImage img = reader.read();
    if (img.isNull())
        return std::nullopt;
    // No hot spot is given, so Qt puts it at the picture's centre: (16, 16) for a 32 x 32 cursor.
    return QCursor(QPixmap::fromImage(img));
}
