#include "cli/Commands.h"
#include "model/HugePageHeap.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>

int main(int argc, char** argv)
{
    use_huge_page_heap(argv);
    QTextStream out(stdout), err(stderr);
    // The wiring diagram and the text effect draw text, which needs a QGuiApplication's fonts;
    // the command line never opens a window.
    const bool diagram = argc > 1 && (qstrcmp(argv[1], "diagram") == 0 || qstrcmp(argv[1], "text") == 0);
    if (diagram)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app =
        diagram ? std::make_unique<QGuiApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    // Shares the editor's configuration folder (~/.config/tavrino).
    QCoreApplication::setApplicationName(QStringLiteral("tavrino"));
    return cli::run(app->arguments().mid(1), out, err);
}
