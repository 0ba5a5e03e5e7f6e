/*
 * Turns the frame-editing clicks of the edit page, the dialogs and the timeline grids' pop-up
 * menus into edits of the current scene. A page button opens its dialog by name when there is
 * something to work on, and the dialog's action button hands the typed numbers to the project.
 * Apart from the multiply entry, the pop-up items skip the dialog and take their range from the
 * selected columns. Both routes run the edit inside guarded(), so a refusal becomes a message box
 * and the steps after the refused call do not run. Separately, the area tool's tick recolours the
 * grid sprites in two alternating states until its timer is stopped.
 */
#include "app/FrameEditor.h"
#include "model/Language.h"
#include "document/Project.h"
#include "layout/CanvasGestures.h"
#include "app/TimelineGrid.h"
#include "app/TimelinePanel.h"
#include "app/WidgetHelpers.h"
#include "frames/FrameOps.h"
#include "layout/LayoutEngine.h"
#include "model/Settings.h"
#include "model/ViewSink.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <new>

using frames::Field;

// The body must read m_specs, because fields has already been moved from. One label and one edit
// are appended per spec, so an index means the same field in m_specs, m_labels and m_edits;
// number() and showEvent() rely on that.
FrameDialog::FrameDialog(const WindowContext& context, const char* name, const QString& title, std::vector<FieldSpec> fields,
                         std::pair<QString, QString> action, std::pair<QString, QString> other, bool translated)
    : QWidget(context.owner, Qt::Tool | Qt::WindowStaysOnTopHint),
      m_context(context),
      m_specs(std::move(fields)),
      m_actionName(action.first),
      m_otherName(other.first),
      m_translated(translated)
{
    setObjectName(QLatin1String(name));
    setWindowTitle(title);
    auto* grid = new QGridLayout(this);
    int row = 0;
    for (const FieldSpec& f : m_specs) {
        auto* label = new QLabel(f.caption, this);
        label->setObjectName(f.label);
        m_labels.push_back(label);
        m_edits.push_back(digitsEdit(this, f.edit, f.text));
        grid->addWidget(label, row, 0);
        // The increment belongs to the second call, so that label and edit share a row. After the
        // loop row is the first free one: with three fields the buttons land in row 3.
        grid->addWidget(m_edits.back(), row++, 1);
    }
    auto* buttons = new QHBoxLayout;
    m_action = named(new QPushButton(action.second, this), action.first);
    m_other = named(new QPushButton(other.second, this), other.first);
    buttons->addStretch(1);
    buttons->addWidget(m_action);
    buttons->addWidget(m_other);
    grid->addLayout(buttons, row, 0, 1, 2);
}

int64_t FrameDialog::number(int i) const
{
    // An index outside the specs throws std::out_of_range, which guarded() does not catch. The
    // field kind goes along with the text so that a refusal can say which entry was wrong.
    return frames::field_number(m_edits.at(size_t(i))->text(), m_specs.at(size_t(i)).field);
}

void FrameDialog::showEvent(QShowEvent* e)
{
    if (m_translated) {
        // Language file and language are read again on each show, so a changed language takes
        // effect the next time the dialog opens. An untranslated dialog keeps its constructor
        // texts.
        const settings::LangFile ini(m_context.paths.langFile);
        const QString languageCode = m_context.language();
        // A spec with an empty label has no section to look up and keeps its fixed caption, as the
        // multiple field does.
        for (size_t i = 0; i < m_specs.size(); ++i)
            if (!m_specs[i].label.isEmpty())
                m_labels[i]->setText(ini.caption(m_specs[i].label, languageCode));
        m_action->setText(ini.caption(m_actionName, languageCode));
        m_other->setText(ini.caption(m_otherName, languageCode));
    }
    // The hook runs after the captions are set and before the base handler, so the owner can
    // preset the fields on every opening.
    if (onShow)
        onShow();
    QWidget::showEvent(e);
}

namespace {

// Builds the shape four of the dialogs share. The order of the fields fixes the indexes the click
// handlers use: 0 is the start, 1 the end and 2 the multiple, which exists only when asked for.
FrameDialog* rangeDialog(const WindowContext& m, const char* name, const char* title, const char* prefix, const char* action,
                         const char* actionCaption, bool multiple)
{
    // Labels and buttons share the prefix of their window: f5_star, f5_end, f5_copy, f5_cancel.
    const QString pre = QLatin1String(prefix);
    std::vector<FrameDialog::FieldSpec> fields{
        {"Edit1", pre + QStringLiteral("_star"), QStringLiteral("开始 "), QStringLiteral("1"), Field::Start},
        {"Edit2", pre + QStringLiteral("_end"), QStringLiteral("结束 "), QStringLiteral("1"), Field::End},
    };
    if (multiple)
        fields.push_back({"Edit3", QString(), QStringLiteral("倍数"), QStringLiteral("1"), Field::Multiple});
    return new FrameDialog(m, name, QLatin1String(title), fields,
                           {pre + QLatin1String(action), QString::fromUtf8(actionCaption)},
                           {pre + QStringLiteral("_cancel"), QStringLiteral("取消")}, true);
}

}  // namespace

FrameEditor::FrameEditor(const WindowContext& context, TimelinePanel& timeline, const CanvasGestures& gestures,
                         std::function<bool(const QString&)> showWindow)
    : QObject(context.owner),
      m_context(context),
      m_timeline(timeline),
      m_gestures(gestures),
      m_showWindow(std::move(showWindow))
{
    setObjectName(QStringLiteral("FrameEditor"));
    // The window names given here are the same strings the page buttons later pass to
    // m_showWindow, so the two places must be changed together.
    copyDialog = rangeDialog(context, "TForm5", "Copy", "f5", "_copy", "复制", false);
    cutDialog = rangeDialog(context, "TForm7", "cut", "f7", "_cut", "剪贴", false);
    deleteDialog = rangeDialog(context, "TForm8", "Form8", "f8", "_del", "删除", false);
    multiplyDialog = rangeDialog(context, "TForm9", "raise", "f9", "_raise", "加倍", true);
    pasteDialog = new FrameDialog(context, "TForm6", QStringLiteral("Paste"), {{"Edit1", QString(), QStringLiteral("帧号"), QStringLiteral("1"), Field::FrameNumber}},
                             {QStringLiteral("f6_Button1"), QStringLiteral("前粘贴")},
                             {QStringLiteral("f6_Button2"), QStringLiteral("后粘贴")}, false);
    // The second button cancels in four dialogs, but in the paste dialog it pastes behind the
    // frame. Connecting it to close here would shut that dialog even after a refused number.
    for (FrameDialog* d : {copyDialog, pasteDialog, cutDialog, deleteDialog, multiplyDialog}) {
        if (d != pasteDialog)
            connect(d->otherButton(), &QPushButton::clicked, d, &QWidget::close);
    }
    // Frame numbers in the dialog count from 1, so the frame count is also the last frame's
    // number: a scene of 12 frames presets the end to 12. The start field is left as it was.
    deleteDialog->onShow = [this] { deleteDialog->edit(1)->setText(QString::number(m_context.project.currentScene().frames.size())); };
    // Grid columns count from 0 and dialog numbers from 1. A selection of columns 2 to 4 is shown
    // as 3 and 5, and f9_raiseClick takes the 1 off again.
    multiplyDialog->onShow = [this] {
        const auto [l, r] = m_timeline.StringGrid1->selectedColumns();
        multiplyDialog->edit(0)->setText(QString::number(l + 1));
        multiplyDialog->edit(1)->setText(QString::number(r + 1));
    };
    connect(copyDialog->actionButton(), &QPushButton::clicked, this, &FrameEditor::f5_copyClick);
    connect(cutDialog->actionButton(), &QPushButton::clicked, this, &FrameEditor::f7_cutClick);
    connect(deleteDialog->actionButton(), &QPushButton::clicked, this, &FrameEditor::f8_delClick);
    connect(multiplyDialog->actionButton(), &QPushButton::clicked, this, &FrameEditor::f9_raiseClick);
    connect(pasteDialog->actionButton(), &QPushButton::clicked, this, [this] { f6_pasteClick(true); });
    connect(pasteDialog->otherButton(), &QPushButton::clicked, this, [this] { f6_pasteClick(false); });

    // buildPopup hands these names out in the order it creates the entries, so a name moved here
    // ends up on a different action.
    PopupMenu3 = buildPopup("PopupMenu3", true, {"N5", "N10", "N11", "N8", "N7", "N9", "N14"});
    PopupMenu5 = buildPopup("PopupMenu5", false,
                            {"MenuItem1", "MenuItem3", "MenuItem4", "MenuItem5", "MenuItem6", "MenuItem8", "MenuItem10"});
    // Each grid opens its own menu. The requested position of a scrolling view is relative to its
    // viewport, hence the mapping through viewport() and not through the grid.
    for (auto [grid, menu] : {std::pair{m_timeline.StringGrid1, PopupMenu3}, {m_timeline.StringGrid2, PopupMenu5}}) {
        grid->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(grid, &QWidget::customContextMenuRequested, menu,
                [grid, menu](QPoint pos) { menu->popup(grid->viewport()->mapToGlobal(pos)); });
    }
    connect(&m_timeline, &TimelinePanel::areaTick, this, &FrameEditor::areaClick);
}

void FrameEditor::canvasRightClick()
{
    // Only a running area tool repaints the cells white: other tools keep their colours.
    if (m_timeline.areaTimer->isActive())
        areaCancelClick();
}

// Each call of add takes the next name from the list, and the colour sub-menu takes the last. The
// list therefore needs seven names in creation order; a shorter one would be read past its end.
// The paste sub-menu takes none, only its two entries do.
QMenu* FrameEditor::buildPopup(const char* name, bool rgb, std::initializer_list<const char*> names)
{
    auto* menu = named(new QMenu(&m_timeline), name);
    const auto* n = names.begin();
    auto add = [&](QMenu* m, const char* caption, void (FrameEditor::*handler)()) {
        QAction* a = named(m->addAction(QString::fromUtf8(caption)), *n++);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    add(menu, "复制", &FrameEditor::N5Click);
    QMenu* paste = menu->addMenu(QStringLiteral("粘贴"));
    add(paste, "前面", &FrameEditor::N10Click);
    add(paste, "后面", &FrameEditor::N11Click);
    add(menu, "剪贴", &FrameEditor::N8Click);
    add(menu, "删除", &FrameEditor::N7Click);
    add(menu, "加倍", &FrameEditor::N9Click);
    QMenu* white = named(menu->addMenu(QStringLiteral("颜色通道")), *n++);
    using R = frames::WhiteRule;
    // The only difference between the two menus: one offers moving white from RGB to the W
    // channel, the other the way back, each with a variant that keeps the source.
    if (rgb) {
        connect(named(white->addAction(QStringLiteral("RGB通道的白->W通道(删除原RGB白)")), "RGBWRGB1"),
                &QAction::triggered, this, [this] { whiteClick(R::RgbToW); });
        connect(named(white->addAction(QStringLiteral("RGB通道的白->W通道(保留RGB白)")), "RGBWRGB2"),
                &QAction::triggered, this, [this] { whiteClick(R::RgbToWKeep); });
    } else {
        connect(named(white->addAction(QStringLiteral("W通道->RGB通道的白(删除W)")), "MenuItem13"), &QAction::triggered,
                this, [this] { whiteClick(R::WToRgb); });
        connect(named(white->addAction(QStringLiteral("W通道->RGB通道的白(保留W)")), "MenuItem14"), &QAction::triggered,
                this, [this] { whiteClick(R::WToRgbKeep); });
    }
    return menu;
}

// The edited channel decides which grid is asked, not the grid whose menu was opened. The columns
// count from 0 and can be used as frame indexes directly.
std::pair<int, int> FrameEditor::selection() const
{
    const TimelinePanel& t = m_timeline;
    return (m_context.view.canvas.editedChannel == 1 ? t.StringGrid2 : t.StringGrid1)->selectedColumns();
}

bool FrameEditor::sceneEmpty() const
{
    return m_context.project.currentScene().frames.empty();
}

void FrameEditor::message(const QString& text)
{
    m_context.messageBox(lang::boxCaption(m_context.language()), text);
}

// Runs one edit and reports the two expected failures. Whatever follows the throwing call inside f
// is skipped, which is why closing a dialog or moving the cursor belongs inside f. Other
// exceptions pass through.
void FrameEditor::guarded(const std::function<void()>& f)
{
    try {
        f();
    } catch (const frames::FrameRefusal& e) {
        message(e.text(m_context.language()));
    } catch (const std::bad_alloc&) {
        // The frame edits are all or nothing: the scene is as it was.
        message(lang::pick(m_context.language(), QStringLiteral("内存不足，帧未改变"), QStringLiteral("Not enough memory; the frames are unchanged")));
    }
}

void FrameEditor::copy2Click()
{
    if (!sceneEmpty())
        m_showWindow(QStringLiteral("TForm5"));
}

void FrameEditor::cut2Click()
{
    if (!sceneEmpty())
        m_showWindow(QStringLiteral("TForm7"));
}

void FrameEditor::pate2Click()
{
    // Pasting depends on the clipboard and not on the scene, so the dialog also opens for a scene
    // without frames.
    if (!m_context.project.frameClipboard.empty())
        m_showWindow(QStringLiteral("TForm6"));
}

void FrameEditor::del2Click()
{
    if (!sceneEmpty())
        m_showWindow(QStringLiteral("TForm8"));
}

void FrameEditor::doubleClick()
{
    if (!sceneEmpty())
        m_showWindow(QStringLiteral("TForm9"));
}

void FrameEditor::block2Click()
{
    m_context.view.toolState.setMode(ToolAreaBlink);
}

void FrameEditor::f5_copyClick()
{
    guarded([&] {
        const int64_t s = copyDialog->number(0), e = copyDialog->number(1);
        // Typed numbers start at 1 and copyFrames wants indexes from 0: typing 3 and 5 copies
        // indexes 2 to 4. Closing comes last, so a refused range leaves the dialog open for
        // correction.
        m_context.project.copyFrames(s - 1, e - 1);
        copyDialog->close();
    });
}

void FrameEditor::f7_cutClick()
{
    guarded([&] {
        const int64_t s = cutDialog->number(0), e = cutDialog->number(1);
        m_context.project.cutFrames(s - 1, e - 1);
        // Reached only when the cut succeeded. The cursor goes back to the first column, as its
        // old column may have lost its frame.
        m_timeline.StringGrid1->setCol(0);
        cutDialog->close();
    });
}

void FrameEditor::f8_delClick()
{
    guarded([&] {
        const int64_t s = deleteDialog->number(0), e = deleteDialog->number(1);
        // Unlike copy and cut, this call takes the numbers as typed, counted from 1. Subtracting 1
        // here would shift the range by a frame.
        m_context.project.deleteTypedFrames(s, e);
        m_timeline.StringGrid1->setCol(0);
        deleteDialog->close();
    });
}

void FrameEditor::f9_raiseClick()
{
    guarded([&] {
        const int64_t s = multiplyDialog->number(0), e = multiplyDialog->number(1), m = multiplyDialog->number(2);
        m_context.project.multiplyFrames(s - 1, e - 1, m);
        multiplyDialog->close();
    });
}

void FrameEditor::f6_pasteClick(bool before)
{
    guarded([&] {
        const int64_t n = pasteDialog->number(0);
        // The typed number goes through unchanged here too; before tells on which side of that
        // frame the clipboard is inserted.
        m_context.project.pasteTypedFrames(n, before);
        pasteDialog->close();
    });
}

void FrameEditor::N5Click()
{
    guarded([&] {
        auto& clip = m_context.project.frameClipboard;
        // Copying from an empty scene empties the clipboard, so a later paste does nothing instead
        // of inserting an older copy.
        if (sceneEmpty()) {
            clip.clear();
            return;
        }
        const auto [l, r] = selection();
        m_context.project.copyFrames(l, r);
        message(frames::done_message(l, r, QStringLiteral("Copy 完成")));
    });
}

void FrameEditor::N10Click()
{
    if (m_context.project.frameClipboard.empty())
        return;
    guarded([&] {
        m_context.project.pasteFrames(selection().first);
    });
}

void FrameEditor::N11Click()
{
    if (m_context.project.frameClipboard.empty())
        return;
    guarded([&] {
        // The position is counted from the first selected column, however wide the selection is.
        // With columns 2 to 4 selected this passes 3, where N10Click passes 2.
        m_context.project.pasteFrames(selection().first + 1);
    });
}

void FrameEditor::N8Click()
{
    if (sceneEmpty())
        return;
    guarded([&] {
        const auto [l, r] = selection();
        m_context.project.cutFrames(l, r);
    });
}

void FrameEditor::N7Click()
{
    if (sceneEmpty())
        return;
    guarded([&] {
        // The range is read before the deletion because setCol(0) replaces the selection, and the
        // closing message still has to report the deleted columns.
        const auto [l, r] = selection();
        m_context.project.deleteFrames(l, r);
        m_timeline.StringGrid1->setCol(0);
        message(frames::done_message(l, r, QStringLiteral("Del 完成")));
    });
}

void FrameEditor::N9Click()
{
    // Multiplying needs a factor, which a menu entry cannot supply, so this goes through the
    // dialog.
    doubleClick();
}

void FrameEditor::whiteClick(frames::WhiteRule rule)
{
    if (sceneEmpty())
        return;
    guarded([&] {
        const auto [l, r] = selection();
        m_context.project.convertWhite(rule, l, r);
        message(frames::done_message(l, r, QStringLiteral("转换完成")));
    });
}

// One tick of the blink. All cells turn grey first, then the dragged rectangle gets the mark. With
// dir starting as true the first tick is grey throughout, the second shows cyan, and so on.
void FrameEditor::areaClick()
{
    Project& p = m_context.project;
    auto& dots = p.engine->gridCells.sprites;
    constexpr GlColour grey{0.3f, 0.3f, 0.3f, 0.3f}, cyan{0, 0.8f, 0.8f, 0};
    for (Sprite& d : dots)
        d.color = grey;
    const QPoint s = m_gestures.startCell, e = m_gestures.dragEndCell;
    const GlColour mark = dir ? grey : cyan;
    dir = !dir;
    const int w = p.grid.columns;
    // The end cell is exclusive and negative starts are clamped to 0. A drag from (2,1) to (5,3)
    // marks columns 2 to 4 in rows 1 and 2; an end not beyond the start marks nothing.
    for (int row = std::max(0, s.y()); row < e.y(); ++row)
        for (int col = std::max(0, s.x()); col < e.x() && col < w; ++col) {
            // Cells are stored row by row: with 10 columns, column 2 of row 1 is sprite 12. The
            // column limit keeps a wide drag from spilling into the next row, the size check
            // covers rows below the grid.
            const size_t i = size_t(row) * size_t(w) + size_t(col);
            if (i < dots.size())
                dots[i].color = mark;
        }
    p.sink().updateSprites(dots);
    emit m_timeline.repaintRequested();
}

void FrameEditor::areaCancelClick()
{
    // The timer stops before the empty check, so the blink ends even when there are no cells to
    // repaint.
    m_timeline.areaTimer->stop();
    Project& p = m_context.project;
    auto& dots = p.engine->gridCells.sprites;
    if (dots.empty())
        return;
    // White replaces the grey and cyan of the last tick, whichever phase the blink was in.
    for (Sprite& d : dots)
        d.color = {1, 1, 1, 1};
    p.sink().updateSprites(dots);
}
