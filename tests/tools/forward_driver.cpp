// The editor the hand-over test starts twice: the first start serves, a
// later one with a file hands it over: forward_driver APP_FOLDER [FILE].
// Prints "listening NAME" (or "not serving"), "handed over", "opened FILE as SAVEPATH",
// "refused WHAT" and "started with FILE: OK" as they happen.
#include "app/SingleInstance.h"
#include "app/MainWindow.h"
#include <QApplication>
#include <cstdio>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
        return 2;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavrino"));
    const QStringList args = app.arguments();
    QStringList forEditor{args.at(0)};
    if (args.size() == 3)
        forEditor << args.at(2);
    if (single::handedOver(forEditor)) {
        say(QStringLiteral("handed over"));
        return 0;
    }
    MainWindow f(AppPaths::inFolder(args.at(1)));
    f.messageBox = [](const QString&, const QString& text) { std::fprintf(stderr, "box: %s\n", qPrintable(text)); };
    single::EditorServer* server = single::serve(f);
    if (server) {
        QObject::connect(server, &single::EditorServer::opened,
                         [&f](const QString& file) { say(QStringLiteral("opened %1 as %2").arg(file, f.project.filePath)); });
        QObject::connect(server, &single::EditorServer::refused, [](const QString& what) { say(QStringLiteral("refused ") + what); });
    }
    f.show();
    say(server ? QStringLiteral("listening ") + server->fullServerName() : QStringLiteral("not serving"));
    if (forEditor.size() > 1)
        say(QStringLiteral("started with %1: %2").arg(forEditor.at(1), f.open(forEditor.at(1)) ? "OK" : "failed"));
    return app.exec();
}
