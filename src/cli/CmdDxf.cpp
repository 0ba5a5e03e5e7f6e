// Drawings and pictures: import-dxf, import-picture, export-dxf, export-picture.
#include "cli/CliCommon.h"
#include "geometry/Export.h"
#include "geometry/Import.h"
#include "document/NewProject.h"
#include "document/ProjectFile.h"
#include "model/Settings.h"
#include "model/ChipFamily.h"
#include <QFileInfo>

namespace cli {

namespace {

// Adds up the sprites of each port of each controller: two controllers with three ports of 100
// sprites give 600. The sum is 64-bit so that it can go straight into the messages.
qint64 points_of(const Project& p)
{
    qint64 n = 0;
    for (const auto& c : p.controllers)
        for (const auto& port : c->ports)
            n += qint64(port.sprites.size());
    return n;
}

// The import options shared by both kinds: model, count, lamp, chip, note.
ImportChoice import_choice(const CliArgs& a, const QString& outPath)
{
    // Read first because it supplies the default language as well as the model names and their
    // problems used below.
    const settings::Config config = settings::readConfig(settings::configToRead());
    const QString languageCode = a.text(QStringLiteral("lang"), config.languageCode);
    // The code from the configuration passes through the same test as one given with --lang.
    if (languageCode != QLatin1String("cn") && languageCode != QLatin1String("en"))
        throw notOneOf(QStringLiteral("--lang"), languageCode, {"cn", "en"});
    const QString model = a.text(QStringLiteral("model"));
    const int modelIndex = model_index(model);
    if (modelIndex < 0)
        throw UsageError(QStringLiteral("--model: \"%1\" is not one of QX-W, QX-A, QX-B, QX-C, QX-D, QX-E").arg(model));
    const QString lamp = a.text(QStringLiteral("lamp"));
    // The lamp type is the position of the word in kLampTypes, so reordering that table changes
    // what a word selects.
    const int lampType = indexOf(kLampTypes, lamp, QStringLiteral("--lamp"));
    const qint64 v = a.number(QStringLiteral("points-per-port"), 0, qint64(1) << 40);
    // A problem with a configured model name stops the import only when that very model is chosen;
    // other models stay usable.
    if (const QString why = config.modelNameProblems.value(model); !why.isEmpty())
        throw TavrinoError(why + QStringLiteral("; nothing was created"));

    ImportChoice choice;
    choice.type = import_type(modelIndex, config.modelName(model), lampType, v, a.text(QStringLiteral("note"), QString()));
    choice.path = outPath;
    // Stays false for pictures, since import_common refuses the option there.
    choice.skipOtherTexts = a.has(QStringLiteral("skip-other-texts"));

    const QString chipName = a.text(QStringLiteral("chip"));
    const QString catalogue = settings::dataFile(QStringLiteral("Con_icType.dll"));
    // The catalogue is looked up for one language and one model, so a chip name accepted under
    // "cn" may be unknown under "en".
    const CatalogueResult cat = loadChipCatalogueFile(catalogue, languageCode, model);
    if (!cat.modelFound)
        throw TavrinoError(QStringLiteral("没有IC型号联系厂家"));
    // On success the chip goes straight into choice. Otherwise the names of all families are
    // gathered, so the refusal can list what would have been accepted.
    if (!findChip(cat.families, chipName, &choice.chip)) {
        QStringList names;
        for (const auto& fam : cat.families)
            for (const Chip& c : fam->chips)
                names << c.name;
        throw TavrinoError(QStringLiteral("No chip \"%1\" for %2 in the %3 catalogue of \"%4\"; its chips are: %5")
                               .arg(chipName, model, languageCode, catalogue, names.join(QStringLiteral(", "))));
    }
    return choice;
}

// Runs both imports; `drawing` selects the allowed options, the wording and the importer. The
// options are resolved into an ImportChoice before the source is opened, so a mistake in them is
// told without reading the drawing or picture.
int import_common(const CliArgs& a, QTextStream& out, QTextStream& err, bool drawing)
{
    const char* cmd = drawing ? "import-dxf" : "import-picture";
    if (drawing)
        a.allowOnly({"model", "points-per-port", "lamp", "chip", "lang", "note", "skip-other-texts"});
    else
        a.allowOnly({"model", "points-per-port", "lamp", "chip", "lang", "note"});
    if (a.positional().size() != 3)
        throw UsageError(QStringLiteral("%1 takes a %2 and a project file name")
                             .arg(QLatin1String(cmd), QLatin1String(drawing ? "drawing" : "picture")));
    const QString source = a.positional()[1];
    // Made absolute, so the path kept in the choice does not depend on the working directory.
    const QString outPath = QFileInfo(a.positional()[2]).absoluteFilePath();
    const ImportChoice choice = import_choice(a, outPath);

    ImportResult r = drawing ? import_dxf_file(source, choice, headlessCanvas())
                             : import_picture_file(source, choice, headlessCanvas());
    // Notices go to err before the save, so they are still seen if saving fails, and out carries
    // just the result line.
    for (const QString& n : r.notices)
        err << "tavrino-cli: notice: " << n << Qt::endl;
    projectfile::savePrj(*r.project);
    const Project& p = *r.project;
    out << "Imported " << source << " into " << outPath << ": " << p.grid.rows << " x " << p.grid.columns
        << " cells, " << plural(qint64(p.controllers.size()), "controller", "controllers") << ", "
        << points_of(p) << " points" << Qt::endl;
    return 0;
}

}  // namespace

int cmdImportDxf(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    return import_common(a, out, err, true);
}

int cmdImportPicture(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    return import_common(a, out, err, false);
}

int cmdExportDxf(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    // An empty set refuses any option at all.
    a.allowOnly({});
    if (a.positional().size() != 3)
        throw UsageError(QStringLiteral("export-dxf takes a project file and a drawing file name"));
    auto p = load(a.positional()[1], err);
    // Tested before save_dxf, so a project without controllers leaves no drawing file behind.
    if (p->controllers.empty())
        throw TavrinoError(QStringLiteral("\"%1\" has no controllers: there is nothing to draw").arg(a.positional()[1]));
    const QString dxf = a.positional()[2];
    geoexport::save_dxf(*p, dxf);
    out << "Exported " << points_of(*p) << " points of "
        << plural(qint64(p->controllers.size()), "controller", "controllers") << " to " << dxf << Qt::endl;
    return 0;
}

int cmdExportPicture(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    a.allowOnly({"spacing"});
    if (a.positional().size() != 3)
        throw UsageError(QStringLiteral("export-picture takes a project file and a picture file name"));
    // The spacing is the pixels per grid cell: at the default 16, a grid of 40 columns and 20 rows
    // is reported as 640 x 320 px.
    const int spacing = a.has(QStringLiteral("spacing")) ? int(a.number(QStringLiteral("spacing"), 1, 128)) : 16;
    auto p = load(a.positional()[1], err);
    const QString bmp = a.positional()[2];
    geoexport::save_picture(*p, bmp, spacing);
    // Widened before multiplying, so the reported size can't overflow an int on a large grid.
    out << "Exported " << points_of(*p) << " points to " << bmp << " (" << qint64(p->grid.columns) * spacing << " x "
        << qint64(p->grid.rows) * spacing << " px)" << Qt::endl;
    return 0;
}

}  // namespace cli
