// The lists, fields and trees of every window, with a project open: a value
// chosen or typed changes the document, the view or what the window will do,
// or the field only shows a value (read-only), or it is disabled with a
// tooltip. The fields come from the live widget tree, so one missing from the
// table fails the test.
#include "controls_probe.h"
#include "app/FrameEditor.h"
#include "app/PowerWindow.h"
#include "app/ImportDialog.h"
#include "modal_closer.h"
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QScrollBar>
#include <QTableView>

using namespace controls;

namespace {

// Action: the value takes effect when the window's action runs; the row runs
// twice, without and with the value, and the results must differ.
enum class Does { Document, View, Setting, Action, Shows, Disabled };

const char* name(Does d)
{
    switch (d) {
    case Does::Document: return "changes the document";
    case Does::View: return "changes the view";
    case Does::Setting: return "changes what its window will do";
    case Does::Action: return "changes what its window's action does";
    case Does::Shows: return "only shows a value";
    default: return "is disabled";
    }
}

struct Field {
    const char* window;
    const char* name;
    Does does;
    // What is typed (line edits, spin boxes, text), or which item or cell is
    // clicked ("text" of a tree item, "col,row" of a grid); empty: a default.
    const char* value = "";
    std::function<void(MainWindow&)> before = {};
    // Setting: what the window will do, read through its own interface;
    // Action: the result of the action.
    std::function<QString(MainWindow&)> probe = {};
    std::function<void(MainWindow&)> action = {};
};

bool isField(const QWidget* w)
{
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QTreeWidget*>(w) || qobject_cast<const QTableView*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

// The fields of the windows by id; the parts Qt builds inside a widget (a
// combo box's list, a spin box's line edit) are not fields of their own.
QMap<QString, QObject*> fieldsOf(MainWindow& f)
{
    QMap<QString, QObject*> out;
    namedWidgets<QWidget>(f, out, [](const QWidget* w) {
        if (!isField(w))
            return false;
        for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
            if (isField(p))
                return false;
        return true;
    });
    return out;
}

bool readOnly(const QWidget* w)
{
    // A disabled field that shows a value cannot be typed into either.
    if (!w->isEnabled())
        return true;
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->isReadOnly();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return p->isReadOnly();
    if (auto* t = qobject_cast<const QTextEdit*>(w))
        return t->isReadOnly();
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(w))
        return s->isReadOnly();
    if (auto* v = qobject_cast<const QAbstractItemView*>(w))
        return v->editTriggers() == QAbstractItemView::NoEditTriggers;
    return false;
}

void typeInto(QWidget* w, const QString& text)
{
    // Selected without Ctrl+A, which some windows take as their own key.
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->selectAll();
    else if (auto* s = qobject_cast<QAbstractSpinBox*>(w))
        s->selectAll();
    QTest::keyClicks(w, text);
    QTest::keyClick(w, Qt::Key_Return);
}

// Uses the field as a user would: another item of a list, a value typed and
// confirmed, a slider moved and let go, an item or a cell clicked.
void use(QWidget* w, const QString& value)
{
    // The page of a tab widget the field is on comes to the front first.
    for (QWidget* page = w; page && !page->isWindow(); page = page->parentWidget())
        if (auto* tabs = page->parentWidget() ? qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget()) : nullptr)
            if (tabs->indexOf(page) >= 0)
                tabs->setCurrentWidget(page);
    if (auto* c = qobject_cast<QComboBox*>(w)) {
        const int i = value.isEmpty() ? (c->currentIndex() + 1) % std::max(1, c->count()) : value.toInt();
        c->setCurrentIndex(i);
        emit c->activated(i);
        emit c->textActivated(c->itemText(i));
    } else if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) {
        typeInto(s, value.isEmpty() ? QStringLiteral("7") : value);
        emit s->editingFinished();
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        typeInto(e, value.isEmpty() ? QStringLiteral("7") : value);
    } else if (auto* sl = qobject_cast<QAbstractSlider*>(w)) {
        sl->setSliderDown(true);
        sl->triggerAction(sl->value() < sl->maximum() ? QAbstractSlider::SliderPageStepAdd
                                                      : QAbstractSlider::SliderPageStepSub);
        sl->setSliderDown(false);
    } else if (auto* t = qobject_cast<QTreeWidget*>(w)) {
        t->expandAll();
        const QList<QTreeWidgetItem*> items = t->findItems(value, Qt::MatchContains | Qt::MatchRecursive);
        QTreeWidgetItem* item = nullptr;
        for (QTreeWidgetItem* i : items)
            if (i != t->currentItem() && (!value.isEmpty() || !item))
                item = i;
        if (!item)
            return;
        t->scrollToItem(item);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(item).center());
    } else if (auto* g = qobject_cast<QTableView*>(w)) {
        const QStringList at = value.split(u',');
        const QModelIndex i = g->model()->index(at.value(1).toInt(), at.value(0).toInt());
        g->scrollTo(i);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(i).center());
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) {
        QTest::keyClicks(p, value.isEmpty() ? QStringLiteral("Tv") : value);
    } else if (auto* te = qobject_cast<QTextEdit*>(w)) {
        QTest::keyClicks(te, value.isEmpty() ? QStringLiteral("Tv") : value);
    }
}

// Every value of every frame of every scene, and the rest of the document.
QString documentDigest(const Project& p)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const auto& scene : p.scenes)
        for (const Frame& frame : scene.frames)
            h.addData(QByteArrayView(reinterpret_cast<const char*>(frame.data()), qsizetype(frame.size() * sizeof(Colour))));
    return QString::fromLatin1(h.result().toHex()) + u' ' + projectState(p);
}

// The bytes of every file under a folder.
QString filesDigest(const QString& dir)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    QStringList names;
    for (QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        names << it.next();
    names.sort();
    for (const QString& n : names) {
        QFile f(n);
        if (f.open(QIODevice::ReadOnly))
            h.addData(f.readAll());
    }
    return QString::number(names.size()) + u' ' + QString::fromLatin1(h.result().toHex());
}

QString ownState(const QWidget* w)
{
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w))
        return p->toPlainText();
    if (auto* t = qobject_cast<const QTextEdit*>(w))
        return t->toPlainText();
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(w))
        return s->text();
    return {};
}

}  // namespace

TEST_F(ControlsTest, EveryFieldDoesSomethingShowsOrIsDisabled)
{
    const auto D = Does::Document;
    const auto V = Does::View;
    const auto S = Does::Setting;
    const auto R = Does::Shows;
    const auto X = Does::Disabled;
    (void)D;
    const auto analysed = [this](MainWindow& f) { EXPECT_TRUE(videoAnalysed(f)); };
    const auto animationChosen = [this](MainWindow& f) { choose(f, animation()); };
    const auto video = [](MainWindow& f) { return videoWindow(f); };
    const auto A = Does::Action;
    const auto whiteChannel = [](MainWindow& f) { f.timeline->SpeedButton31Click(); };
    const auto copied = [](MainWindow& f) { f.project.frameClipboard = f.project.currentScene().frames; };
    const auto click = [](const char* window, const char* button) {
        return [window, button](MainWindow& f) {
            f.toolWindow(QLatin1String(window))->findChild<QAbstractButton*>(QLatin1String(button))->click();
        };
    };
    // A new project made with the first chip of the catalogue.
    const QString made = path(QStringLiteral("made"));
    const auto created = [made](const char* window) {
        return [window, made](MainWindow& f) {
            QDir(made).removeRecursively();
            QDir().mkpath(made);
            QWidget* w = f.toolWindow(QLatin1String(window));
            w->findChild<QLineEdit*>(QStringLiteral("edt1"))->setText(made + QStringLiteral("/made.mvx"));
            auto* tree = w->findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
            tree->setCurrentItem(tree->topLevelItem(0)->child(0));
            w->findChild<QAbstractButton*>(QStringLiteral("btn3"))->click();
        };
    };
    // A project imported from a 6 x 4 picture with the first chip.
    const QString picture = path(QStringLiteral("pic.png"));
    {
        QImage pic(6, 4, QImage::Format_RGB888);
        pic.fill(Qt::green);
        ASSERT_TRUE(pic.save(picture));
    }
    const auto pictureImported = [made, picture](MainWindow& f) {
        QDir(made).removeRecursively();
        QDir().mkpath(made);
        auto* w = qobject_cast<ImportDialog*>(f.toolWindow(QStringLiteral("TForm4")));
        w->importKind = 2;
        w->Edit1->setText(picture);
        w->edt1->setText(made + QStringLiteral("/made.mvx"));
        w->TreeView1->setCurrentItem(w->TreeView1->topLevelItem(0)->child(0));
        EXPECT_TRUE(w->btn3Click());
    };
    const auto grid = [made](MainWindow& f) {
        EXPECT_TRUE(f.savePrj());
        return QStringLiteral("%1x%2 ").arg(f.project.grid.columns).arg(f.project.grid.rows) + filesDigest(made);
    };
    // The colour-effect editor builds its effect from one colour.
    // The colour as typed and a black one after it: one colour alone would
    // make the same frames however often it is repeated.
    const auto effectBuilt = [](MainWindow& f) {
        QWidget* w = f.toolWindow(QStringLiteral("TForm11"));
        auto* add = w->findChild<QAbstractButton*>(QStringLiteral("Button5"));
        add->click();
        for (const char* e : {"Edit4", "Edit5", "Edit6", "Edit7"})
            w->findChild<QLineEdit*>(QLatin1String(e))->setText(QString::fromLatin1(e[4] == '7' ? "1" : "0"));
        add->click();
        w->findChild<QAbstractButton*>(QStringLiteral("Button1"))->click();
    };
    // The first eight frames the text window captures after "采集".
    const auto textCaptured = [](MainWindow& f) {
        TextWindow* t = textWindow(f);
        t->Memo1->setPlainText(QStringLiteral("Tv"));
        t->F13_b2->click();
        EXPECT_TRUE(framesArrive(f, 8));
        t->F13_b3->click();
    };
    const auto firstCaptured = [](MainWindow& f) {
        const auto& frames = f.project.currentScene().frames;
        QString s;
        for (size_t k = 5; k < std::min<size_t>(frames.size(), 13); ++k)
            for (const Colour& c : frames[k])
                s += QString::number(c.r) + u',';
        return s;
    };
    // Downwards the text comes in at the top edge with the first tick; the
    // offset is the column it runs down. From -4, the slider's page step
    // takes it to 6: on the 8 columns both times, other cells lit.
    const auto downwards = [](MainWindow& f) {
        TextWindow* t = textWindow(f);
        t->ComboBox1->setCurrentIndex(int(effects::TextDirection::Down));
        t->TrackBar1->setValue(-4);
    };
    const auto litCaptured = [firstCaptured](MainWindow& f) {
        const QString s = firstCaptured(f);
        EXPECT_TRUE(s.contains(QRegularExpression(QStringLiteral("(^|,)[1-9]")))) << "no text on the grid";
        return s;
    };
    // The range matters once the raise has an amount.
    const auto raisedBy50 = [](MainWindow& f) {
        f.toolWindow(QStringLiteral("TForm9"))->findChild<QLineEdit*>(QStringLiteral("Edit3"))->setText(QStringLiteral("50"));
    };
    const auto powerTable = [](MainWindow& f) {
        QStandardItemModel* m = f.findChild<PowerWindow*>()->model;
        QString s;
        for (int r = 0; r < m->rowCount(); ++r)
            for (int k = 0; k < m->columnCount(); ++k)
                s += m->index(r, k).data().toString() + u';';
        return s;
    };
    const Field table[] = {
        // Main window: the controller and scene trees, the timeline.
        {"Form1", "TreeView1", V},
        {"Form1", "TreeView2", V},
        {"Form1", "StringGrid1", V, "4,1"},
        {"Form1", "StringGrid2", V, "4,0", whiteChannel},
        {"Form1", "ScrollBar1", V},
        // New project and drawing import: the chip lists and the path.
        {"Form2", "cbb1", V},
        {"Form2", "cbb2", V},
        {"Form2", "TreeView1", V},
        {"Form2", "redt1", R},
        {"Form2", "redt2", A, "Tv", {}, grid, created("TForm2")},
        {"Form2", "edt1", V, "x.mvx"},
        {"Form2", "edt2", A, "7", {}, grid, created("TForm2")},
        {"Form2", "edt3", A, "9", {}, grid, created("TForm2")},
        {"Form2", "edt4", A, "3", {}, grid, created("TForm2")},
        {"Form4", "cbb1", V},
        {"Form4", "cbb2", V},
        {"Form4", "ComboBox1", V},
        {"Form4", "TreeView1", V},
        {"Form4", "redt1", R},
        {"Form4", "redt2", A, "Tv", {}, grid, pictureImported},
        {"Form4", "Edit1", V},
        {"Form4", "edt1", V},
        // Text window.
        {"Form13", "ComboBox1", V},
        {"Form13", "ColorBox1", V},
        {"Form13", "TrackBar1", A, "", downwards, litCaptured, textCaptured},
        {"Form13", "TrackBar2", A, "", {}, firstCaptured, textCaptured},
        {"Form13", "TrackBar3", A, "", {}, firstCaptured, textCaptured},
        {"Form13", "Memo1", V},
        // Animation window: the range of an opened file.
        // Module.
        {"TForm3", "Edit1", A, "7", {}, [](MainWindow& f) { return viewState(f) + projectState(f.project); }, click("TForm3", "f3_ok")},
        {"TForm3", "Edit2", A, "7", {}, [](MainWindow& f) { return viewState(f) + projectState(f.project); }, click("TForm3", "f3_ok")},
        // Frame range dialogs: the range the action takes.
        {"TForm5", "Edit1", A, "4", {}, {}, click("TForm5", "f5_copy")},
        {"TForm5", "Edit2", A, "5", {}, {}, click("TForm5", "f5_copy")},
        {"TForm6", "Edit1", A, "4", copied, {}, click("TForm6", "f6_Button1")},
        {"TForm7", "Edit1", A, "4", {}, {}, click("TForm7", "f7_cut")},
        {"TForm7", "Edit2", A, "5", {}, {}, click("TForm7", "f7_cut")},
        {"TForm8", "Edit1", A, "4", {}, {}, click("TForm8", "f8_del")},
        {"TForm8", "Edit2", A, "4", {}, {}, click("TForm8", "f8_del")},
        {"TForm9", "Edit1", A, "4", raisedBy50, {}, click("TForm9", "f9_raise")},
        {"TForm9", "Edit2", A, "4", raisedBy50, {}, click("TForm9", "f9_raise")},
        {"TForm9", "Edit3", A, "9", {}, {}, click("TForm9", "f9_raise")},
        // SD output: the colour order, the ports, the gamma and levels.
        {"Form10", "ColorBox1", V},
        {"Form10", "ColorBox2", V},
        {"Form10", "ColorBox3", V},
        {"Form10", "ColorBox4", V},
        {"Form10", "ComboBox1", V},
        {"Form10", "Edit1", R},
        {"Form10", "TrackBar1", V},
        {"Form10", "TrackBar2", V},
        {"Form10", "TrackBar3", V},
        {"Form10", "TrackBar4", V},
        {"Form10", "TrackBar5", V},
        // Colour-effect editor: the effect's parameters and the colour list.
        {"Form11", "ComboBox1", V},
        {"Form11", "ComboBox2", V},
        {"Form11", "Edit1", A, "7", {}, {}, effectBuilt},
        {"Form11", "Edit2", X},
        {"Form11", "Edit3", R},
        {"Form11", "Edit4", A, "9", {}, {}, effectBuilt},
        {"Form11", "Edit5", A, "9", {}, {}, effectBuilt},
        {"Form11", "Edit6", A, "9", {}, {}, effectBuilt},
        {"Form11", "Edit7", A, "3", {}, {}, effectBuilt},
        {"Form11", "Edit8", R},
        {"Form11", "StringGrid1", V, "0,0", [=](MainWindow& f) {
             click("TForm11", "Button5")(f);
             click("TForm11", "Button5")(f);
         }},
        // Power estimate.
        {"PowerEstimate", "powerMa", S, "40", {}, powerTable},
        {"PowerEstimate", "powerVolts", S, "12", {}, powerTable},
        {"PowerEstimate", "powerTable", R},
        {"Form12", "TrackBar1", V, "", animationChosen},
        {"Form12", "TrackBar2", V, "", animationChosen},
        {"Form12", "Edit1", R},
        {"Form12", "Edit2", R},
        // Video window: the range, the multiple and the player's speed.
        {"Form14", "TrackBar1", V, "", analysed},
        {"Form14", "TrackBar2", V, "", analysed},
        {"Form14", "TrackBar3", S, "", {}, [=](MainWindow& f) { return QString::number(video(f)->stepPosition); }},
        {"Form14", "trbSpeed", V},
        {"Form14", "cboAudioDevice", V},
        {"Form14", "Edit1", R},
        {"Form14", "Edit2", R},
        {"Form14", "Edit3", R},
        // Screen capture.
        {"frmScreenCapture", "edtLeftTop", V, "12,34"},
        {"frmScreenCapture", "edtWH", V, "64x48"},
        {"frmScreenCapture", "txtOutput", R},
    };

    MainWindow& f0 = window();
    const QStringList missing = notInTable(fieldsOf(f0), table);
    EXPECT_TRUE(missing.isEmpty()) << "fields missing from the table:\n" << missing.join(u'\n').toStdString();
    form.reset();

    for (const Field& c : table) {
        const QString id = QLatin1String(c.window) + u'/' + QLatin1String(c.name);
        SCOPED_TRACE(id.toStdString() + " " + name(c.does));
        boxes.clear();
        MainWindow& f = window();
        auto* field = qobject_cast<QWidget*>(fieldsOf(f).value(id));
        ASSERT_NE(field, nullptr) << "in the table but not in any window";
        {
            ModalCloser closer;
            reveal(f, field);
            if (c.before)
                c.before(f);
            QCoreApplication::processEvents();
        }
        if (c.does == Does::Action) {
            form.reset();
            QString result[2];
            for (int typed = 0; typed < 2; ++typed) {
                MainWindow& g = window();
                auto* w = qobject_cast<QWidget*>(fieldsOf(g).value(id));
                ASSERT_NE(w, nullptr);
                ModalCloser closer;
                reveal(g, w);
                if (c.before)
                    c.before(g);
                QCoreApplication::processEvents();
                if (typed)
                    use(w, QString::fromUtf8(c.value));
                c.action(g);
                QCoreApplication::processEvents();
                result[typed] = c.probe ? c.probe(g) : documentDigest(g.project);
                form.reset();
            }
            EXPECT_NE(result[1].toStdString(), result[0].toStdString());
            continue;
        }
        if (c.does == Does::Disabled) {
            EXPECT_FALSE(field->isEnabled());
            EXPECT_FALSE(field->toolTip().isEmpty()) << "a disabled field says why";
            form.reset();
            continue;
        }
        if (c.does != Does::Shows) {
            EXPECT_TRUE(field->isEnabled());
        }
        const QString value = QString::fromUtf8(c.value);
        if (c.does == Does::Shows) {
            EXPECT_TRUE(readOnly(field));
            const QString shown = ownState(field);
            use(field, value);
            EXPECT_EQ(ownState(field), shown) << "typing changed a field that only shows";
            form.reset();
            continue;
        }
        const QString view = viewState(f, field);
        const QString setting = c.probe ? c.probe(f) : QString();
        const QString document = projectState(f.project);
        QSignalSpy edits(&f.project, &Project::changed);
        const int historyIndex = f.project.history().index();
        {
            ModalCloser closer;
            use(field, value);
            QCoreApplication::processEvents();
        }
        switch (c.does) {
        case Does::Document:
            EXPECT_TRUE(!edits.isEmpty() || f.project.history().index() != historyIndex ||
                        projectState(f.project) != document);
            break;
        case Does::View: EXPECT_NE(viewState(f, field).toStdString(), view.toStdString()); break;
        case Does::Setting: EXPECT_NE(c.probe(f).toStdString(), setting.toStdString()); break;
        default: break;
        }
        form.reset();
    }
}
