#include "app/TForm1.h"
#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavrino"));
    TForm1 w;
    w.show();
    return app.exec();
}
