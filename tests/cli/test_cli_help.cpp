// "COMMAND --help" prints the lines of the full usage that belong to that
// command, and nothing of the others; "--version" prints the version.
#include "cli/cli_run.h"
#include <QRegularExpression>
#include <QTemporaryDir>

TEST(CliHelp, EachCommandPrintsItsOwnUsageLines)
{
    QTemporaryDir dir;
    const CliRun full = run_cli(dir.path(), {QStringLiteral("--help")});
    ASSERT_EQ(full.code, 0);
    // command -> how many usage lines it has in the full text (read from it by hand)
    const QList<QPair<QString, int>> commands = {
        {"new", 2}, {"wire", 3}, {"info", 2}, {"render", 1}, {"export-sd", 2}, {"effect", 2},
        {"verify-sd", 1}, {"import-dxf", 2}, {"video", 2}, {"frames", 3}, {"white", 2}};
    for (const auto& [cmd, lines] : commands) {
        for (const QString& flag : {QStringLiteral("--help"), QStringLiteral("-h")}) {
            SCOPED_TRACE((cmd + QLatin1Char(' ') + flag).toStdString());
            const CliRun r = run_cli(dir.path(), {cmd, QStringLiteral("x.mvx"), flag});
            EXPECT_EQ(r.code, 0);
            QStringList got = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            ASSERT_FALSE(got.isEmpty());
            EXPECT_EQ(got.takeFirst(), QStringLiteral("usage:"));
            EXPECT_EQ(got.size(), lines);
            EXPECT_TRUE(got.value(0).startsWith(QStringLiteral("  tavrino-cli ") + cmd + QLatin1Char(' ')));
            for (const QString& line : got) {
                EXPECT_TRUE(full.out.contains(line + QLatin1Char('\n'))) << line.toStdString();
                EXPECT_FALSE(line.startsWith(QStringLiteral("  tavrino-cli ")) &&
                             !line.startsWith(QStringLiteral("  tavrino-cli ") + cmd + QLatin1Char(' ')))
                    << line.toStdString();
            }
        }
    }
    // "export" is a prefix of "export-sd", not a command.
    const CliRun bad = run_cli(dir.path(), {QStringLiteral("export"), QStringLiteral("--help")});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("unknown command \"export\"")));
    EXPECT_TRUE(bad.out.isEmpty());
}

TEST(CliHelp, VersionIsPrinted)
{
    QTemporaryDir dir;
    const CliRun r = run_cli(dir.path(), {QStringLiteral("--version")});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^tavrino-cli \\d+\\.\\d+(\\.\\d+)?\\n$")).match(r.out).hasMatch())
        << r.out.toStdString();
}
