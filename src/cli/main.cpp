#include "cli/Commands.h"
#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout), err(stderr);
    return cli::run(app.arguments().mid(1), out, err);
}
