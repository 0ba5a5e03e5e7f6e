// tavrino-cli verify-sd: reads an SD card back and compares it with what
// export-sd would write.
#include "cli/CliCommon.h"
#include "model/Settings.h"
#include "commission/SdVerify.h"
#include <QDir>
#include <QFileInfo>

namespace cli {

int cmdVerifySd(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    // Takes the options of export-sd except --replace-folders, as nothing is written here.
    a.allowOnly({"order", "max", "pwm"});
    if (a.positional().size() != 3)
        throw UsageError(QStringLiteral("verify-sd takes a project file and the folder export-sd wrote into"));
    const QString path = a.positional()[1];
    const QString chosen = QFileInfo(a.positional()[2]).absoluteFilePath();
    auto p = load(path, err);
    // The options must match those of the export: a card written with another order is compared
    // against the wrong expected content.
    const sdout::ExportOptions o = output_options(a, p->controllerType.lampType);
    const settings::Config config = settings::readConfig(settings::configToRead());
    // Found with the same call as in export-sd. A changed folder name in config.ini can therefore
    // lead to a different folder than the one written.
    const QString folder = sdout::output_folder(*p, chosen, config.sdFolderName);
    if (!QFileInfo(folder).isDir())
        throw TavrinoError(QStringLiteral("%1 is not a folder").arg(QDir::toNativeSeparators(folder)));

    const sdout::VerifyResult r = sdout::verify_sd(*p, folder, o);
    // Additional content gives a notice and does not by itself fail the check.
    if (!r.others.isEmpty())
        err << "tavrino-cli: notice: " << QDir::toNativeSeparators(folder) << " also holds what this show did not write: "
            << r.others.join(QStringLiteral(", ")) << Qt::endl;
    if (!r.ok()) {
        // Only the first difference is spelled out. With two or more, their number and the count
        // of expected files follow.
        QString msg = r.differences.front().text();
        if (r.differences.size() > 1)
            msg += QStringLiteral(" (%1 differences in %2 files expected)").arg(r.differences.size()).arg(r.files);
        throw TavrinoError(msg);
    }
    out << plural(qint64(r.files), "file matches", "files match") << Qt::endl;
    return 0;
}

}  // namespace cli
