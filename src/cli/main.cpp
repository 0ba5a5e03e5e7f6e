#include "cli/Commands.h"
#include "model/HugePageHeap.h"
#include <QCoreApplication>
#include <QGuiApplication>

int main(int argc, char** argv)
{
    use_huge_page_heap(argv);
    QTextStream out(stdout), err(stderr);
    // The wiring diagram draws text, which needs a QGuiApplication's fonts;
    // the command line never opens a window.
    if (argc > 1 && qstrcmp(argv[1], "diagram") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        return cli::run(app.arguments().mid(1), out, err);
    }
    QCoreApplication app(argc, argv);
    return cli::run(app.arguments().mid(1), out, err);
}
