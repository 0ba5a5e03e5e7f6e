/*
 * Builds the tool bar: the home button, the popup menus and three tab pages of picture buttons.
 * Tools pass through addTool, which puts them into the page's row and into m_tools, the list that
 * lookup, caption fitting and releaseAll work on. The constructor ends each page with a stretch,
 * so later tools have to come in through insertTool. The drawing tools in m_group exclude each
 * other through their toggled signal and pressDown. fitCaptions is not called here; it picks one
 * font size for all captions and should run again when captions or the font change.
 */
#include "app/ToolPages.h"
#include "app/Icons.h"
#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QTabWidget>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>

namespace {

// A 64 x 64 tool button: picture above a caption that wraps onto a second
// line instead of being cut short (English captions are long).
class PageToolButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // The style draws only the button's frame and its hover or pressed look, from an option
    // without icon and text. Picture and caption are then painted by hand, because the style would
    // not wrap the caption.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionToolButton opt;
        initStyleOption(&opt);
        opt.text.clear();
        opt.icon = QIcon();
        p.drawComplexControl(QStyle::CC_ToolButton, opt);
        const QIcon::Mode mode = isEnabled() ? QIcon::Normal : QIcon::Disabled;
        icon().paint(&p, QRect(0, 4, width(), iconSize().height()), Qt::AlignCenter, mode);
        // The page sets one caption size for all its buttons (fitCaptions).
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(captionBox(), kCaptionFlags, text());
    }

public:
    // Shared by painting and measuring; if the two used different flags, captionFits would approve
    // text that is then cut off.
    static constexpr int kCaptionFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    // The space under the picture. For a 64 x 64 button with a 32-pixel icon it starts at y = 6 +
    // 32 = 38 and measures 62 x 25, leaving one pixel free at the sides and the bottom.
    QRect captionBox() const
    {
        return QRect(1, 6 + iconSize().height(), width() - 2, height() - 7 - iconSize().height());
    }
    // Wrapping can only break between words, so a single long word may still be wider than the
    // box; that is why the width is tested as well as the height.
    bool captionFits(const QFont& f) const
    {
        const QRect box = captionBox();
        const QRect need = QFontMetrics(f).boundingRect(box, kCaptionFlags, text());
        return need.height() <= box.height() && need.width() <= box.width();
    }
};

}  // namespace

ToolPages::ToolPages(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ToolBar1"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 4, 4, 0);
    row->setSpacing(6);

    home = new QToolButton(this);
    home->setObjectName(QStringLiteral("home"));
    home->setText(QStringLiteral("Morvex"));
    home->setFixedSize(89, 100);
    home->setIconSize(QSize(72, 64));
    home->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    home->setAutoRaise(true);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        // The action stays in the menu's list; only its owner changes, from the menu to the tool
        // bar.
        a->setParent(this);
        return a;
    };
    m_new = item(PopupMenu1, "m_new", QStringLiteral("新建"));
    m_open = item(PopupMenu1, "m_open", QStringLiteral("打开"));
    m_save = item(PopupMenu1, "m_save", QStringLiteral("保存"));
    m_undo = item(PopupMenu1, "m_undo", QStringLiteral("撤销"));
    m_redo = item(PopupMenu1, "m_redo", QStringLiteral("重做"));
    m_exit = item(PopupMenu1, "m_exit", QStringLiteral("退出"));
    PopupMenu1->addSeparator();
    langMenu = PopupMenu1->addMenu(QStringLiteral("Lang"));
    langMenu->setObjectName(QStringLiteral("Lang"));
    N2 = item(langMenu, "N2", QStringLiteral("中文"));
    N3 = item(langMenu, "N3", QStringLiteral("英文"));
    N2->setCheckable(true);
    N3->setCheckable(true);
    auto* langGroup = new QActionGroup(this);
    langGroup->addAction(N2);
    langGroup->addAction(N3);
    N2->setChecked(true);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setDocumentMode(true);
    auto page = [this](const char* name, const QString& caption) {
        auto* w = new QWidget;
        w->setObjectName(QLatin1String(name));
        auto* lay = new QHBoxLayout(w);
        lay->setContentsMargins(6, 3, 6, 3);
        lay->setSpacing(4);
        // The page is created without a parent; addTab hands it over to the tab widget, which then
        // owns it.
        PageControl1->addTab(w, caption);
        return w;
    };
    TabSheet2 = page("TabSheet2", QStringLiteral("设计"));
    TabSheet3 = page("TabSheet3", QStringLiteral("编辑"));
    TabSheet4 = page("TabSheet4", QStringLiteral("综合"));

    addTool(TabSheet2, QStringLiteral("b_bmp"), QStringLiteral("导入底图"));
    addTool(TabSheet2, QStringLiteral("i_dxf"), QStringLiteral("导入DXF"));
    for (auto [name, caption] : {std::pair{"s_addcir", "单点添加"}, {"block", "区域添加"}, {"module", "模块添加"},
                                 {"select", "选择"}, {"delcir", "删除"}})
        m_group << addTool(TabSheet2, QLatin1String(name), QString::fromUtf8(caption), true);
    // Exclusive by hand instead of through a button group, so clicking the pressed tool again can
    // release it and leave none down. The toggled(false) signals that pressDown causes in the
    // other buttons are ignored here, which keeps the calls from chasing each other.
    for (QToolButton* b : m_group)
        connect(b, &QToolButton::toggled, this, [this, b](bool down) {
            if (down)
                pressDown(b);
        });
    // Checkable but not in m_group: it stays down while the drawing tools change, and only
    // releaseAll or another click releases it.
    addTool(TabSheet2, QStringLiteral("b_congdie"), QStringLiteral("多层布点"), true);
    // Hidden tools are still in m_tools, so tool() finds them, but they have no say in the caption
    // size.
    addTool(TabSheet2, QStringLiteral("b_layer"), QStringLiteral("显示层"))->hide();
    addTool(TabSheet2, QStringLiteral("paste"), QStringLiteral("粘贴"))->hide();
    addTool(TabSheet2, QStringLiteral("forward"), QStringLiteral("前进"))->hide();

    for (auto [name, caption] : {std::pair{"copy2", "复制"}, {"cut2", "剪贴"}, {"pate2", "粘贴"}, {"double", "节拍加倍"},
                                 {"block2", "区域操作"}, {"del2", "删除"}, {"video", "视频录制"},
                                 {"screenshot", "截屏录制"}, {"Animatio", "画板编辑"}, {"word", "文字"}})
        addTool(TabSheet3, QLatin1String(name), QString::fromUtf8(caption));

    for (auto [name, caption] : {std::pair{"stop", "停止"}, {"play", "播放"}, {"First", "首帧"}, {"last", "末帧"},
                                 {"outdxf", "导出DXF"}, {"outbmp", "导出底图"}, {"oubsd", "BIN文件"}})
        addTool(TabSheet4, QLatin1String(name), QString::fromUtf8(caption));
    addTool(TabSheet4, QStringLiteral("outmov"), QStringLiteral("导出动画"))->hide();

    // Has to come after the last addTool of the constructor, because the stretch must stay the
    // last item of each row.
    for (QWidget* p : {TabSheet2, TabSheet3, TabSheet4})
        finishPage(p);

    PopupMenu4 = new QMenu(this);
    PopupMenu4->setObjectName(QStringLiteral("PopupMenu4"));
    m_newport = item(PopupMenu4, "m_newport", QStringLiteral("新建端口"));
    m_addpix = item(PopupMenu4, "m_addpix", QStringLiteral("正常增加"));

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    S1 = item(PopupMenu2, "S1", QStringLiteral("S型横向"));
    S2 = item(PopupMenu2, "S2", QStringLiteral("S型纵向"));
    S3 = item(PopupMenu2, "S3", QStringLiteral("Z型横向"));
    Z1 = item(PopupMenu2, "Z1", QStringLiteral("Z型纵向"));

    PopupMenu6 = new QMenu(this);
    PopupMenu6->setObjectName(QStringLiteral("PopupMenu6"));
    p_all_select = item(PopupMenu6, "p_all_select", QStringLiteral("全层选"));
    p_part_select = item(PopupMenu6, "p_part_select", QStringLiteral("分层选"));

    row->addWidget(home, 0, Qt::AlignTop);
    row->addWidget(PageControl1, 1);
    setFixedHeight(108);
}

// The name serves three purposes: object name, key for tool() and name of the icon. The button is
// appended at the end of the row, so on a finished page it would land behind the stretch.
QToolButton* ToolPages::addTool(QWidget* page, const QString& name, const QString& caption, bool checkable)
{
    auto* b = new PageToolButton(page);
    b->setObjectName(name);
    b->setText(caption);
    b->setIcon(icons::tool(name));
    b->setIconSize(QSize(32, 32));
    b->setFixedSize(64, 64);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setCheckable(checkable);
    page->layout()->addWidget(b);
    m_tools << b;
    return b;
}

QToolButton* ToolPages::insertTool(QWidget* page, const QString& name, const QString& caption, const QIcon& icon)
{
    QToolButton* b = addTool(page, name, caption);
    b->setIcon(icon);
    auto* row = static_cast<QBoxLayout*>(page->layout());
    row->removeWidget(b);
    // Puts the button just before the stretch. With 5 tools and the stretch, addTool makes 7 items
    // and the removal leaves 6, so the index is 5 and the stretch moves to 6. The max covers a row
    // that has no other item.
    row->insertWidget(std::max(0, row->count() - 1), b);
    return b;
}

void ToolPages::finishPage(QWidget* page)
{
    static_cast<QHBoxLayout*>(page->layout())->addStretch(1);
}

void ToolPages::fitCaptions()
{
    // One size for every caption: the largest at which all of them fit.
    QFont f = font();
    // Taken from the tool bar's own font, not from the buttons, so repeated calls do not shrink
    // the captions further and further.
    const qreal base = f.pointSizeF();
    // Tried from large to small, stopping at the first size that fits all: a base of 10 points
    // gives 10, 9.2, 8.5 and so on. If even 0.66 is too large, f keeps that last size and it is
    // used anyway.
    for (const qreal scale : {1.0, 0.92, 0.85, 0.78, 0.72, 0.66}) {
        f.setPointSizeF(base * scale);
        bool fits = true;
        for (QToolButton* b : m_tools)
            if (auto* pb = dynamic_cast<PageToolButton*>(b); pb && !pb->isHidden() && !pb->captionFits(f))
                fits = false;
        if (fits)
            break;
    }
    for (QToolButton* b : m_tools)
        if (auto* pb = dynamic_cast<PageToolButton*>(b)) {
            pb->setFont(f);
            pb->update();
        }
}

// Returns the first tool with that object name, or null when there is none, so callers have to
// test the result.
QToolButton* ToolPages::tool(const QString& name) const
{
    for (QToolButton* b : m_tools)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

// Covers all checkable tools, including those outside m_group. The toggled(false) signals sent
// here trigger nothing in the group's handler.
void ToolPages::releaseAll()
{
    for (QToolButton* b : m_tools)
        if (b->isCheckable())
            b->setChecked(false);
}

// Works from a click and from code. When b is not yet down, setChecked emits toggled and the
// handler calls this once more; that second pass finds nothing left to change, so it sends no
// signal and the recursion ends.
void ToolPages::pressDown(QToolButton* b)
{
    for (QToolButton* other : m_group)
        if (other != b)
            other->setChecked(false);
    b->setChecked(true);
}
