#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "model/HugePageHeap.h"
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

namespace {

// The huge-page heap pays off for layouts of millions of cells and costs a
// second start of the program (about a third of a second here), which small
// projects would pay on every command. So: the commands that build grids or
// wire them, a new grid of a million cells or more, and projects whose
// points file holds more than 16 MiB (some 600 000 points).
bool big_layout(int argc, char** argv)
{
    if (argc < 3)
        return false;
    const auto is = [&](const char* c) { return std::strcmp(argv[1], c) == 0; };
    if (is("wire") || is("import-dxf") || is("import-picture"))
        return true;
    if (is("new")) {
        long long cells = 1;
        for (int i = 2; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "--rows") == 0 || std::strcmp(argv[i], "--cols") == 0)
                cells *= std::max(1LL, std::atoll(argv[i + 1]));
        return cells >= 1000000;
    }
    std::error_code ec;
    const auto points = std::filesystem::path(argv[2]).parent_path() / "dat" / "tcontroller.bin";
    const auto size = std::filesystem::file_size(points, ec);
    return !ec && size >= (std::uintmax_t(16) << 20);
}

// Valid UTF-8 as it is, every other byte as \xHH.
QString escaped(const QByteArray& raw)
{
    QString text;
    for (qsizetype i = 0; i < raw.size();) {
        qsizetype n = 1;
        const uchar c = uchar(raw[i]);
        if (c >= 0xc2 && c <= 0xf4)
            n = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : 2;
        const QByteArray piece = raw.mid(i, n);
        const QString decoded = QString::fromUtf8(piece);
        if (c >= 0x20 && c != 0x7f && (c < 0x80 || (piece.size() == n && decoded.toUtf8() == piece))) {
            text += decoded;
            i += n;
        } else {
            text += QStringLiteral("\\x") + QString::number(c, 16).toUpper().rightJustified(2, QLatin1Char('0'));
            ++i;
        }
    }
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (big_layout(argc, argv))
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
    // Names are bytes. Qt reads them as UTF-8; one that is not (a GBK name
    // from an archive or a card) would come back as another name, so it is
    // refused here, naming its bytes, rather than missed or created wrongly.
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        const QByteArray raw(argv[i]);
        args << QFile::decodeName(raw);
        if (QFile::encodeName(args.back()) != raw) {
            err << "tavrino-cli: error: \"" << escaped(raw)
                << "\" is not UTF-8 text (a name in another encoding, such as GBK?); this program cannot name such a "
                   "file exactly. Rename it to UTF-8 first, for example with convmv -f gbk -t utf8."
                << Qt::endl;
            return 1;
        }
    }
    int rc = cli::run(args, out, err);
    out.flush();
    if (out.status() != QTextStream::Ok || std::fflush(stdout) != 0) {
        err << "tavrino-cli: cannot write the output" << Qt::endl;
        rc = rc ? rc : 1;
    }
    err.flush();
    return rc;
}
