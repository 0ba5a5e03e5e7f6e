#include "app/SingleInstance.h"
#include "app/MainWindow.h"
#include "app/ToolWindows.h"
#include "model/HugePageHeap.h"
#include <QApplication>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <tavrino_version.h>

int main(int argc, char** argv)
{
    // Answered before QApplication, which needs a display.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("tavrino %s\n", TAVRINO_VERSION);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("usage: tavrino [PROJECT.mvx]\n       tavrino --version\n");
        return 0;
    }
    use_huge_page_heap(argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavrino"));
    QApplication::setApplicationVersion(QStringLiteral(TAVRINO_VERSION));
    // A project handed over by the desktop (double-click on an ".mvx"):
    // to the editor already running, when there is one.
    const QStringList args = app.arguments();
    if (single::handedOver(args))
        return 0;
    MainWindow w;
    createToolWindows(w);
    single::serve(w);
    w.show();
    // Work an earlier run left unsaved when it crashed or was killed.
    w.offerRecovery();
    if (args.size() > 1)
        w.open(args.at(1));
    return app.exec();
}
