// The output dialog's card verify: after every write (when checked) and on
// its own for a card written earlier.
#include "app/ProgressRunner.h"
#include "model/Language.h"
#include "document/Project.h"
#include "app/SdExportDialog.h"
#include "app/CountWords.h"
#include "app/WidgetHelpers.h"
#include "model/Settings.h"
#include "commission/SdVerify.h"
#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>

// Called from buildUi between the PWM options and the buttons, which fixes the row's place. Both
// controls are created without text; langVerify needs both of them, so it comes last.
void SdExportDialog::buildVerifyUi(QBoxLayout* col)
{
    auto* row = new QHBoxLayout;
    verifyAfterWriting = named(new QCheckBox(this), "verifyAfterWriting");
    verifyAfterWriting->setChecked(true);
    verifyCard = named(new QPushButton(this), "verifyCard");
    row->addWidget(verifyAfterWriting);
    row->addStretch(1);
    row->addWidget(verifyCard);
    col->addLayout(row);
    connect(verifyCard, &QPushButton::clicked, this, &SdExportDialog::verifyCardClick);
    langVerify();
}

// FormShow calls this too, so a language switched while the window was hidden takes effect at the
// next show.
void SdExportDialog::langVerify()
{
    // The dialog's own captions are fixed; these follow the language.
    const settings::LangFile ini(m_context.paths.langFile);
    verifyAfterWriting->setText(ini.caption(QStringLiteral("verifyAfterWriting"), m_context.language()));
    verifyCard->setText(ini.caption(QStringLiteral("verifyCard"), m_context.language()));
}

// Has to keep the same name rule and path as Button1Click, or the verify would look in another
// folder than the one OK writes. An empty result means the user has been told why; a model without
// zpath gives back chosen, which verifyCardClick has checked to be non-empty.
QString SdExportDialog::outputFolder(const QString& chosen)
{
    const Project& p = m_context.project;
    if (!sdout::model_uses_zpath(p.controllerType.modelIndex))
        return chosen;
    const QString name = sdFolderName.trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\'))) {
        warn(QStringLiteral("config.ini 中的输出文件夹名 \"%1\" 无效").arg(sdFolderName),
             QStringLiteral("The output folder name \"%1\" in config.ini is not a plain folder name").arg(sdFolderName));
        return {};
    }
    return sdout::output_folder(p, chosen, sdFolderName);
}

// Compares with the project, output settings and PWM box as they are now, not as they were when
// the card was written. *line is set only on success.
bool SdExportDialog::verify(const QString& folder, QString* line)
{
    Project& p = m_context.project;
    const bool cn = lang::chinese(m_context.language());
    sdout::ExportOptions options;
    options.output = p.output;
    options.pwm = CheckBox1->isChecked();
    sdout::VerifyResult r;
    try {
        ProgressRunner progress(this, cn ? QStringLiteral("正在校验 %1").arg(QDir::toNativeSeparators(folder))
                                         : QStringLiteral("Verifying %1").arg(QDir::toNativeSeparators(folder)),
                                cn ? QStringLiteral("取消") : QStringLiteral("Cancel"));
        options.progress = progress.callback();
        r = sdout::verify_sd(p, folder, options);
    } catch (const sdout::VerifyCancelled&) {
        warn(QStringLiteral("校验已取消"), QStringLiteral("Verify cancelled"));
        return false;
    } catch (const TavrinoError& e) {
        warn(QStringLiteral("校验失败：\n") + e.message(), QStringLiteral("Verify failed:\n") + e.message());
        return false;
    }
    if (!r.ok()) {
        // front needs at least one entry, so ok() being false has to mean that differences is not
        // empty.
        const sdout::Difference& d = r.differences.front();
        // The counts stand in a different order in the two languages: with 2 differences in 40
        // files the Chinese text takes 40, then 2, and the English one reads "2 of 40 files". The
        // difference text is filled in last, so a percent sign in it is not taken for a place to
        // fill.
        warn(QStringLiteral("SD 卡与工程不一致（%1 个文件中 %2 个不同）：\n%3").arg(r.files).arg(r.differences.size()).arg(d.text(true)),
             QStringLiteral("The card differs from the project (%1 of %2 files):\n%3")
                 .arg(r.differences.size())
                 .arg(r.files)
                 .arg(d.text(false)));
        return false;
    }
    *line = cn ? QStringLiteral("校验通过：%1 个文件一致").arg(r.files)
               : QStringLiteral("Verified: ") + countOf(r.files, "file matches", "files match");
    // Entries in r.others do not fail the verify; they are only named on a second line.
    if (!r.others.isEmpty())
        *line += QLatin1Char('\n') + settings::LangFile(m_context.paths.langFile)
                                          .caption(QStringLiteral("verifyOthers"), m_context.language())
                                          .arg(r.others.join(QStringLiteral(", ")));
    return true;
}

void SdExportDialog::verifyCardClick()
{
    if (!sdout::is_known_model(m_context.project.controllerType.modelIndex))
        return;
    const QString chosen = chooseFolder();
    if (chosen.isEmpty())
        return;
    const QString folder = outputFolder(chosen);
    if (folder.isEmpty())
        return;
    // isDir follows links, so a linked folder is accepted here for reading, while Button1Click
    // refuses to write through one.
    if (!QFileInfo(folder).isDir()) {
        warn(QStringLiteral("%1 不是文件夹").arg(QDir::toNativeSeparators(folder)),
             QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(folder)));
        return;
    }
    QString line;
    if (verify(folder, &line))
        messageBox(lang::boxCaption(m_context.language()), line);
}
