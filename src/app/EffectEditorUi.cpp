// The colour-effect editor's controls and their places.
#include "app/EffectEditor.h"
#include "app/EffectEditorWidgets.h"
#include "app/WidgetHelpers.h"
#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// At most nine digits, so every value a field accepts is an int.
constexpr int kDigits = 9;

// The ramp images of a tab, left column then right column, top to bottom,
// by image number; the ramp of an image is its row (left) or row + 7 (right).
constexpr std::array<int, 14> kSingleImages{5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
// Position in either table is also the ramp number: image 4 is entry 10 here, so right column, row
// 3 (7 + 3). Together the tables use the numbers 1 to 28 once each, so the two tabs fill separate
// slots of Image, and 29 is left to the gradient.
constexpr std::array<int, 14> kFullImages{22, 23, 24, 25, 26, 27, 28, 21, 7, 6, 4, 3, 2, 1};
constexpr int kRampW = 168, kRampH = 34, kRampGap = 11;

}  // namespace

const std::array<int, 14>& EffectEditor::rampImages(bool full)
{
    return full ? kFullImages : kSingleImages;
}

// Besides 13, the index must be 0 to 3, because it goes straight into a four-entry table of
// angles.
QIcon EffectEditor::actionGlyph(int index)
{
    QPixmap pm(40, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x37, 0x47, 0x4f), 1.5));
    if (index == 13) {
        p.setBrush(QColor(0xe5, 0x39, 0x35));
        p.drawRoundedRect(QRectF(6, 6, 28, 28), 3, 3);
        return QIcon(pm);
    }
    // Stripes of colour with an arrow across them, drawn pointing right and turned.
    p.translate(20, 20);
    // The origin is now the centre, so turning keeps the drawing in place. Positive angles turn
    // clockwise on screen: 180 points left, 0 right, 270 up and 90 down.
    p.rotate(std::array<int, 4>{180, 0, 270, 90}[size_t(index)]);
    const std::array<QColor, 3> stripes{QColor(0xe5, 0x39, 0x35), QColor(0xfb, 0x8c, 0x00), QColor(0x1e, 0x88, 0xe5)};
    for (int i = 0; i < 3; ++i) {
        p.setBrush(stripes[size_t(i)]);
        p.drawRect(QRectF(-16 + i * 8, -14, 7, 28));
    }
    QPainterPath arrow;
    arrow.moveTo(6, -8);
    arrow.lineTo(17, 0);
    arrow.lineTo(6, 8);
    arrow.closeSubpath();
    p.setBrush(QColor(0x37, 0x47, 0x4f));
    // The shaft ends at x = 7 and the head begins at 6, so they overlap and no gap shows.
    p.drawRect(QRectF(-4, -2.5, 11, 5));
    p.drawPath(arrow);
    return QIcon(pm);
}

// An empty ramp gives a plain black picture and never reaches the division by the entry count.
QPixmap EffectEditor::rampPicture(const std::vector<Colour>& ramp, QSize size)
{
    QPixmap pm(size);
    pm.fill(Qt::black);
    if (ramp.empty())
        return pm;
    QPainter p(&pm);
    const double step = double(size.width()) / double(ramp.size());
    for (size_t e = 0; e < ramp.size(); ++e) {
        // Both edges come from the exact fractional step, so rounding does not add up and a strip
        // begins where the last one ended. With 32 entries in 168 pixels the step is 5.25: entry 0
        // covers pixels 0 to 4, entry 3 covers 15 to 20.
        const int x0 = int(e * step), x1 = int((e + 1) * step);
        // With more entries than pixels some strips round to no width. They still get one pixel,
        // which the next entry may paint over: for 256 entries in 168 pixels, entries 0 and 1 both
        // land on column 0.
        p.fillRect(QRect(x0, 0, std::max(x1 - x0, 1), size.height()), QColor(ramp[e].r, ramp[e].g, ramp[e].b));
    }
    p.setPen(QColor(90, 90, 90));
    p.drawRect(pm.rect().adjusted(0, 0, -1, -1));
    return pm;
}

// Creates the controls behind the public pointers, so it has to run before anything uses them. The
// only signals connected along the way are those of the ramp images and the action buttons.
void EffectEditor::buildUi()
{
    setFixedSize(kClientWidth, kClientHeight);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 8, 8, 8);
    col->setSpacing(6);
    col->addWidget(buildListGroup());
    Edit8 = named(new QLineEdit(this), "Edit8");
    Edit8->setEnabled(false);
    col->addWidget(Edit8);

    auto* middle = new QHBoxLayout;
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    TabSheet1 = named(new QWidget, "TabSheet1");
    TabSheet2 = named(new QWidget, "TabSheet2");
    PageControl1->addTab(buildRampTab(TabSheet1, false), QStringLiteral("单色"));
    PageControl1->addTab(buildRampTab(TabSheet2, true), QStringLiteral("全彩"));
    PageControl1->addTab(buildCustomTab(), QStringLiteral("自选"));
    // TabSheet3 is created inside buildCustomTab, so this has to come after the tab is added.
    PageControl1->setCurrentWidget(TabSheet3);
    // Two image columns, three 14-pixel gaps and 8 pixels more: 336 + 42 + 8 = 386.
    PageControl1->setFixedWidth(2 * kRampW + 3 * 14 + 8);
    middle->addWidget(PageControl1);
    auto* right = new QVBoxLayout;
    right->addWidget(buildSettings());
    right->addWidget(buildActions());
    right->addStretch(1);
    middle->addLayout(right, 1);
    col->addLayout(middle, 1);

    col->addWidget(buildGradient());
    f11_close = named(new QPushButton(QStringLiteral("关闭"), this), "f11_close");
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(f11_close);
    col->addLayout(bottom);
}

QWidget* EffectEditor::buildListGroup()
{
    f11_g1 = named(new QGroupBox(QStringLiteral("已选色"), this), "f11_g1");
    auto* col = new QVBoxLayout(f11_g1);
    // The model reads the core's list through this callback instead of keeping its own. The
    // explicit return type matters: without it the lambda would return a copy of the vector. The
    // callback uses this, so the grid must not outlive the editor.
    StringGrid1 = named(new ColourListGrid(new ColourListModel([this]() -> const std::vector<Colour>& {
                                                                   return m_editor.Tcolortlist;
                                                               }),
                                           f11_g1),
                        "StringGrid1");
    // Three rows of 24 pixels plus 22 for the horizontal scroll bar, which the grid keeps visible.
    StringGrid1->setFixedHeight(3 * 24 + 22);
    StringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    N1 = named(PopupMenu1->addAction(QStringLiteral("追加")), "N1");
    N2 = named(PopupMenu1->addAction(QStringLiteral("前插")), "N2");
    N3 = named(PopupMenu1->addAction(QStringLiteral("后插")), "N3");
    col->addWidget(StringGrid1);

    auto* row = new QHBoxLayout;
    f11_l1 = named(new QLabel(QStringLiteral("颜色总数 "), f11_g1), "f11_l1");
    Edit3 = named(new QLineEdit(QStringLiteral("0"), f11_g1), "Edit3");
    Edit3->setReadOnly(true);
    Edit3->setFixedWidth(80);
    row->addWidget(f11_l1);
    row->addWidget(Edit3);
    row->addStretch(1);
    f11_open = named(new QPushButton(QStringLiteral("打开"), f11_g1), "f11_open");
    f11_save = named(new QPushButton(QStringLiteral("保存"), f11_g1), "f11_save");
    f11_del = named(new QPushButton(QStringLiteral("删除"), f11_g1), "f11_del");
    f11_clear = named(new QPushButton(QStringLiteral("清空"), f11_g1), "f11_clear");
    for (QPushButton* b : {f11_open, f11_save, f11_del, f11_clear})
        row->addWidget(b);
    col->addLayout(row);
    return f11_g1;
}

QWidget* EffectEditor::buildRampTab(QWidget* page, bool full)
{
    // No layout: the images move themselves by a pixel as feedback, and a
    // layout would put them back.
    const std::array<int, 14>& images = full ? kFullImages : kSingleImages;
    for (int k = 0; k < 14; ++k) {
        const int number = images[size_t(k)];
        // k / 7 picks the column and k % 7 the row. For k = 9 that is column 1, row 2, so x = 14 +
        // 182 = 196 and y = 12 + 2 * 45 = 102.
        const QRect place(14 + (k / 7) * (kRampW + 14), 12 + (k % 7) * (kRampH + kRampGap), kRampW, kRampH);
        QWidget* parent = page;
        QRect at = place;
        // This image sits in a frame 3 pixels larger on each side. Its position is then relative
        // to the frame, so (3, 3) puts it exactly where it would be without one.
        if (number == 4) {
            Panel4 = named(new QFrame(page), "Panel4");
            Panel4->setFrameShape(QFrame::Box);
            Panel4->setGeometry(place.adjusted(-3, -3, 3, 3));
            parent = Panel4;
            at = QRect(QPoint(3, 3), place.size());
        }
        auto* img = new NudgeImage(QStringLiteral("Image%1").arg(number), parent);
        img->place(at);
        img->setCursor(Qt::PointingHandCursor);
        Image[size_t(number - 1)] = img;
        // The click passes on the ramp number k, not the image number, so rampClick needs no
        // lookup. Both values are captured by copy because k changes with the loop.
        connect(img, &NudgeImage::clicked, this, [this, full, k] { rampClick(full, k); });
    }
    return page;
}

QWidget* EffectEditor::buildCustomTab()
{
    TabSheet3 = named(new QWidget, "TabSheet3");
    auto* grid = new QGridLayout(TabSheet3);
    // Nudging is off because this swatch sits in a layout, which decides its position. The white
    // set below matches the three starting values of 255.
    Shape3 = new NudgeImage(QStringLiteral("Shape3"), TabSheet3, false);
    Shape3->setFixedSize(120, 120);
    Shape3->setColour(Qt::white);
    grid->addWidget(Shape3, 0, 0, 1, 2, Qt::AlignCenter);
    Edit4 = digitsEdit(TabSheet3, "Edit4", QStringLiteral("255"), kDigits);
    Edit5 = digitsEdit(TabSheet3, "Edit5", QStringLiteral("255"), kDigits);
    Edit6 = digitsEdit(TabSheet3, "Edit6", QStringLiteral("255"), kDigits);
    Edit7 = digitsEdit(TabSheet3, "Edit7", QStringLiteral("1"), kDigits);
    int r = 1;
    // Only the first entry spells out std::pair; the element type is deduced from it and the other
    // braces convert to that type.
    for (auto [caption, edit] : {std::pair{"R  ", Edit4}, {"G  ", Edit5}, {"B  ", Edit6}, {"NUM: ", Edit7}}) {
        grid->addWidget(new QLabel(QLatin1String(caption), TabSheet3), r, 0, Qt::AlignRight);
        grid->addWidget(edit, r++, 1);
    }
    Button5 = named(new QPushButton(QStringLiteral("ADD"), TabSheet3), "Button5");
    grid->addWidget(Button5, r++, 1);
    // The loop used rows 1 to 4 and the button row 5, so the empty row 6 takes the spare height
    // and keeps the fields together at the top.
    grid->setRowStretch(r, 1);
    grid->setColumnStretch(2, 1);
    return TabSheet3;
}

QWidget* EffectEditor::buildSettings()
{
    f11_g2 = named(new QGroupBox(QStringLiteral("设置"), this), "f11_g2");
    auto* form = new QFormLayout(f11_g2);
    f11_l2 = named(new QLabel(QStringLiteral("颜色精分"), f11_g2), "f11_l2");
    ComboBox2 = named(new QComboBox(f11_g2), "ComboBox2");
    for (const char* n : {"8", "16", "24", "32", "40", "48", "56", "64", "128", "256"})
        ComboBox2->addItem(QLatin1String(n));
    ComboBox2->setCurrentText(QStringLiteral("32"));
    f11_l3 = named(new QLabel(QStringLiteral("步进"), f11_g2), "f11_l3");
    Edit2 = digitsEdit(f11_g2, "Edit2", QStringLiteral("1"), kDigits);
    Edit2->setEnabled(false);
    f11_l4 = named(new QLabel(QStringLiteral("节拍"), f11_g2), "f11_l4");
    Edit1 = digitsEdit(f11_g2, "Edit1", QStringLiteral("300"), kDigits);
    form->addRow(f11_l2, ComboBox2);
    form->addRow(f11_l3, Edit2);
    form->addRow(f11_l4, Edit1);
    return f11_g2;
}

QWidget* EffectEditor::buildActions()
{
    f11_g3 = named(new QGroupBox(QStringLiteral("动作"), this), "f11_g3");
    auto* grid = new QGridLayout(f11_g3);
    f11_l5 = named(new QLabel(QStringLiteral("效果动作"), f11_g3), "f11_l5");
    ComboBox1 = named(new QComboBox(f11_g3), "ComboBox1");
    ComboBox1->addItem(QStringLiteral("推移"));
    ComboBox1->addItem(QStringLiteral("整体"));
    grid->addWidget(f11_l5, 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    const std::array<const char*, 4> captions{"CRTL+A", "CRTL+D", "CRTL+W", "CRTL+S"};
    const std::array<QKeySequence, 4> keys{QKeySequence(Qt::CTRL | Qt::Key_A), QKeySequence(Qt::CTRL | Qt::Key_D),
                                           QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_S)};
    // One index ties together glyph, caption, key and object name: i = 2 is Button2 + 1, the up
    // arrow, Ctrl+W, in grid row 2, column 0.
    for (int i = 0; i < 4; ++i) {
        QPushButton* b = new QPushButton(actionGlyph(i), QLatin1String(captions[size_t(i)]), f11_g3);
        b->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        b->setIconSize(QSize(28, 28));
        b->setMinimumHeight(40);
        Button[size_t(i)] = b;
        grid->addWidget(b, 1 + i / 2, i % 2);
        // Window-local shortcuts: the main window keeps its own Ctrl keys.
        QAction* a = new QAction(QStringLiteral("Action%1").arg(i + 1), this);
        a->setObjectName(QStringLiteral("Action%1").arg(i + 1));
        a->setShortcut(keys[size_t(i)]);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The shortcut works only once the action belongs to a widget; with the context above,
        // focus must be in this window or one of its children.
        addAction(a);
        Action[size_t(i)] = a;
        // The button just triggers the action, so a click and the shortcut run the same handler.
        // Connecting the button to that handler as well would run it twice.
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
    }
    return f11_g3;
}

QWidget* EffectEditor::buildGradient()
{
    f11_g4 = named(new QGroupBox(QStringLiteral("自定义"), this), "f11_g4");
    // Without a layout the group box cannot work out its height from its contents, so it is fixed
    // here.
    f11_g4->setFixedHeight(86);
    // Placed by hand for the same reason as the ramp images.
    Shape1 = new NudgeImage(QStringLiteral("Shape1"), f11_g4);
    Shape1->place(QRect(16, 28, 44, 44));
    Shape1->setColour(Qt::red);
    Image[28] = new NudgeImage(QStringLiteral("Image29"), f11_g4);
    Image[28]->place(QRect(76, 34, 300, 32));
    Image[28]->setCursor(Qt::PointingHandCursor);
    Shape2 = new NudgeImage(QStringLiteral("Shape2"), f11_g4);
    Shape2->place(QRect(392, 28, 44, 44));
    Shape2->setColour(Qt::red);
    return f11_g4;
}
