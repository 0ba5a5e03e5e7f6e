#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "model/HugePageHeap.h"
#include <QCoreApplication>
#include <QGuiApplication>
#include <cstdio>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakChecked = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLeakChecked = true;
#else
constexpr bool kLeakChecked = false;
#endif
#else
constexpr bool kLeakChecked = false;
#endif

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
    // Every file a command writes is committed and checked before it returns;
    // only the show's memory is left for the exit to take back. The leak
    // checker of a sanitizer build would count that as a leak.
    cli::keepShowsAtExit(!kLeakChecked);
    int rc = cli::run(app->arguments().mid(1), out, err);
    out.flush();
    if (out.status() != QTextStream::Ok || std::fflush(stdout) != 0) {
        err << "tavrino-cli: cannot write the output" << Qt::endl;
        rc = rc ? rc : 1;
    }
    err.flush();
    return rc;
}
