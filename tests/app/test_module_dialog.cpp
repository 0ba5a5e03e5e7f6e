// The module dialog: defaults, captions in both languages, the drawn button
// pictures, and what OK and cancel leave in the editor state.
#include "AppFixture.h"
#include "app/ModuleDialog.h"
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QValidator>

namespace {

// Fetches the dialog that the main window registered as TForm3 and drives it through its buttons
// and edits. Results are read from the dialog's widgets and from the main window's tool state and
// module preview. dialog() starts the main window if needed, and shown() then adds a grid and
// clicks the module button. Tests that need the dialog on screen go through shown(), while
// defaults are read without showing it.
class TForm3Test : public AppFixture {
protected:
    ModuleDialog& dialog()
    {
        // An already started main window is reused, so repeated calls reach the same registered
        // dialog.
        MainWindow& f = form ? *form : start();
        auto* d = qobject_cast<ModuleDialog*>(f.toolWindow(QStringLiteral("TForm3")));
        EXPECT_NE(d, nullptr);
        return *d;
    }
    // A grid so that the module button opens the dialog.
    ModuleDialog& shown()
    {
        // Comes first because it starts the main window; form is dereferenced two lines below.
        ModuleDialog& d = dialog();
        makeGrid(8, 8);
        form->moduleClick();
        EXPECT_TRUE(d.isVisible());
        return d;
    }
};

TEST_F(TForm3Test, StartsWithLeftTopCornerAndSAcrossAndSizes32)
{
    ModuleDialog& d = dialog();
    // Indexes 0 to 3 are the corner buttons and 4 to 7 the order buttons, two groups with one
    // button down in each.
    EXPECT_TRUE(d.SpeedButton[0]->isChecked());
    EXPECT_TRUE(d.SpeedButton[4]->isChecked());
    for (int i : {1, 2, 3, 5, 6, 7})
        EXPECT_FALSE(d.SpeedButton[i]->isChecked()) << i;
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("32"));
    EXPECT_EQ(d.Edit2->text(), QStringLiteral("32"));
    EXPECT_EQ(d.windowTitle(), QStringLiteral("module"));
    EXPECT_TRUE(d.windowFlags() & Qt::WindowStaysOnTopHint);
    // Only digits can be typed.
    int pos = 0;
    // The validator may call this invalid or merely incomplete; the test only rules out that it is
    // acceptable.
    QString text = QStringLiteral("1a");
    EXPECT_NE(d.Edit1->validator()->validate(text, pos), QValidator::Acceptable);
}

TEST_F(TForm3Test, CaptionsFollowTheLanguageWhenShown)
{
    ModuleDialog& d = shown();
    EXPECT_EQ(d.f3_CheckBox1->text(), QStringLiteral("独立端口"));
    EXPECT_EQ(d.f3_g1->title(), QStringLiteral("端口设置"));
    EXPECT_EQ(d.f3_ok->text(), QStringLiteral("确定"));
    d.close();
    form->N3Click();
    form->moduleClick();
    EXPECT_EQ(d.f3_CheckBox1->text(), QStringLiteral("Independent port"));
    EXPECT_EQ(d.f3_g2->title(), QStringLiteral("Wiring mode"));
    EXPECT_EQ(d.f3_row->text(), QStringLiteral("Rows: "));
    EXPECT_EQ(d.f3_cancel->text(), QStringLiteral("Cancel"));
}

TEST_F(TForm3Test, EveryButtonShowsItsOwnPicture)
{
    // Corner and order pictures alternate, eight in all, and each is compared with those after it,
    // so a picture reused across the two groups is caught too.
    std::vector<QImage> pictures;
    for (int n = 1; n <= 4; ++n) {
        pictures.push_back(ModuleDialog::cornerPicture(n).toImage());
        pictures.push_back(ModuleDialog::orderPicture(n).toImage());
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        EXPECT_FALSE(pictures[i].isNull());
        for (size_t j = i + 1; j < pictures.size(); ++j)
            EXPECT_NE(pictures[i], pictures[j]) << i << " " << j;
    }
    // The start point is magenta in the picture's named corner.
    const QImage rb = ModuleDialog::cornerPicture(4, 60).toImage();
    // In a picture 60 wide, (50, 50) lies near the bottom right corner and (10, 10) near the top
    // left.
    EXPECT_EQ(rb.pixelColor(50, 50), QColor(Qt::magenta));
    EXPECT_NE(rb.pixelColor(10, 10), QColor(Qt::magenta));
    if (qEnvironmentVariableIsSet("TAVRINO_SHOTS")) {
        ModuleDialog& d = shown();
        d.grab().save(QDir(qEnvironmentVariable("TAVRINO_SHOTS")).filePath(QStringLiteral("module-dialog.png")));
    }
}

TEST_F(TForm3Test, ButtonsSetTheEditorStateAtOnce)
{
    ModuleDialog& d = shown();
    // Button index and stored value differ: index 2 gives corner 3 (2 + 1), and index 7 gives
    // order 4 (7 - 4 + 1).
    d.SpeedButton[2]->click();
    EXPECT_EQ(form->view.toolState.modulePortDirection(), 3);
    d.SpeedButton[7]->click();
    EXPECT_EQ(form->view.toolState.stackedLayerMode(), 4);
    EXPECT_FALSE(d.SpeedButton[0]->isChecked());  // one down at a time
    EXPECT_EQ(d.corner(), 3);
    EXPECT_EQ(d.order(), 4);
}

struct BadSize {
    const char* name;
    const char* rows;
    const char* cols;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of BadSize; failures
// then show the texts instead of raw bytes.
void PrintTo(const BadSize& b, std::ostream* os)
{
    *os << b.name << " (\"" << b.rows << "\" x \"" << b.cols << "\")";
}

class TForm3BadSize : public TForm3Test, public ::testing::WithParamInterface<BadSize> {};

TEST_P(TForm3BadSize, RefusedOkKeepsTheDialogOpenAndTheToolAsItWas)
{
    ModuleDialog& d = shown();
    form->view.toolState.setMode(ToolSelect);
    // setText bypasses the validator, so OK itself has to refuse these values.
    d.Edit1->setText(QLatin1String(GetParam().rows));
    d.Edit2->setText(QLatin1String(GetParam().cols));
    d.f3_ok->click();
    EXPECT_TRUE(d.isVisible());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("提示"));
    EXPECT_EQ(form->view.toolState.currentMode(), ToolSelect);
    EXPECT_TRUE(form->gestures.modulePreview.empty());
}

INSTANTIATE_TEST_SUITE_P(ModuleDialog, TForm3BadSize,
                         ::testing::Values(BadSize{"empty_rows", "", "4"}, BadSize{"empty_columns", "4", ""},
                                           BadSize{"zero_rows", "0", "4"},
                                           BadSize{"larger_than_any_grid", "99999", "99999"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TForm3Test, OkPreparesThePreviewAndCancelLeavesTheTool)
{
    ModuleDialog& d = shown();
    form->view.canvas.spacing = 16;
    d.f3_ok->click();  // 32 x 32
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(form->view.toolState.currentMode(), ToolModule);
    // Must hold before back() is called, which is undefined on an empty vector.
    ASSERT_EQ(form->gestures.modulePreview.size(), 32u * 32u);
    const Point3 last = form->gestures.modulePreview.back().pos;
    // The last of 32 points at spacing 16 sits at 31 * 16 = 496 on both axes.
    EXPECT_EQ(last.x, 496.0f);
    EXPECT_EQ(last.y, 496.0f);
    EXPECT_EQ(last.z, 0.7f);

    // OK left the module tool active, so the mode is changed first; otherwise a cancel that set
    // the module tool would go unnoticed.
    form->view.toolState.setMode(ToolSelect);
    form->moduleClick();
    d.f3_cancel->click();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(form->view.toolState.currentMode(), ToolSelect);
}

}  // namespace
