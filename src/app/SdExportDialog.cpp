/*
 * Runs the tool window that sets the per-channel maxima, colour order and PWM flag of an SD
 * export, then writes the files. The project's OutputSettings hold the maxima and the order: a
 * control changes a copy and hands it to Project::setOutput, and followProject brings changes made
 * elsewhere back into the controls while the window is visible. OK runs as a chain: folder choice,
 * name check, question about an existing folder, question about foreign content, writing, optional
 * verify. A refusal or failure at a step ends the chain with the window still open.
 */
#include "document/ProjectOutputs.h"
#include "model/Language.h"
#include "app/SdExportDialog.h"
#include "app/WidgetHelpers.h"
#include "app/ProgressRunner.h"
#include "document/Project.h"
#include "document/NewProject.h"
#include "model/errors.h"
#include "model/Settings.h"
#include "output/ChannelOrder.h"
#include "output/SdOutput.h"
#include "commission/SdVerify.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <new>

namespace {

// Draws the colour square shown beside a list entry. colourId indexes a table of four, so it has
// to stay within 0..3; fillColorBoxes passes the ids 0 to n - 1, which ties
// channel_order::list_size to at most 4.
QIcon swatch(int colourId)
{
    static const QColor colours[4] = {Qt::red, Qt::green, Qt::blue, Qt::white};
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(QColor(80, 80, 80));
    p.setBrush(colours[colourId]);
    // The one-pixel outline falls outside the given size, so 13 by 13 covers all 14 by 14 pixels;
    // 14 would lose the right and bottom edges.
    p.drawRect(0, 0, 13, 13);
    return QIcon(pm);
}

void bold(QWidget* w)
{
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

}  // namespace

// The changed signal is connected before buildUi creates the controls; followProject checks
// isVisible first, so a change arriving that early touches no null pointer. The three hooks get
// their real dialogs here, and the class puts its questions and messages to the user through them.
SdExportDialog::SdExportDialog(const WindowContext& context, QTimer& player)
    : QWidget(context.owner, Qt::Tool | Qt::WindowStaysOnTopHint), m_context(context), m_player(player)
{
    // Read once per dialog object, so a later edit of the config file does not reach a window that
    // is shown again.
    sdFolderName = settings::readConfig(m_context.paths.configFile).sdFolderName;
    // Shown, it shows the project's output: an undo moves the controls back.
    connect(&m_context.project, &Project::changed, this, &SdExportDialog::followProject);
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("OUT SD"));
    chooseFolder = [this] {
        return QFileDialog::getExistingDirectory(this, QString(), QString(), QFileDialog::ShowDirsOnly);
    };
    // Cancel is the default button and also the result for anything other than Yes or No, so
    // pressing Enter or closing the box ends the export.
    askYesNo = [this](const QString& caption, const QString& text) {
        switch (QMessageBox::question(this, caption, text, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                      QMessageBox::Cancel)) {
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        default: return Answer::Cancel;
        }
    };
    messageBox = [this](const QString& caption, const QString& text) { QMessageBox::information(this, caption, text); };
    buildUi();
    FormCreate();
}

// Widget names share one numbering across the form, so the loops add an offset: k = 0 gives
// TrackBar2, Label2 and Label6, and j = 0 gives GroupBox4. The sliders get their start value
// before their signal is connected, which keeps construction from writing to the project.
void SdExportDialog::buildUi()
{
    setFixedSize(365, 581);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 10, 12, 12);
    col->setSpacing(8);

    GroupBox1 = named(new QGroupBox(QStringLiteral("Gamma"), this), QStringLiteral("GroupBox1"));
    TrackBar1 = named(new QSlider(Qt::Horizontal, GroupBox1), QStringLiteral("TrackBar1"));
    TrackBar1->setRange(0, 10);
    TrackBar1->setValue(3);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    Label1 = named(new QLabel(QStringLiteral("1.8     "), GroupBox1), QStringLiteral("Label1"));
    auto* gamma = new QHBoxLayout(GroupBox1);
    gamma->addWidget(TrackBar1, 1);
    gamma->addWidget(Label1);
    col->addWidget(GroupBox1);

    GroupBox2 = named(new QGroupBox(QStringLiteral("Max"), this), QStringLiteral("GroupBox2"));
    auto* max = new QGridLayout(GroupBox2);
    for (int k = 0; k < 4; ++k) {
        ChannelLabel[size_t(k)] =
            named(new QLabel(QStringLiteral("CH%1").arg(k + 1), GroupBox2), QStringLiteral("Label%1").arg(k + 2));
        QSlider* s = named(new QSlider(Qt::Horizontal, GroupBox2), QStringLiteral("TrackBar%1").arg(k + 2));
        s->setRange(0, 100);
        s->setValue(100);
        s->setTickPosition(QSlider::NoTicks);
        TrackBar[size_t(k)] = s;
        PercentLabel[size_t(k)] =
            named(new QLabel(QStringLiteral("100%"), GroupBox2), QStringLiteral("Label%1").arg(k + 6));
        // Wide enough for the longest text from the start, so the slider column does not shift
        // when a value drops from 100% to 5%.
        PercentLabel[size_t(k)]->setMinimumWidth(PercentLabel[size_t(k)]->fontMetrics().horizontalAdvance(QStringLiteral("100%")) + 4);
        max->addWidget(ChannelLabel[size_t(k)], k, 0);
        max->addWidget(s, k, 1);
        max->addWidget(PercentLabel[size_t(k)], k, 2);
        connect(s, &QSlider::valueChanged, this, [this, k] { TrackBarChange(k); });
    }
    max->setColumnStretch(1, 1);
    col->addWidget(GroupBox2);
    col->addStretch(1);

    auto* channels = new QGridLayout;
    channels->setSpacing(8);
    for (int j = 0; j < 4; ++j) {
        QGroupBox* g = named(new QGroupBox(QStringLiteral("CH%1").arg(j + 1), this), QStringLiteral("GroupBox%1").arg(j + 4));
        QComboBox* box = named(new QComboBox(g), QStringLiteral("ColorBox%1").arg(j + 1));
        auto* inner = new QVBoxLayout(g);
        inner->addWidget(box);
        ChannelBox[size_t(j)] = g;
        ColorBox[size_t(j)] = box;
        // Two by two: j = 2 gives row 1, column 0, so CH3 sits under CH1.
        channels->addWidget(g, j / 2, j % 2);
        connect(box, &QComboBox::currentIndexChanged, this, [this, j] { ColorBoxChange(j); });
    }
    col->addLayout(channels);
    col->addStretch(1);

    auto* order = new QHBoxLayout;
    Label10 = named(new QLabel(QStringLiteral("RGBW： "), this), QStringLiteral("Label10"));
    Edit1 = named(new QLineEdit(this), QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    bold(Edit1);
    order->addWidget(Label10);
    order->addWidget(Edit1, 1);
    col->addLayout(order);

    auto* options = new QHBoxLayout;
    CheckBox1 = named(new QCheckBox(QStringLiteral("PWM~"), this), QStringLiteral("CheckBox1"));
    bold(CheckBox1);
    ComboBox1 = named(new QComboBox(this), QStringLiteral("ComboBox1"));
    ComboBox1->addItem(QStringLiteral("ALL"));
    options->addWidget(CheckBox1);
    options->addStretch(1);
    options->addWidget(ComboBox1);
    col->addLayout(options);
    buildVerifyUi(col);

    col->addStretch(2);
    auto* buttons = new QHBoxLayout;
    Button1 = named(new QPushButton(QStringLiteral("OK"), this), QStringLiteral("Button1"));
    Button2 = named(new QPushButton(QStringLiteral("Cancel"), this), QStringLiteral("Button2"));
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    col->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &SdExportDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &SdExportDialog::Button2Click);
}

void SdExportDialog::FormCreate()
{
}

void SdExportDialog::showEvent(QShowEvent* e)
{
    // Not when the window system re-shows it (e.g. after minimizing).
    if (!e->spontaneous())
        FormShow();
    QWidget::showEvent(e);
}

// The language and the lamp type may have changed since the last show, so texts and lists are made
// anew. fillColorBoxes has to come before showOrder, because it rebuilds the lists in which
// showOrder then selects.
void SdExportDialog::FormShow()
{
    langVerify();
    fillColorBoxes();
    showOrder();
    // The maxima go the other way from the colour order: the slider positions are written into the
    // project. Changes made while the window was hidden did not move the sliders, since
    // followProject returns early then. With the starting 100 on all sliders, a project holding 80
    // for CH1 gets 100 on the first show.
    OutputSettings o = m_context.project.output;
    for (int k = 0; k < 4; ++k)
        o.colourMax[size_t(k)] = uint8_t(TrackBar[size_t(k)]->value());
    if (o.colourMax != m_context.project.output.colourMax)
        m_context.project.setOutput(o);
}

// A hidden window is left alone until FormShow. The lists are rebuilt only for a ProjectChange; an
// OutputChange just moves the sliders and selections.
void SdExportDialog::followProject(uint32_t changes)
{
    if (!isVisible() || !(changes & (Project::OutputChange | Project::ProjectChange)))
        return;
    if (changes & Project::ProjectChange)
        fillColorBoxes();
    // A slider set to the project's value pushes nothing back.
    for (int k = 0; k < 4; ++k)
        TrackBar[size_t(k)]->setValue(m_context.project.output.colourMax[size_t(k)]);
    showOrder();
}

// Entries are added in id order, so an entry's index is its colour id, which showOrder relies on.
// A channel whose list is empty for this lamp type is hidden. Every filled box stands at index 0
// afterwards, so showOrder has to follow to select the stored order.
void SdExportDialog::fillColorBoxes()
{
    const int lamp = m_context.project.controllerType.lampType;
    // clear and the first addItem can both emit currentIndexChanged; without the flag
    // ColorBoxChange would write the first colour into the project's order.
    m_updating = true;
    for (int j = 0; j < 4; ++j) {
        QComboBox* box = ColorBox[size_t(j)];
        box->clear();
        const int n = channel_order::list_size(lamp, j);
        for (int id = 0; id < n; ++id)
            box->addItem(swatch(id), channel_order::colour_name(id));
        ChannelBox[size_t(j)]->setVisible(n > 0);
    }
    m_updating = false;
}

void SdExportDialog::showOrder()
{
    const OutputSettings& out = m_context.project.output;
    m_updating = true;
    for (int j = 0; j < 4; ++j) {
        const int id = out.channelOrder[size_t(j)].ID;
        QComboBox* box = ColorBox[size_t(j)];
        // An id beyond the list leaves the box without a selection: with three entries, ids 0 to 2
        // are selected by index and id 3 gives -1.
        box->setCurrentIndex(id < box->count() ? id : -1);
    }
    m_updating = false;
    Edit1->setText(channel_order::order_text(out.channelOrder, m_context.project.controllerType.lampType));
}

// The slider range 0..100 fits uint8_t, so the cast loses nothing. When followProject moves the
// slider, the values already agree, setOutput is skipped and only the percent label is refreshed,
// which ends the round trip between slider and project.
void SdExportDialog::TrackBarChange(int k)
{
    const int v = TrackBar[size_t(k)]->value();
    OutputSettings o = m_context.project.output;
    o.colourMax[size_t(k)] = uint8_t(v);
    if (o.colourMax != m_context.project.output.colourMax)
        m_context.project.setOutput(o);
    PercentLabel[size_t(k)]->setText(QStringLiteral("%1%").arg(v));
}

// Reacts to the user's choice only: m_updating is set while fillColorBoxes and showOrder move the
// selection, and index -1 carries no colour to store.
void SdExportDialog::ColorBoxChange(int j)
{
    if (m_updating)
        return;
    QComboBox* box = ColorBox[size_t(j)];
    if (box->currentIndex() < 0)
        return;
    setChannelOrderEntry(box->currentText(), j);
}

// The colour is passed as its displayed text, and the channel_order function of the same name
// enters it in the copy. The boxes and the text are then read back from the project, so they agree
// with it even if more than channel j changed. Calling showOrder here also covers a hidden window,
// where followProject does nothing.
void SdExportDialog::setChannelOrderEntry(const QString& s, int j)
{
    OutputSettings o = m_context.project.output;
    channel_order::setChannelOrderEntry(o.channelOrder, s, j, m_context.project.controllerType.lampType);
    m_context.project.setOutput(o);
    showOrder();
}

void SdExportDialog::Button2Click()
{
    close();
}

// Callers build both texts and lang::message picks by language. Going through the messageBox hook
// lets a test read the text instead of facing a modal box.
void SdExportDialog::warn(const QString& chinese, const QString& english)
{
    const lang::Message m = lang::message(m_context.language(), chinese, english);
    messageBox(m.caption, m.text);
}

// Handles OK. A model that does not use the zpath folder writes straight into the chosen folder;
// the others write into a subfolder named by the configuration, which first has to pass the name
// check and, if it is already there, the question about deleting it. Both ways end with askForeign
// and out_bin.
void SdExportDialog::Button1Click()
{
    Project& p = m_context.project;
    const int modelIndex = p.controllerType.modelIndex;
    // No writer for the model: nothing to choose a folder for.
    if (!sdout::is_known_model(modelIndex))
        return;
    const QString chosen = chooseFolder();
    if (chosen.isEmpty())
        return;
    if (!sdout::model_uses_zpath(modelIndex)) {
        bool replaceForeign = false;
        if (askForeign(chosen, &replaceForeign))
            out_bin(chosen, replaceForeign);
        return;
    }

    // The output folder must be a plain folder inside the chosen one: the
    // numbered folders in it are replaced, and nothing outside may be touched.
    const QString name = sdFolderName.trimmed();
    // The checks run on the trimmed name, so one made of blanks counts as empty. A name of ".."
    // would make the folder above the chosen one the target of the removal below.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\'))) {
        warn(QStringLiteral("config.ini 中的输出文件夹名 \"%1\" 无效，未输出任何文件").arg(sdFolderName),
             QStringLiteral("The output folder name \"%1\" in config.ini is not a plain folder name; nothing was written")
                 .arg(sdFolderName));
        return;
    }
    const QString folder = sdout::output_folder(p, chosen, sdFolderName);
    const QFileInfo info(folder);
    // exists follows a link and is false when the target is gone, so isSymLink is needed to notice
    // a dangling link.
    if (info.exists() || info.isSymLink()) {
        const lang::Message q = lang::message(
            m_context.language(), sdFolderName + QStringLiteral("文件夹存在是否删除?"),
            QStringLiteral("The folder %1 already exists. Delete it before writing?").arg(sdFolderName));
        const Answer a = askYesNo(q.caption, q.text);
        if (a == Answer::Cancel)
            return;
        if (a == Answer::Yes) {
            try {
                // Refused before anything is deleted when even then it cannot fit.
                sdout::check_space(p, folder, {}, true);
                // Has to run while the folder still exists: a TavrinoError from here skips the
                // removal and is reported as nothing written.
                sdout::refuse_guarded_inside(folder, output_guard(p));
                sdout::remove_folder_inside(chosen, name);
            } catch (const sdout::NoSpaceError& e) {
                warn(e.text(true), e.text(false));
                return;
            } catch (const TavrinoError& e) {
                warn(QStringLiteral("输出失败：\n") + e.message(), QStringLiteral("Nothing was written:\n") + e.message());
                return;
            }
        } else if (info.isSymLink() || !info.isDir()) {
            // Kept as it is, it cannot take the files without writing through
            // a link out of the chosen folder or over a file.
            warn(QStringLiteral("%1 不是文件夹，未输出任何文件").arg(QDir::toNativeSeparators(folder)),
                 QStringLiteral("%1 is not a folder; nothing was written").arg(QDir::toNativeSeparators(folder)));
            return;
        }
    }
    // Answering No keeps the folder's content, so a second question may follow about what the
    // numbered folders hold.
    bool replaceForeign = false;
    if (askForeign(folder, &replaceForeign))
        out_bin(folder, replaceForeign);
}

// With nothing foreign found it leaves *replaceForeign as the caller set it, so callers start it
// at false. Otherwise only Yes sets it; No and Cancel both stop the export. The flag travels on to
// the writer in ExportOptions::replaceForeign.
bool SdExportDialog::askForeign(const QString& folder, bool* replaceForeign)
{
    // The export replaces the controller folders 1..n. Folders an earlier
    // export wrote go without a word; anything else in them is the user's
    // and goes only when the user says so, having seen what it is.
    const sdout::FolderReplacement r =
        sdout::inspect_controller_folders(folder, m_context.project.controllers.size());
    if (r.foreign.isEmpty())
        return true;
    const sdout::ForeignContent items(folder, r.foreign);
    const settings::LangFile ini(m_context.paths.langFile);
    // One arg call with three strings fills all places in a single pass, so a folder name
    // containing "%2" is not taken for a place to fill. The last value lists own and foreign
    // folders together, since both are replaced.
    const QString text = ini.caption(QStringLiteral("sdForeign"), m_context.language())
                             .arg(QDir::toNativeSeparators(folder), items.list(),
                                  (r.ours + r.foreign).join(QStringLiteral(", ")));
    if (askYesNo(lang::boxCaption(m_context.language()), text) != Answer::Yes)
        return false;
    *replaceForeign = true;
    return true;
}

void SdExportDialog::out_bin(const QString& folder, bool replaceForeign)
{
    Project& p = m_context.project;
    const bool cn = lang::chinese(m_context.language());
    sdout::ExportOptions options;
    options.output = p.output;
    options.pwm = CheckBox1->isChecked();
    options.replaceForeign = replaceForeign;
    // The player would repaint through the playback copy the writers rebuild.
    QTimer* player = &m_player;
    const bool playing = player->isActive();
    player->stop();
    // Runs on every way out, exceptions included, and restarts the timer only if it was running.
    // It lasts as long as the method, so playback also stays still through the verify and the
    // closing message.
    const auto resume = qScopeGuard([&] {
        if (playing)
            player->start();
    });
    try {
        // Lives inside the try block, so the runner is destroyed before a handler shows its
        // message. options.progress comes from it and is used only within the block.
        ProgressRunner progress(this, cn ? QStringLiteral("正在输出 %1").arg(QDir::toNativeSeparators(folder))
                                         : QStringLiteral("Writing %1").arg(QDir::toNativeSeparators(folder)),
                                cn ? QStringLiteral("取消") : QStringLiteral("Cancel"));
        options.progress = progress.callback();
        sdout::out_bin(p, folder, options);
    } catch (const sdout::NoSpaceError& e) {
        // Handlers are tried in order, so the specific kinds stand before the general TavrinoError
        // and keep their own texts.
        warn(e.text(true), e.text(false));
        return;
    } catch (const sdout::ExportCancelled&) {
        warn(QStringLiteral("输出已取消"), QStringLiteral("Output cancelled"));
        return;
    } catch (const TavrinoError& e) {
        // Unlike the failures in Button1Click, this one can come midway, so the English text says
        // that not all files were written rather than none.
        warn(QStringLiteral("输出失败：\n") + e.message(), QStringLiteral("The SD files were not all written:\n") + e.message());
        return;
    } catch (const std::bad_alloc&) {
        warn(QStringLiteral("输出失败（内存不足）：%1").arg(QDir::toNativeSeparators(folder)),
             QStringLiteral("Not enough memory to write %1").arg(QDir::toNativeSeparators(folder)));
        return;
    }
    // Surplus points are a warning, not a failure: the files are written, and the method goes on
    // to the verify and the closing message.
    if (const auto lost = sdout::ports_beyond_positions(p); !lost.empty())
        warn(QStringLiteral("以下端口的点数超过控制器的位置数，多出的点没有输出：\n") + sdout::overflow_text(lost, true),
             QStringLiteral("These ports hold more points than the controller has positions; the extra points are not in "
                            "the files:\n")
                 + sdout::overflow_text(lost, false));
    QString verified;
    // verify has already told the user why it returned false, so nothing more is shown and the
    // window stays open. With the box unchecked, verified stays empty and the closing message is
    // just OUT OK.
    if (verifyAfterWriting->isChecked() && !verify(folder, &verified))
        return;
    messageBox(QStringLiteral("warn"), verified.isEmpty() ? QStringLiteral("OUT OK") : QStringLiteral("OUT OK\n") + verified);
    close();
}
