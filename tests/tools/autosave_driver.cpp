// The editor the recovery test kills: opens PROJECT in a real main window,
// appends frames, and once autosave has written its copy saves the edited
// project to EXPECTED (what the recovery must give back), prints "ready"
// and waits to be killed: autosave_driver APP_FOLDER PROJECT EXPECTED.
#include "app/Autosave.h"
#include "app/MainWindow.h"
#include "document/ProjectFile.h"
#include <QApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tavrino"));
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString project = QString::fromLocal8Bit(argv[2]);
    const QString expected = QString::fromLocal8Bit(argv[3]);
    MainWindow f(AppPaths::inFolder(folder));
    f.messageBox = [](const QString&, const QString& text) { std::fprintf(stderr, "box: %s\n", qPrintable(text)); };
    f.show();
    if (!f.open(project))
        return 3;
    Project& p = f.project;
    std::vector<Frame> frames;
    for (int k = 0; k < 3; ++k) {
        Frame fr(p.frame_size());
        for (size_t i = 0; i < fr.size(); ++i)
            fr[i] = Colour{uint8_t(30 * k + 1), uint8_t(i), uint8_t(200 - k), uint8_t(i * 3)};
        frames.push_back(fr);
    }
    p.appendFrames(QStringLiteral("Edit"), 0, std::move(frames));
    QObject::connect(f.autosave, &Autosave::failed, [](const QString& why) {
        std::fprintf(stderr, "autosave failed: %s\n", qPrintable(why));
        std::exit(4);
    });
    QObject::connect(f.autosave, &Autosave::written, [&](const QString& file) {
        try {
            projectfile::savePrj(p, expected);
        } catch (const TavrinoError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            std::exit(5);
        }
        std::printf("ready %s\n", qPrintable(file));
        std::fflush(stdout);
    });
    return app.exec();
}
