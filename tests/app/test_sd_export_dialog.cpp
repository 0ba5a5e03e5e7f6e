// The SD-card output dialog: channel order and maximum controls, and OK
// writing a small wired project into a temporary folder, asking about an
// existing output folder, failing, being cancelled.
#include "AppFixture.h"
#include "app/ProgressRunner.h"
#include "app/SdExportDialog.h"
#include "app/TimelinePanel.h"
#include "app/ToolPages.h"
#include "app/ToolWindows.h"
#include "document/NewProject.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <cmath>

namespace {

uint8_t reversed(uint8_t v)
{
    uint8_t r = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (v & (1 << bit))
            r |= uint8_t(0x80 >> bit);
    return r;
}

uint8_t component(const Colour& c, int id)
{
    return id == 0 ? c.r : id == 1 ? c.g : id == 2 ? c.b : c.w;
}

// Every cell and frame differ; red is even so that half of it is exact.
Colour cellColour(int k, int i)
{
    return {uint8_t(10 + 40 * k + 2 * i), uint8_t(100 + i + k), uint8_t(200 - 3 * i - k), uint8_t(5 + i)};
}

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class TForm10Test : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("card")));
        chosen = path(QStringLiteral("card"));
    }
    void TearDown() override
    {
        ProgressRunner::showAfterMs = ProgressRunner::kDefaultShowAfterMs;
        AppFixture::TearDown();
    }

    // A new project of rows x cols cells of the model, all wired S-across
    // from the left-top corner, one scene of `frames` frames, and the dialog
    // registered with its boxes, question and folder choice answered here.
    SdExportDialog& dialog(int lamp = 0, const char* model = "QX-B", int frames = 2, int rows = 2, int cols = 3)
    {
        MainWindow& f = form ? *form : start();
        auto* d = new SdExportDialog(f.windowContext(), *f.timeline->Timer1);
        d->messageBox = [this](const QString& c, const QString& t) { boxes.push_back({c, t}); };
        d->askYesNo = [this](const QString& c, const QString& t) {
            questions.push_back({c, t});
            if (cancelAnswer)
                return SdExportDialog::Answer::Cancel;
            return answer ? SdExportDialog::Answer::Yes : SdExportDialog::Answer::No;
        };
        d->chooseFolder = [this] {
            ++foldersAsked;
            return chosen;
        };
        f.registerToolWindow(QStringLiteral("TForm10"), d);
        NewProjectRequest r;
        r.rows = rows;
        r.cols = cols;
        r.modelIndex = model_index(QLatin1String(model));
        r.lampType = lamp;
        r.pointsPerPort = 512;
        r.chip.name = QStringLiteral("WS2811");
        r.chip.familyId = 4;  // accepted by QX-W and QX-B
        new_project(f.project, r, f.view.canvas);
        f.project.viewNewGrid();
        f.project.engine->wireAreaRange(1, 1, QPoint(0, 0), QPoint(cols, rows));
        for (int k = 0; k < frames; ++k) {
            Frame fr(size_t(rows * cols));
            for (int i = 0; i < rows * cols; ++i)
                fr[size_t(i)] = cellColour(k, i);
            f.project.currentScene().frames.push_back(fr);
        }
        return *d;
    }

    SdExportDialog& shown(int lamp = 0, const char* model = "QX-B", int frames = 2)
    {
        SdExportDialog& d = dialog(lamp, model, frames);
        form->oubsdClick();
        QApplication::processEvents();
        EXPECT_TRUE(d.isVisible());
        return d;
    }

    // Frame k of the file as the project and the order say it must be: each
    // dot's cell colour per channel, maximum halved for red when halfRed,
    // inverted when pwm, bit-reversed; blank bytes after the last dot.
    QByteArray expectedFrame(int k, bool halfRed, bool pwm) const
    {
        const Project& p = form->project;
        const int64_t L = p.controllerType.portsPerController * p.controllerType.pointsPerPort * 3;
        QByteArray out(qsizetype(L), char(pwm ? 0xFF : 0x00));
        const auto& dots = p.controllers.at(0)->ports.at(0).points;
        for (size_t pos = 0; pos < dots.size(); ++pos) {
            const Colour c = cellColour(k, int(dots[pos].cellPos.y) * p.grid.columns + int(dots[pos].cellPos.x));
            for (int j = 0; j < 3; ++j) {
                const int id = p.output.channelOrder[size_t(j)].ID;
                uint8_t v = component(c, id);
                if (halfRed && id == 0)
                    v = uint8_t(v / 2);
                out[qsizetype(pos * 3 + size_t(j))] = char(reversed(pwm ? uint8_t(255 - v) : v));
            }
        }
        return out;
    }

    QString output(const QString& file) const { return QDir(chosen).filePath(QStringLiteral("LED_OUT/") + file); }

    // "OUT OK", followed by the verify line when the card was read back.
    bool okShown() const
    {
        return std::any_of(boxes.begin(), boxes.end(), [](const MessageRecord& m) {
            return m.caption == QLatin1String("warn") &&
                   (m.text == QLatin1String("OUT OK") || m.text.startsWith(QLatin1String("OUT OK\n")));
        });
    }

    void keep(SdExportDialog& d, const char* name)
    {
        if (qEnvironmentVariableIsSet("TAVRINO_SHOTS"))
            d.grab().save(QDir(qEnvironmentVariable("TAVRINO_SHOTS")).filePath(QLatin1String(name)));
    }

    std::vector<MessageRecord> questions;
    bool answer = false;
    bool cancelAnswer = false;
    QString chosen;
    int foldersAsked = 0;
};

TEST_F(TForm10Test, ProgramRegistersTheDialogAndTheBinButtonShowsIt)
{
    MainWindow& f = start();
    createToolWindows(f);
    auto* d = qobject_cast<SdExportDialog*>(f.toolWindow(QStringLiteral("TForm10")));
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(d->isVisible());
    f.tool(QStringLiteral("oubsd"))->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->objectName(), QStringLiteral("Form10"));
    EXPECT_EQ(d->windowTitle(), QStringLiteral("OUT SD"));
    EXPECT_EQ(d->size(), QSize(365, 581));
    EXPECT_TRUE(d->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(d->parentWidget(), &f);
    // The inert controls keep their defaults.
    EXPECT_EQ(d->TrackBar1->value(), 3);
    EXPECT_EQ(d->Label1->text(), QStringLiteral("1.8     "));
    EXPECT_EQ(d->ComboBox1->count(), 1);
    EXPECT_EQ(d->ComboBox1->currentText(), QStringLiteral("ALL"));
    EXPECT_TRUE(d->Edit1->isReadOnly());
    EXPECT_FALSE(d->CheckBox1->isChecked());
}

TEST_F(TForm10Test, ChosenColourSwapsChannelsAndTheOrderSurvivesReopening)
{
    SdExportDialog& d = shown(0);
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("RGB"));
    EXPECT_FALSE(d.ChannelBox[3]->isVisible());
    EXPECT_EQ(d.ColorBox[3]->count(), 0);
    for (int j = 0; j < 3; ++j) {
        ASSERT_EQ(d.ColorBox[size_t(j)]->count(), 3);
        EXPECT_EQ(d.ColorBox[size_t(j)]->currentIndex(), j);
        EXPECT_FALSE(d.ColorBox[size_t(j)]->itemIcon(0).isNull());
    }
    keep(d, "output-dialog-rgb.png");

    d.ColorBox[0]->setCurrentIndex(1);  // G in CH1
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("GRB"));
    EXPECT_EQ(d.ColorBox[1]->currentText(), QStringLiteral("R")) << "CH2 takes the colour CH1 had";
    EXPECT_EQ(form->project.output.channelOrder[0].ID, 1);
    EXPECT_EQ(form->project.output.channelOrder[1].ID, 0);
    d.ColorBox[1]->setCurrentIndex(2);  // B in CH2: G B R
    d.ColorBox[0]->setCurrentIndex(2);  // B in CH1: B G R
    d.ColorBox[1]->setCurrentIndex(0);  // R in CH2: B R G
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("BRG"));

    d.close();
    form->oubsdClick();
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("BRG"));
    const char* shownColours[] = {"B", "R", "G"};
    for (int j = 0; j < 3; ++j)
        EXPECT_EQ(d.ColorBox[size_t(j)]->currentText(), QLatin1String(shownColours[j]));
}

TEST_F(TForm10Test, RgbwShowsTheFourthChannelAndWhiteMovesRedThere)
{
    SdExportDialog& d = shown(1);
    EXPECT_TRUE(d.ChannelBox[3]->isVisible());
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("RGBW"));
    for (QComboBox* box : d.ColorBox)
        EXPECT_EQ(box->count(), 4);
    keep(d, "output-dialog-rgbw.png");
    d.ColorBox[0]->setCurrentIndex(3);
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("WGBR"));
    EXPECT_EQ(d.ColorBox[3]->currentText(), QStringLiteral("R"));
    EXPECT_EQ(d.ColorBox[0]->currentText(), QStringLiteral("W"));

    // Lamp type "W": white in the lists, the fourth channel hidden again.
    d.close();
    form->project.controllerType.lampType = 2;
    form->oubsdClick();
    EXPECT_FALSE(d.ChannelBox[3]->isVisible());
    EXPECT_EQ(d.ColorBox[0]->count(), 4);
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("WGB"));
}

TEST_F(TForm10Test, MaxSlidersSetTheChannelMaximum)
{
    SdExportDialog& d = dialog();
    d.TrackBar[2]->setValue(40);
    form->project.output.colourMax = {1, 2, 3, 4};
    form->oubsdClick();
    EXPECT_EQ(form->project.output.colourMax, (std::array<uint8_t, 4>{100, 100, 40, 100})) << "copied when shown";
    for (int k = 0; k < 4; ++k) {
        d.TrackBar[size_t(k)]->setValue(10 * k + 5);
        EXPECT_EQ(form->project.output.colourMax[size_t(k)], 10 * k + 5);
        EXPECT_EQ(d.PercentLabel[size_t(k)]->text(), QStringLiteral("%1%").arg(10 * k + 5));
    }
}

// While shown the dialog shows the project's output: an undo of a maximum
// and a colour choice (one merged edit) moves both controls back.
TEST_F(TForm10Test, ShownDialogFollowsAnUndoneOutputChange)
{
    SdExportDialog& d = shown(0);
    d.TrackBar[1]->setValue(30);
    d.ColorBox[0]->setCurrentIndex(1);  // G in CH1
    ASSERT_EQ(form->project.output.colourMax[1], 30);
    ASSERT_EQ(d.Edit1->text(), QStringLiteral("GRB"));
    form->m_undoClick();
    EXPECT_EQ(form->project.output.colourMax[1], 100);
    EXPECT_EQ(d.TrackBar[1]->value(), 100);
    EXPECT_EQ(d.PercentLabel[1]->text(), QStringLiteral("100%"));
    EXPECT_EQ(d.Edit1->text(), QStringLiteral("RGB"));
    EXPECT_EQ(d.ColorBox[0]->currentText(), QStringLiteral("R"));
    EXPECT_EQ(d.ColorBox[1]->currentText(), QStringLiteral("G"));
}

// OK writes the files with the dialog's order, maximum and PWM, reports
// success and closes.
TEST_F(TForm10Test, OkWritesEveryFrameInTheChosenOrder)
{
    struct Case {
        bool halfRed, pwm;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.pwm ? "half red, PWM" : "full, no PWM");
        form.reset();
        boxes.clear();
        QDir(chosen).removeRecursively();
        SdExportDialog& d = shown(0, "QX-B", 2);
        d.ColorBox[0]->setCurrentIndex(1);  // GRB
        d.TrackBar[0]->setValue(c.halfRed ? 50 : 100);
        d.CheckBox1->setChecked(c.pwm);
        d.Button1->click();

        ASSERT_TRUE(okShown()) << (boxes.empty() ? "" : boxes.back().text.toStdString());
        EXPECT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(questions.empty());
        EXPECT_FALSE(d.isVisible());
        const QByteArray file = bytesOf(output(QStringLiteral("1/0.bin")));
        const qsizetype L = qsizetype(form->project.controllerType.pointsPerPort * 3);
        ASSERT_EQ(file.size(), 512 + 2 * L);
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(file.mid(512 + k * L, L), expectedFrame(k, c.halfRed, c.pwm)) << "frame " << k;
    }
}

TEST_F(TForm10Test, QxWWritesIntoTheChosenFolderWithoutAsking)
{
    SdExportDialog& d = shown(0, "QX-W", 3);
    ASSERT_TRUE(QDir(chosen).mkpath(QStringLiteral("LED_OUT")));
    form->timeline->Timer1->start();
    d.Button1->click();
    ASSERT_TRUE(okShown());
    EXPECT_TRUE(form->timeline->Timer1->isActive()) << "the player goes on after writing";
    form->timeline->Timer1->stop();
    EXPECT_TRUE(questions.empty());
    const QByteArray file = bytesOf(QDir(chosen).filePath(QStringLiteral("1/0.bin")));
    const qsizetype L = qsizetype(form->project.controllerType.pointsPerPort * 3);
    ASSERT_EQ(file.size(), 512 + 3 * L);
    EXPECT_EQ(file.mid(512 + 2 * L, L), expectedFrame(2, false, false));
    EXPECT_TRUE(QDir(output(QString())).isEmpty()) << "the configured folder name is not used";
}

// The user's own folder named like a controller folder, in the folder a
// QX-W export writes into: asked about, naming what is in it; No leaves
// everything as it was, Yes replaces it. A folder an export wrote goes
// without a question.
TEST_F(TForm10Test, QxWAsksBeforeDeletingWhatNoExportWrote)
{
    SdExportDialog& d = shown(0, "QX-W", 3);
    const QString mine = QDir(chosen).filePath(QStringLiteral("1/假期 holiday.jpg"));
    ASSERT_TRUE(QDir(chosen).mkpath(QStringLiteral("1")));
    {
        QFile f(mine);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("mine");
    }
    answer = false;
    d.Button1->click();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].text.contains(QStringLiteral("1/假期 holiday.jpg"))) << questions[0].text.toStdString();
    EXPECT_FALSE(okShown());
    EXPECT_TRUE(QFileInfo::exists(mine));
    EXPECT_FALSE(QFileInfo::exists(QDir(chosen).filePath(QStringLiteral("1/0.bin"))));

    answer = true;
    d.Button1->click();
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_TRUE(okShown());
    EXPECT_FALSE(QFileInfo::exists(mine));
    EXPECT_EQ(bytesOf(QDir(chosen).filePath(QStringLiteral("1/0.bin"))).size(),
              512 + 3 * qsizetype(form->project.controllerType.pointsPerPort * 3));

    // A folder of no controller of the show stays, and the card check after
    // writing names it.
    ASSERT_TRUE(QDir(chosen).mkpath(QStringLiteral("9")));
    boxes.clear();
    d.Button1->click();
    EXPECT_EQ(questions.size(), 2u) << "what an export wrote is replaced without asking";
    ASSERT_TRUE(okShown());
    EXPECT_TRUE(QFileInfo(QDir(chosen).filePath(QStringLiteral("9"))).isDir());
    EXPECT_TRUE(std::any_of(boxes.begin(), boxes.end(), [](const MessageRecord& m) {
        return m.text.startsWith(QLatin1String("OUT OK\n")) && m.text.endsWith(QLatin1String("9/"));
    })) << boxes.back().text.toStdString();
}

// An output folder from an earlier run: asked about in the window's
// language; No keeps what else is in it, Yes removes it (the controller
// folder is replaced either way), Cancel writes nothing at all.
TEST_F(TForm10Test, ExistingOutputFolderIsAskedAbout)
{
    struct Case {
        const char* name;
        const char* languageCode;
        SdExportDialog::Answer answer;
        MessageRecord question;
    };
    const MessageRecord cn{QStringLiteral("提示"), QStringLiteral("LED_OUT文件夹存在是否删除?")};
    const MessageRecord en{QStringLiteral("warn"), QStringLiteral("The folder LED_OUT already exists. Delete it before writing?")};
    const Case cases[] = {
        {"No", "cn", SdExportDialog::Answer::No, cn},
        {"Yes", "cn", SdExportDialog::Answer::Yes, cn},
        {"Cancel", "cn", SdExportDialog::Answer::Cancel, cn},
        {"Yes, English", "en", SdExportDialog::Answer::Yes, en},
        {"Cancel, English", "en", SdExportDialog::Answer::Cancel, en},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        boxes.clear();
        questions.clear();
        QDir(chosen).removeRecursively();
        ASSERT_TRUE(QDir(chosen).mkpath(QStringLiteral("LED_OUT/1")));
        for (const char* name : {"LED_OUT/notes.txt", "LED_OUT/1/7.bin"}) {
            QFile f(QDir(chosen).filePath(QLatin1String(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        answer = c.answer == SdExportDialog::Answer::Yes;
        cancelAnswer = c.answer == SdExportDialog::Answer::Cancel;
        SdExportDialog& d = shown();
        form->languageCode = QLatin1String(c.languageCode);
        d.Button1->click();
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0], c.question);
        const bool written = c.answer != SdExportDialog::Answer::Cancel;
        EXPECT_EQ(okShown(), written);
        EXPECT_EQ(QFileInfo::exists(output(QStringLiteral("notes.txt"))), c.answer != SdExportDialog::Answer::Yes);
        EXPECT_EQ(QFileInfo::exists(output(QStringLiteral("1/7.bin"))), !written);
        EXPECT_EQ(QFileInfo::exists(output(QStringLiteral("1/0.bin"))), written);
    }
    cancelAnswer = false;
}

// A folder dialog cancelled, or a model without a writer (no folder is
// asked for then), writes nothing and says nothing.
TEST_F(TForm10Test, CancelledFolderChoiceOrUnknownModelWritesNothing)
{
    SdExportDialog& d = shown();
    chosen.clear();
    d.Button1->click();
    EXPECT_EQ(foldersAsked, 1);
    chosen = path(QStringLiteral("card"));
    form->project.controllerType.modelIndex = 6;
    d.Button1->click();
    EXPECT_EQ(foldersAsked, 1);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(questions.empty());
    EXPECT_TRUE(QDir(chosen).isEmpty());
    EXPECT_TRUE(d.isVisible());
}

// Failures end in a message naming what failed, never in "OUT OK"; the dialog
// stays open and nothing outside the chosen folder is touched.
TEST_F(TForm10Test, FailuresAreReportedAndNeverAsSuccess)
{
    struct Case {
        const char* name;
        const char* languageCode;
        const char* sdFolderName;
        bool chosenIsFile;
        bool yes;
        const char* caption;
        const char* mentions;
    };
    const Case cases[] = {
        {"folder under a file", "cn", "LED_OUT", true, true, "提示", "card/LED_OUT"},
        {"folder under a file, English", "en", "LED_OUT", true, true, "warn", "card/LED_OUT"},
        {"name leaving the folder, kept", "cn", "..", false, false, "提示", "\"..\""},
        {"name leaving the folder, deleted", "en", "..", false, true, "warn", "\"..\""},
        {"empty name", "en", " ", false, true, "warn", "\" \""},
        {"nested name", "cn", "a/../..", false, true, "提示", "a/../.."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form.reset();
        boxes.clear();
        questions.clear();
        QDir(path(QStringLiteral("outside"))).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("outside/1"))));
        QFile keepMe(path(QStringLiteral("outside/1/keep.bin")));
        ASSERT_TRUE(keepMe.open(QIODevice::WriteOnly));
        keepMe.close();
        chosen = path(QStringLiteral("outside/card"));
        if (c.chosenIsFile) {
            QFile f(chosen);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        } else {
            ASSERT_TRUE(QDir().mkpath(chosen));
        }
        answer = c.yes;
        SdExportDialog& d = dialog();
        form->languageCode = QLatin1String(c.languageCode);
        d.sdFolderName = QLatin1String(c.sdFolderName);
        form->oubsdClick();
        d.Button1->click();
        EXPECT_FALSE(okShown());
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, QString::fromUtf8(c.caption));
        EXPECT_TRUE(boxes[0].text.contains(QLatin1String(c.mentions))) << boxes[0].text.toStdString();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("outside/1/keep.bin"))));
    }
}

// A link standing where the output folder goes is removed on Yes, never
// followed; kept (No), nothing is written through it.
TEST_F(TForm10Test, ALinkedOutputFolderIsNeverWrittenThrough)
{
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("elsewhere/1"))));
    QFile stale(path(QStringLiteral("elsewhere/1/keep.bin")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere")), output(QString()).chopped(1)));
    SdExportDialog& d = shown();
    answer = false;
    d.Button1->click();
    EXPECT_FALSE(okShown());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("elsewhere/1/keep.bin"))));

    boxes.clear();
    answer = true;
    d.Button1->click();
    EXPECT_TRUE(okShown());
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("elsewhere/1/keep.bin"))));
    EXPECT_FALSE(QFileInfo(output(QString()).chopped(1)).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(output(QStringLiteral("1/0.bin"))));
}

// Cancel in the progress dialog: a short notice, no "OUT OK", no file that
// looks complete, the dialog stays open.
TEST_F(TForm10Test, CancelledWritingIsNoSuccess)
{
    SdExportDialog& d = shown(0, "QX-B", 60);
    ProgressRunner::showAfterMs = 0;
    QTimer::singleShot(0, form.get(), [this] {
        for (QProgressDialog* p : form->findChildren<QProgressDialog*>())
            p->cancel();
    });
    d.Button1->click();
    EXPECT_FALSE(okShown());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], (MessageRecord{QStringLiteral("提示"), QStringLiteral("输出已取消")}));
    EXPECT_FALSE(QFileInfo::exists(output(QStringLiteral("1/0.bin"))));
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(form->findChildren<QProgressDialog*>().isEmpty());
}

}  // namespace
