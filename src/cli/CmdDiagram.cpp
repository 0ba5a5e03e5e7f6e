// tavrino-cli diagram: the wiring diagram as PDF, SVG or PNG.
#include "cli/CliCommon.h"
#include "diagram/WiringDiagram.h"
#include <QDir>
#include <QFileInfo>

namespace cli {

int cmdDiagram(const CliArgs& a, QTextStream& out, QTextStream& err)
{
    a.allowOnly({"controller"});
    // Three words, because the command word itself is the first.
    if (a.positional().size() != 3)
        throw UsageError(QStringLiteral("diagram takes a project file and an output file (.pdf, .svg or .png)"));
    const QString path = a.positional()[1];
    const QString target = a.positional()[2];
    diagram::Format format;
    // The format comes from the file name alone, so a wrong ending is refused before the project
    // is loaded.
    if (!diagram::format_from_path(target, &format))
        throw UsageError(QStringLiteral("diagram: \"%1\" does not end in .pdf, .svg or .png").arg(target));
    const bool one = a.has(QStringLiteral("controller"));
    // -1 stands for no controller chosen. The upper limit keeps the cast to int exact; it does not
    // tell whether the project has that controller, and the number goes to diagram::write as
    // given.
    const int controller = one ? int(a.number(QStringLiteral("controller"), 0, 1 << 30)) : -1;

    auto p = load(path, err);
    diagram::write(*p, target, format, controller);
    const qint64 n = qint64(p->controllers.size());
    out << "Wrote the wiring diagram of ";
    if (one)
        out << "controller " << controller;
    else
        out << plural(qint64(n), "controller", "controllers");
    out << " to " << QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()) << Qt::endl;
    return 0;
}

}  // namespace cli
