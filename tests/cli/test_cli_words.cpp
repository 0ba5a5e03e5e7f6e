// Words the command line does not know: every command refuses them with a
// usage error naming all the words it takes, "X is not a, b or c".
#include "cli_fixture.h"

namespace {

class CliWords : public CliProjectTest {
protected:
    void SetUp() override { makeProject(2, 3); }
};

struct WordRow {
    QStringList args;
    const char* line;  // the whole line the program says it on
};

// The program's own first line on stderr (a Qt warning may come before it).
std::string saidLine(const QString& err)
{
    for (const QString& l : err.split(QLatin1Char('\n')))
        if (l.startsWith(QLatin1String("tavrino-cli: ")))
            return l.toStdString();
    return "(nothing said)";
}

TEST_F(CliWords, UnknownWordsAreRefusedNamingTheKnownOnes)
{
    const WordRow rows[] = {
        {{"frames", "show.mvx", "swap"}, "frames: \"swap\" is not delete, multiply, copy or cut"},
        {{"white", "show.mvx", "rgb-to-x"}, "white: \"rgb-to-x\" is not rgb-to-w, rgb-to-w-keep, w-to-rgb or w-to-rgb-keep"},
        {{"effect", "show.mvx", "spin"}, "effect: \"spin\" is not push-left, push-right, push-up, push-down or whole"},
        {{"effect", "show.mvx", "whole", "--channel", "RGB"}, "--channel: \"RGB\" is not rgb or w"},
        {{"animation", "show.mvx", "a.ani", "--channel", "ww"}, "--channel: \"ww\" is not rgb or w"},
        {{"video", "show.mvx", "a.mp4", "--channel", ""}, "--channel: \"\" is not rgb or w"},
        {{"text", "show.mvx", "--text", "hi", "--direction", "back"}, "--direction: \"back\" is not left, right, up or down"},
        {{"pattern", "show.mvx", "all"}, "pattern: \"all\" is not ports, walk or rgbw"},
        {{"wire", "show.mvx", "line"}, "wire: \"line\" is not area, module or point"},
        {{"new", "b.mvx", "--rows", "2", "--cols", "2", "--model", "QX-B", "--points-per-port", "4", "--lamp", "RGBWY"},
         "--lamp: \"RGBWY\" is not RGB, RGBW or W"},
        {{"new", "b.mvx", "--rows", "2", "--cols", "2", "--model", "QX-B", "--points-per-port", "4", "--lamp", "RGB",
          "--lang", "de"},
         "--lang: \"de\" is not cn or en"},
        {{"import-picture", "show.mvx", "b.mvx", "--model", "QX-B", "--points-per-port", "4", "--lamp", "rgb"},
         "--lamp: \"rgb\" is not RGB, RGBW or W"},
        {{"import-picture", "show.mvx", "b.mvx", "--lang", "EN"}, "--lang: \"EN\" is not cn or en"},
    };
    const QByteArray before = digest();
    for (const WordRow& r : rows) {
        SCOPED_TRACE(r.args.join(' ').toStdString());
        const CliRun run = cli(r.args);
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(saidLine(run.err), std::string("tavrino-cli: ") + r.line);
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    EXPECT_EQ(digest(), before);
    EXPECT_FALSE(QFile::exists(path("b.mvx")));
}

}  // namespace
