/*
 * Takes a project and an output folder from the command line and writes the SD card files for the
 * show. The options are checked against the loaded project's lamp type, the target folder is
 * settled with the help of config.ini, and sdout::out_bin then writes everything in one call. The
 * option parsing is shared with verify-sd, so both commands read the channel order and the maxima
 * in the same way. Usage mistakes and unsuitable projects throw before out_bin is reached. Notices
 * go to err, and the closing summary goes to out.
 */
#include "document/ProjectOutputs.h"
#include "cli/CliCommon.h"
#include "document/NewProject.h"
#include "model/Settings.h"
#include "output/ChannelOrder.h"
#include "output/SdOutput.h"
#include <QDir>
#include <QFileInfo>

namespace cli {

// "GRB" (W implied last) or a permutation of all four letters, checked
// against what the output dialog offers on each channel for the lamp type.
std::array<ChannelName, 4> parse_order(const QString& s, int lampType)
{
    const QString letters = QStringLiteral("RGBW");
    QString text = s.toUpper();
    // Appends the first letter of "RGBW" that is missing, and the break stops after one. "GRB"
    // becomes "GRBW" and "RGW" becomes "RGWB"; "RRG" becomes "RRGB", which the duplicate test
    // below refuses.
    if (text.size() == 3) {
        for (QChar c : letters)
            if (!text.contains(c)) {
                text += c;
                break;
            }
    }
    const auto colours = sdout::default_order();
    std::array<ChannelName, 4> ord;
    // The loop runs only for exactly four letters, so text[j] is never read past the end.
    bool ok = text.size() == 4;
    for (int j = 0; ok && j < 4; ++j) {
        const int id = int(letters.indexOf(text[j]));
        // A foreign letter has index -1, and a repeated one has a count above 1. Four letters that
        // pass therefore name each colour once.
        ok = id >= 0 && text.count(text[j]) == 1;
        if (ok)
            ord[size_t(j)] = colours[size_t(id)];
    }
    if (!ok)
        throw UsageError(QStringLiteral("--order: \"%1\" is not 3 or 4 different letters of R, G, B, W").arg(s));
    // A list size of 0 or less means no check for that channel. Otherwise the colour's ID must lie
    // below the size: with 3 offered, ID 2 passes and ID 3 is refused.
    for (int j = 0; j < 4; ++j) {
        const int offered = channel_order::list_size(lampType, j);
        if (offered > 0 && ord[size_t(j)].ID >= offered)
            throw UsageError(QStringLiteral("--order: lamp type %1 offers no %2 on channel %3")
                                 .arg(QLatin1String(kLampTypes.at(size_t(lampType))), ord[size_t(j)].name)
                                 .arg(j + 1));
    }
    return ord;
}

// Reads four whole percentages in the order R, G, B, W and returns them unscaled. split keeps
// empty parts, so "100,,50,50" still has four parts and is refused by the isEmpty test.
std::array<uint8_t, 4> parse_max(const QString& s)
{
    const QStringList parts = s.split(QLatin1Char(','));
    std::array<uint8_t, 4> max{};
    bool ok = parts.size() == 4;
    for (int k = 0; ok && k < 4; ++k) {
        const QString& v = parts[k];
        // The digit test rules out signs and spaces, which toInt would accept, and three digits
        // cannot overflow. "007" passes as 7, while "101" gets this far and fails the limit of
        // 100.
        ok = !v.isEmpty() && v.size() <= 3 &&
             std::all_of(v.begin(), v.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
        const int n = ok ? v.toInt() : -1;
        ok = ok && n <= 100;
        if (ok)
            max[size_t(k)] = uint8_t(n);
    }
    if (!ok)
        throw UsageError(QStringLiteral("--max: \"%1\" is not four percentages 0 … 100 (R,G,B,W)").arg(s));
    return max;
}

namespace {

}  // namespace

// The lamp type decides which orders are allowed, so callers load the project first. Without
// --order or --max, the defaults of ExportOptions stay in force.
sdout::ExportOptions output_options(const CliArgs& a, int lampType)
{
    sdout::ExportOptions o;
    if (a.has(QStringLiteral("order")))
        o.output.channelOrder = parse_order(a.text(QStringLiteral("order")), lampType);
    if (a.has(QStringLiteral("max")))
        o.output.colourMax = parse_max(a.text(QStringLiteral("max")));
    o.pwm = a.has(QStringLiteral("pwm"));
    return o;
}

int cmdExportSd(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    a.allowOnly({"order", "max", "pwm", "replace-folders"});
    // The command word itself is positional 0, so two arguments make three.
    if (a.positional().size() != 3)
        throw UsageError(QStringLiteral("export-sd takes a project file and an output folder"));
    const QString path = a.positional()[1];
    const QString chosen = QFileInfo(a.positional()[2]).absoluteFilePath();
    auto p = load(path, err);
    const ControllerType& t = p->controllerType;
    // This test has to stay ahead of the chip notice below, which indexes kControllerModels with
    // modelIndex.
    if (!sdout::is_known_model(t.modelIndex))
        throw TavrinoError(QStringLiteral("%1: the controller model is not one of QX-W … QX-E; nothing to write").arg(path));
    if (sdout::bytes_per_pixel(t.lampType) == 0)
        throw TavrinoError(QStringLiteral("%1: unknown lamp type %2; nothing to write").arg(path).arg(t.lampType));

    // Runs after the lamp type check because parse_order uses the lamp type as an index into
    // kLampTypes for its message.
    sdout::ExportOptions o = output_options(a, t.lampType);
    o.replaceForeign = a.has(QStringLiteral("replace-folders"));

    const settings::Config config = settings::readConfig(settings::configToRead());
    const QString folder = sdout::output_folder(*p, chosen, config.sdFolderName);
    if (sdout::model_uses_zpath(t.modelIndex)) {
        // The folder named in config.ini is kept when it exists, as a "No" in
        // the dialog keeps it; it must be a plain folder inside OUTDIR.
        const QString name = config.sdFolderName.trimmed();
        // A name such as ".." or "a/b" would lead out of OUTDIR or deeper into it, so both kinds
        // of slash are refused on every platform.
        if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
            name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
            throw TavrinoError(
                QStringLiteral("The output folder name \"%1\" in config.ini is not a plain folder name").arg(config.sdFolderName));
        // exists() and isDir() follow links, so a link to a folder would look like a folder and a
        // dangling link like nothing at all. Hence the separate isSymLink test. A folder that does
        // not exist yet passes.
        const QFileInfo info(folder);
        if (info.isSymLink() || (info.exists() && !info.isDir()))
            throw TavrinoError(QStringLiteral("%1 is not a folder; nothing was written").arg(QDir::toNativeSeparators(folder)));
    }
    // An unsuitable chip gives a notice only; the export still runs and the command can still
    // return 0.
    if (!sdout::chip_accepted(t.modelIndex, p->chip.familyId, p->chip.firstChip))
        err << "tavrino-cli: notice: " << QLatin1String(kControllerModels[size_t(t.modelIndex)].name)
            << " does not take the chip " << p->chip.name << " (code " << p->chip.familyId
            << "); the files hold their headers only" << Qt::endl;

    // Must run before out_bin, because afterwards the folders hold the new export and no longer
    // show what was there.
    const sdout::FolderReplacement replaced = sdout::inspect_controller_folders(folder, p->controllers.size());
    sdout::ExportResult r;
    try {
        r = sdout::out_bin(*p, folder, o);
    } catch (const sdout::ForeignContent& e) {
        throw TavrinoError(QStringLiteral("%1 holds what no SD export writes, in the controller folders it would "
                                          "replace:\n%2\nNothing was written. Move these away, or give "
                                          "--replace-folders to delete them with the folders.")
                               .arg(QDir::toNativeSeparators(folder), e.list()));
    }
    // Foreign entries are named only when --replace-folders allowed their removal.
    QStringList gone = replaced.ours;
    if (o.replaceForeign)
        gone << replaced.foreign;
    if (!gone.isEmpty())
        err << "tavrino-cli: notice: replaced in " << QDir::toNativeSeparators(folder) << ": " << gone.join(QStringLiteral(", "))
            << Qt::endl;
    // Points left out of the files do not fail the command, so this notice is where the user
    // learns of them.
    if (const auto lost = sdout::ports_beyond_positions(*p); !lost.empty())
        err << "tavrino-cli: notice: points beyond the ports' positions are not in the files:\n"
            << sdout::overflow_text(lost, false) << Qt::endl;
    out << "Wrote " << plural(r.controllers, "controller", "controllers") << " × "
        << plural(qint64(p->scenes.size()), "scene", "scenes") << " (" << plural(r.files, "file", "files")
        << ", " << plural(r.bytes, "byte", "bytes") << ") to " << QDir::toNativeSeparators(folder) << Qt::endl;
    return 0;
}

}  // namespace cli
