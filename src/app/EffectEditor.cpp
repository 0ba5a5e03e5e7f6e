/*
 * A floating tool window that collects a list of colours from ramps, a gradient, typed numbers or
 * a file, and makes frames of the project from it. m_editor owns the list and the insertion point;
 * the grid and the count only mirror them, so a method that changes the list ends by refreshing
 * both, mostly through setFrameRect. The generator actions pass the list, the beat and the edited
 * channel to the project. FormShow takes the canvas size and the language over again at each
 * showing.
 */
#include "document/ProjectOutputs.h"
#include "app/Captions.h"
#include "model/Language.h"
#include "app/EffectEditor.h"
#include "app/EffectEditorWidgets.h"
#include "document/Project.h"
#include "model/Settings.h"
#include "model/errors.h"
#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>

EffectEditor::EffectEditor(const WindowContext& context, std::function<void()> showCursorFrame)
    : QWidget(context.owner, Qt::Tool | Qt::WindowStaysOnTopHint),
      m_context(context),
      m_showCursorFrame(std::move(showCursorFrame))
{
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("效果编辑"));
    // Message boxes and choosers go through replaceable functions, so the editor can be driven
    // without opening a dialog.
    messageBox = [this](const QString& caption, const QString& text) { QMessageBox::information(this, caption, text); };
    chooseColour = [this](const QColor& initial) { return QColorDialog::getColor(initial, this); };
    chooseOpenFile = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("CLI (*.cli)"));
    };
    chooseSaveFile = [this] {
        QFileDialog d(this);
        d.setAcceptMode(QFileDialog::AcceptSave);
        // The cli filter is preselected although it stands second. The default suffix is added
        // only to a name without one: "warm" becomes "warm.cli", while "warm.txt" stays as typed.
        d.setNameFilters({QStringLiteral("txt (*.txt)"), QStringLiteral("cli (*.cli)")});
        d.selectNameFilter(QStringLiteral("cli (*.cli)"));
        d.setDefaultSuffix(QStringLiteral("cli"));
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return QString();
        return d.selectedFiles().first();
    };
    // buildUi has to come first, since the other two use the widgets it makes.
    buildUi();
    connectUi();
    FormCreate();
}

EffectEditor::~EffectEditor() = default;

void EffectEditor::connectUi()
{
    // The grid reports the position relative to its viewport, so the viewport has to map it;
    // mapping from the grid itself would shift the menu by the grid's frame.
    connect(StringGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(at)); });
    connect(StringGrid1, &ColourListGrid::mouseDown, this, &EffectEditor::StringGrid1MouseDown);
    connect(N1, &QAction::triggered, this, &EffectEditor::N1Click);
    connect(N2, &QAction::triggered, this, &EffectEditor::N2Click);
    connect(N3, &QAction::triggered, this, &EffectEditor::N3Click);
    connect(f11_open, &QPushButton::clicked, this, &EffectEditor::f11_openClick);
    connect(f11_save, &QPushButton::clicked, this, &EffectEditor::f11_saveClick);
    connect(f11_del, &QPushButton::clicked, this, &EffectEditor::f11_delClick);
    connect(f11_clear, &QPushButton::clicked, this, &EffectEditor::f11_clearClick);
    connect(f11_close, &QPushButton::clicked, this, &EffectEditor::f11_closeClick);
    connect(PageControl1, &QTabWidget::currentChanged, this, &EffectEditor::PageControl1Change);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &EffectEditor::ComboBox2Change);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &EffectEditor::ComboBox1Change);
    connect(Button5, &QPushButton::clicked, this, &EffectEditor::Button5Click);
    for (QLineEdit* e : {Edit4, Edit5, Edit6})
        connect(e, &QLineEdit::textChanged, this, &EffectEditor::EditRGBChange);
    connect(Action[0], &QAction::triggered, this, &EffectEditor::Action1Execute);
    connect(Action[1], &QAction::triggered, this, &EffectEditor::Action2Execute);
    connect(Action[2], &QAction::triggered, this, &EffectEditor::Action3Execute);
    connect(Action[3], &QAction::triggered, this, &EffectEditor::Action4Execute);
    // The array counts from 0 and the names from 1, so Image[28] is the one Image29Click serves.
    connect(Image[28], &NudgeImage::clicked, this, &EffectEditor::Image29Click);
    // The swatches act on the press, not on a full click, which is why pickShapeColour has to deal
    // with the release itself.
    connect(Shape1, &NudgeImage::pressed, this, &EffectEditor::Shape1MouseDown);
    connect(Shape2, &NudgeImage::pressed, this, &EffectEditor::Shape2MouseDown);
    connect(Shape3, &NudgeImage::pressed, this, &EffectEditor::Shape3MouseDown);
    // A click on the frame around Image4 adds the same ramp.
    Panel4->installEventFilter(this);
    // The generator keys work while a number field has the focus; a line
    // edit would otherwise take Ctrl+A (select all) and Ctrl+D for itself.
    for (QLineEdit* edit : findChildren<QLineEdit*>())
        edit->installEventFilter(this);
}

// Serves two kinds of watched object: the line edits, for the generator shortcuts, and Panel4,
// which acts as a button.
bool EffectEditor::eventFilter(QObject* o, QEvent* e)
{
    // Qt first asks the focused widget whether it wants a key for itself. Ignoring the event and
    // returning true keeps the question from the line edit, so the key goes on as a shortcut. Keys
    // that match no action reach the field as usual.
    if (e->type() == QEvent::ShortcutOverride) {
        const QKeySequence typed(static_cast<QKeyEvent*>(e)->keyCombination());
        for (const QAction* a : Action)
            if (a->shortcut() == typed) {
                e->ignore();
                return true;
            }
    }
    if (o == Panel4 && e->type() == QEvent::MouseButtonPress)
        return true;  // the panel takes the press, so the release comes back to it
    // Only the left button adds the ramp, although a press of any button is taken above.
    if (o == Panel4 && e->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
        rampClick(true, 10);
    return QWidget::eventFilter(o, e);
}

bool EffectEditor::cn() const
{
    return lang::chinese(m_context.language());
}

// The language is asked for at each message, so caption and text follow a switch without
// applyLanguage having run.
void EffectEditor::say(const QString& chinese, const QString& english)
{
    if (cn())
        messageBox(QStringLiteral("提示"), chinese);
    else
        messageBox(QStringLiteral("warn"), english);
}

// Gives the field's number, or shows a message and gives nothing. "12" and "0" pass; an empty
// field, "-3" and a number too large for an int are refused. Callers only have to stop on an empty
// result, as the user has been told.
std::optional<int> EffectEditor::number(QLineEdit* edit, const QString& field)
{
    bool ok = false;
    const int n = edit->text().toInt(&ok);
    if (ok && n >= 0)
        return n;
    say(QStringLiteral("“%1”须填一个整数").arg(field), QStringLiteral("\"%1\" must be a whole number").arg(field));
    return std::nullopt;
}

// The item's text is itself the value, so the entries of ComboBox2 must be plain numbers; toInt()
// gives 0 for anything else.
int EffectEditor::fineness() const
{
    return ComboBox2->currentText().toInt();
}

// FormShow runs before the base class handles the event, so the ramps, the list and the captions
// are up to date when the window appears.
void EffectEditor::showEvent(QShowEvent* e)
{
    FormShow();
    QWidget::showEvent(e);
}

// Rows with one name use it for both control and language section; the empty control name is the
// window, whose title comes from f11_title. The tabs and combo items are no objects with a name,
// so they are set one by one by position.
void EffectEditor::applyLanguage(const QString& lang)
{
    const settings::LangFile ini(m_context.paths.langFile);
    const auto caption = [&](const char* section) { return ini.caption(QLatin1String(section), lang); };
    // The title, the action list and the colour list's menu follow too.
    applyCaptions(this, ini, lang,
                  {{"f11_g1"}, {"f11_l1"}, {"f11_open"}, {"f11_save"}, {"f11_del"}, {"f11_clear"}, {"f11_g2"}, {"f11_g3"},
                   {"f11_g4"}, {"f11_l2"}, {"f11_l3"}, {"f11_l4"}, {"f11_l5"}, {"f11_close"}, {"", "f11_title"},
                   {"N1", "f11_N1"}, {"N2", "f11_N2"}, {"N3", "f11_N3"}});
    PageControl1->setTabText(0, caption("f11_TabSheet1"));
    PageControl1->setTabText(1, caption("f11_TabSheet2"));
    // The custom tab alone falls back to its Chinese caption.
    PageControl1->setTabText(2, ini.caption(QStringLiteral("f11_TabSheet3"), lang, QStringLiteral("自选")));
    // The step is read by no operation: shown, but saying so.
    Edit2->setToolTip(caption("f11_l3").trimmed() + caption("tip_unavailable"));
    // Only the texts change. The current index stays, so the chosen mode survives a language
    // switch and ComboBox1Change is not called.
    ComboBox1->setItemText(0, caption("f11_push"));
    ComboBox1->setItemText(1, caption("f11_whole"));
    m_lg = lang;
}

// Push mode, index 0, offers four directions. The other mode needs one button, so the first
// changes its picture and the rest are hidden. Action1Execute makes the same distinction when the
// first action runs.
void EffectEditor::ComboBox1Change()
{
    const bool push = ComboBox1->currentIndex() == 0;
    Button[0]->setEnabled(true);
    Button[0]->setIcon(actionGlyph(push ? 0 : 13));
    for (size_t i = 1; i < 4; ++i) {
        Button[i]->setVisible(push);
        Button[i]->setEnabled(push);
    }
}

void EffectEditor::f11_closeClick()
{
    close();
}

// Sets the state the signals have not produced yet: ramps for the first tab, appending as the
// insertion mode, and swatch and gradient pictures drawn from the fields' starting values.
void EffectEditor::FormCreate()
{
    StringGrid1->mouse_num = 0;
    m_editor.currentFrameNumber = 0;
    m_editor.insertAt = effects::kAppend;
    buildRamps(false);
    N1Click();
    ComboBox1Change();
    EditRGBChange();
    drawGradient();
}

void EffectEditor::FormShow()
{
    const CanvasGeometry& c = m_context.view.canvas;
    // generate passes m_editor.canvasFrame to the project, so it has to match the current rows and
    // columns before an action can run.
    m_editor.resize_canvas(c.rows, c.columns);
    setFrameRect();
    PageControl1Change();
    applyLanguage(m_context.language());
}

// Tab 0 shows the single-channel ramps and tab 1 the full ones. The custom tab shows none, so the
// ramps built last are left standing.
void EffectEditor::PageControl1Change()
{
    const int tab = PageControl1->currentIndex();
    if (tab == 0 || tab == 1)
        buildRamps(tab == 1);
}

// On the custom tab only the gradient is redrawn. The ramps catch up when the user goes back to a
// ramp tab, since that change builds them with the fineness then chosen.
void EffectEditor::ComboBox2Change()
{
    PageControl1Change();
    drawGradient();
}

// Builds the 14 ramps once and keeps them, so a click adds just the colours pictured. m_rampsFull
// records which set m_ramps holds, and rampClick compares it with the set it needs.
void EffectEditor::buildRamps(bool full)
{
    const int n = fineness();
    m_ramps = full ? effects::rampEndColour(n) : effects::rampStartColour(n);
    m_rampsFull = full;
    const std::array<int, 14>& images = rampImages(full);
    for (size_t k = 0; k < 14; ++k) {
        // rampImages counts images from 1: number 4 is Image[3].
        NudgeImage* img = Image[size_t(images[k] - 1)];
        img->setPicture(rampPicture(m_ramps[k], img->size()));
    }
}

// Image29Click computes the gradient again from the same two swatches and the same fineness, so
// the picture shows what a click will add. Whatever changes one of the three has to call this.
void EffectEditor::drawGradient()
{
    NudgeImage* img = Image[28];
    img->setPicture(rampPicture(effects::gradient(shapeColour(Shape1), shapeColour(Shape2), fineness()), img->size()));
}

Colour EffectEditor::shapeColour(const NudgeImage* shape)
{
    const QColor c = shape->colour();
    // A swatch holds only red, green and blue, so the fourth part of the colour is 0.
    return Colour{uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()), 0};
}

uint8_t EffectEditor::channel() const
{
    return m_context.view.canvas.editedChannel;
}

bool EffectEditor::sceneEmpty() const
{
    return m_context.project.currentScene().frames.empty();
}

void EffectEditor::rampClick(bool full, int ramp)
{
    // The images of a tab are only reachable while it is shown, so its ramps
    // are the ones built; this keeps a direct call honest too.
    if (full != m_rampsFull)
        buildRamps(full);
    // Only the single ramps depend on the edited channel and can be refused. After a refusal the
    // user is told what to choose, and the grid is not refreshed.
    if (full) {
        m_editor.add_full_ramp(m_ramps, ramp);
    } else if (m_editor.add_single_ramp(m_ramps, ramp, channel()) == effects::ColourEditor::Added::NeedWhite) {
        say(QStringLiteral("白色通道请选择单白色"), QStringLiteral("W CH please select W Color"));
        return;
    }
    setFrameRect();
}

void EffectEditor::Image29Click()
{
    m_editor.add_gradient(shapeColour(Shape1), shapeColour(Shape2), fineness());
    setFrameRect();
}

void EffectEditor::pickShapeColour(NudgeImage* shape)
{
    const QColor c = chooseColour(shape->colour());
    // The press opened a modal dialog, so the release may have gone there and not to the swatch.
    // This stands before the test for a cancelled dialog because the swatch needs it either way.
    shape->releaseIfUp();
    if (!c.isValid())
        return;
    // Rebuilt from the three parts, so any alpha value from the dialog is dropped.
    shape->setColour(QColor(c.red(), c.green(), c.blue()));
    // Each setText that changes a field runs EditRGBChange, so going from 10, 20, 30 to 200, 0, 0
    // the swatch passes through 200, 20, 30 and 200, 0, 30 before it is right. c is a copy, so
    // these steps do not disturb it.
    if (shape == Shape3) {
        Edit4->setText(QString::number(c.red()));
        Edit5->setText(QString::number(c.green()));
        Edit6->setText(QString::number(c.blue()));
    } else {
        drawGradient();
    }
}

void EffectEditor::Shape1MouseDown()
{
    pickShapeColour(Shape1);
}

void EffectEditor::Shape2MouseDown()
{
    pickShapeColour(Shape2);
}

void EffectEditor::Shape3MouseDown()
{
    pickShapeColour(Shape3);
}

void EffectEditor::EditRGBChange()
{
    // While a field is being retyped (empty) the swatch keeps its colour.
    bool okR = false, okG = false, okB = false;
    const int r = Edit4->text().toInt(&okR), g = Edit5->text().toInt(&okG), b = Edit6->text().toInt(&okB);
    // Values above 255 wrap: 256 gives 0 and 300 gives 44. The fields keep the number as typed.
    if (okR && okG && okB)
        Shape3->setColour(QColor(r % 256, g % 256, b % 256));
}

void EffectEditor::Button5Click()
{
    // Each field is read only if the one before it was good, and an empty result is handed down
    // the chain. So the user gets one message, for the first bad field, and a filled n proves that
    // r, g and b are filled too.
    const std::optional<int> r = number(Edit4, QStringLiteral("R")), g = r ? number(Edit5, QStringLiteral("G")) : r,
                             b = g ? number(Edit6, QStringLiteral("B")) : g,
                             n = b ? number(Edit7, QStringLiteral("NUM")) : b;
    if (!n)
        return;
    try {
        // The typed numbers go in unwrapped beside the swatch's wrapped colour; custom_colour
        // makes the colour for the edited channel from them. n is how many times it is added.
        m_editor.add_custom(effects::custom_colour(*r, *g, *b, shapeColour(Shape3), channel()), *n);
    } catch (const TavrinoError& e) {
        refused(QStringLiteral("颜色太多"), e);
        return;
    }
    setFrameRect();
}

void EffectEditor::N1Click()
{
    m_editor.N1();
    Edit8->setText(lang::pick(m_lg, QStringLiteral("末尾追加"), QStringLiteral("Append at the end")));
}

// Takes the column that is current when the menu item is chosen. A later click on another column
// fills the number fields but does not pass a new insertion point.
void EffectEditor::N2Click()
{
    const int c = StringGrid1->Col();
    m_editor.N2(c);
    Edit8->setText(lang::pick(m_lg, QString::number(c) + QStringLiteral("前插入"),
                              QStringLiteral("Insert before %1").arg(c)));
}

void EffectEditor::N3Click()
{
    const int c = StringGrid1->Col();
    m_editor.N3(c);
    Edit8->setText(lang::pick(m_lg, QString::number(c + 1) + QStringLiteral("后插入"),
                              QStringLiteral("Insert after %1").arg(c + 1)));
}

// The Chinese message puts a heading above the core's text; the English one shows the core's text
// alone, so that text has to make sense by itself.
void EffectEditor::refused(const QString& chinese, const TavrinoError& e)
{
    // The core's text names the file or the limit.
    say(chinese + QLatin1Char('\n') + e.message(), e.message());
}

void EffectEditor::f11_openClick()
{
    const QString path = chooseOpenFile();
    if (path.isEmpty())
        return;
    // The file is read into a list of its own, so an unreadable one leaves the editor's colours
    // untouched. Inserting has a separate try block because it fails for another reason and needs
    // another message.
    effects::ColourList colours;
    qint64 padded = 0;
    try {
        colours = effects::load_cli(path, &padded);
    } catch (const TavrinoError& e) {
        refused(QStringLiteral("颜色文件读取失败"), e);
        return;
    }
    try {
        m_editor.insert_colours(colours);
    } catch (const TavrinoError& e) {
        refused(QStringLiteral("颜色太多"), e);
        return;
    }
    // The grid is brought up to date before the message box, which waits for the user, so the
    // loaded colours are already there behind it. setFrameRect then settles the selection and the
    // count.
    StringGrid1->setColCount(int(m_editor.Tcolortlist.size()));
    StringGrid1->setCol(m_editor.currentFrameNumber - 1);
    // A file that declares 10 colours but holds 7 gives padded = 3.
    if (padded > 0)
        say(QStringLiteral("调入完成。文件比它声明的颜色数短，缺少的 %1 个颜色按黑色补上").arg(padded),
            QStringLiteral("Loading complete. The file is shorter than the colour count it declares; the %1 missing "
                           "colours were added as black")
                .arg(padded));
    else
        say(QStringLiteral("调入完成"), QStringLiteral("Loading complete"));
    setFrameRect();
}

void EffectEditor::f11_saveClick()
{
    const QString path = chooseSaveFile();
    if (path.isEmpty())
        return;
    try {
        // The path decides the format, not the filter chosen in the dialog.
        switch (effects::save_kind(path)) {
        case effects::SaveKind::Txt:
            effects::save_txt(path, m_editor.Tcolortlist);
            break;
        case effects::SaveKind::Cli:
            effects::save_cli(path, m_editor.Tcolortlist);
            say(QStringLiteral("保存完成"), QStringLiteral("Saving complete"));
            break;
        case effects::SaveKind::None:
            break;
        }
    } catch (const TavrinoError& e) {
        refused(QStringLiteral("颜色文件保存失败"), e);
    }
}

void EffectEditor::f11_delClick()
{
    if (m_editor.Tcolortlist.empty())
        return;
    // The selection is read before the deletion, because its column numbers refer to the list as
    // it still is.
    const auto [first, last] = StringGrid1->selectedColumns();
    // The editor is also told whether the current scene has no frames yet, here and in
    // f11_clearClick.
    m_editor.delete_columns(first, last, sceneEmpty());
    // setFrameRect is not used here, as it would also move the grid to the editor's selected
    // column.
    StringGrid1->setColCount(int(m_editor.Tcolortlist.size()));
    // The count and the grid's state follow the shorter list.
    Edit3->setText(QString::number(m_editor.Tcolortlist.size()));
    CellDraw();
}

void EffectEditor::f11_clearClick()
{
    m_editor.clear(sceneEmpty());
    setFrameRect();
}

// All generator actions end here. With no colours nothing happens and no message is shown; a bad
// beat is reported by number(). The edit goes to the project, and the colour list stays as it is
// for the next run.
void EffectEditor::generate(effects::Generator g)
{
    if (m_editor.Tcolortlist.empty())
        return;
    // The field's own label names it in the message, so the name is in the language last applied.
    const std::optional<int> beat = number(Edit1, f11_l4->text());
    if (!beat)
        return;
    try {
        m_context.project.runGenerator(g, m_editor.canvasFrame, m_editor.Tcolortlist, *beat, m_context.view.canvas.editedChannel);
        // The canvas shows the built frames at once, not after a click on the timeline.
        m_showCursorFrame();
    } catch (const TavrinoError& e) {
        // A beat too large for memory is refused before any frame is made.
        refused(QStringLiteral("节拍太大"), e);
        return;
    } catch (const std::bad_alloc&) {
        // Frames written before memory ran out stay; the timeline shows them.
        say(QStringLiteral("内存不足，帧未能全部生成"), QStringLiteral("Out of memory: not every frame was made"));
    }
    // The timeline follows the project's change signal.
}

bool EffectEditor::pushMode() const
{
    // Decided by position, because applyLanguage replaces the item texts.
    return ComboBox1->currentIndex() == 0;
}

void EffectEditor::Action1Execute()
{
    generate(pushMode() ? effects::Generator::Left : effects::Generator::Whole);
}

// The button is hidden outside push mode, but the action still has its shortcut, so the mode is
// tested again here and in the two actions below.
void EffectEditor::Action2Execute()
{
    if (pushMode())
        generate(effects::Generator::Right);
}

void EffectEditor::Action3Execute()
{
    if (pushMode())
        generate(effects::Generator::Up);
}

void EffectEditor::Action4Execute()
{
    if (pushMode())
        generate(effects::Generator::Down);
}

void EffectEditor::StringGrid1MouseDown(Qt::MouseButton button)
{
    // A column of -1 turns into a huge unsigned number, so the one comparison below rejects both
    // no column and a column past the list's end.
    const size_t col = size_t(StringGrid1->Col());
    if (button != Qt::LeftButton || col >= m_editor.Tcolortlist.size())
        return;
    const Colour c = m_editor.Tcolortlist[col];
    // Copies the clicked colour into the number fields; their change signals then colour Shape3,
    // so the swatch needs no call of its own.
    Edit4->setText(QString::number(c.r));
    Edit5->setText(QString::number(c.g));
    Edit6->setText(QString::number(c.b));
}

// Brings the grid in line with m_editor after the list changed. The column count is set before the
// current column, since the column to select may be one just added.
void EffectEditor::setFrameRect()
{
    const int count = int(m_editor.Tcolortlist.size());
    StringGrid1->setColCount(count);
    StringGrid1->setCol(m_editor.selected_column());
    Edit3->setText(QString::number(count));
    CellDraw();
}

// Passes the grid's column count on to its model, so setColCount must have run before. The grid is
// enabled from two colours up; with one or none it takes no clicks and offers no menu.
void EffectEditor::CellDraw()
{
    StringGrid1->listModel()->setColumns(StringGrid1->ColCount());
    StringGrid1->setEnabled(m_editor.Tcolortlist.size() >= 2);
}
