#include "app/TForm1.h"
#include "app/ToolWindows.h"
#include "model/HugePageHeap.h"
#include <QApplication>
#include <QStringList>

int main(int argc, char** argv)
{
    use_huge_page_heap(argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavrino"));
    TForm1 w;
    createToolWindows(w);
    w.show();
    // A project handed over by the desktop (double-click on an ".mvx").
    const QStringList args = app.arguments();
    if (args.size() > 1)
        w.open(args.at(1));
    return app.exec();
}
