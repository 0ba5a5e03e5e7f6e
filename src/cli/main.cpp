#include "cli/Commands.h"
#include "model/HugePageHeap.h"
#include <QCoreApplication>

int main(int argc, char** argv)
{
    use_huge_page_heap(argv);
    QCoreApplication app(argc, argv);
    // Shares the editor's configuration folder (~/.config/tavrino).
    QCoreApplication::setApplicationName(QStringLiteral("tavrino"));
    QTextStream out(stdout), err(stderr);
    return cli::run(app.arguments().mid(1), out, err);
}
