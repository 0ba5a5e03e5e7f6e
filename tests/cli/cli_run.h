#pragma once
// Runs the real tavrino-cli in a folder and collects what it printed.
//
// TAVRINO_CLI_PATHS chooses how files in that folder are named to it, so the
// same tests run as users type them: unset, plain names from inside the
// folder; "elsewhere", from another working folder through a relative path
// holding "..", a symbolic link, a space and Chinese ("../项目 1/show.mvx");
// "absolute", full paths.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

struct CliRun {
    int code = -1;
    QString out, err;
};

namespace cli_paths {

// Whether args[i] names a file of the test's folder.
inline bool namesFile(const QStringList& args, qsizetype i, const QString& workDir)
{
    const QString& a = args[i];
    if (a.isEmpty() || a.startsWith(QLatin1Char('-')) || a.startsWith(QLatin1Char('/')))
        return false;
    static const QStringList valueOptions = {"--text", "--note", "--font", "--chip", "--model", "--order",
                                             "--color", "--background", "--display", "--lamp", "--max"};
    if (i > 0 && valueOptions.contains(args[i - 1]))
        return false;
    static const QRegularExpression fileName(QStringLiteral("^[^,]*\\.[A-Za-z][A-Za-z0-9]{0,4}$"));
    const bool outFolder = i == 2 && (args[0] == QLatin1String("export-sd") || args[0] == QLatin1String("verify-sd"));
    return outFolder || fileName.match(a).hasMatch() || (i > 0 && QFileInfo::exists(QDir(workDir).filePath(a)));
}

// The working folder to run in, and the arguments as the mode names them.
// `back` turns what the program says into what it says to the test's names:
// a name it repeats as given loses the prefix, a full path it makes of one
// (cleaned, so the "/./" of the absolute mode is gone) reads as the folder's.
inline QString arrange(const QString& workDir, QStringList& args, QList<std::pair<QString, QString>>& back)
{
    const QString mode = qEnvironmentVariable("TAVRINO_CLI_PATHS");
    if (mode != QLatin1String("elsewhere") && mode != QLatin1String("absolute"))
        return workDir;
    static QTemporaryDir base;
    static QMap<QString, QString> links;
    QString prefix = workDir + QStringLiteral("/./");
    if (mode == QLatin1String("elsewhere")) {
        if (!links.contains(workDir)) {
            const QString name = QStringLiteral("项目 %1").arg(links.size() + 1);
            EXPECT_TRUE(QFile::link(workDir, base.filePath(name)));
            links[workDir] = name;
        }
        prefix = QStringLiteral("../") + links[workDir] + QLatin1Char('/');
        back.append({base.filePath(links[workDir]) + QLatin1Char('/'), workDir + QLatin1Char('/')});
    }
    back.prepend({prefix, QString()});
    for (qsizetype i = 0; i < args.size(); ++i)
        if (namesFile(args, i, workDir))
            args[i] = prefix + args[i];
    const QString cwd = base.filePath(QStringLiteral("工作 folder"));
    QDir().mkpath(cwd);
    return cwd;
}

}  // namespace cli_paths

// Runs it in `cwd` with the arguments as they stand.
inline CliRun run_cli_in(const QString& cwd, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(cwd);
    p.start(QStringLiteral(TAVRINO_CLI), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    CliRun r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

inline CliRun run_cli(const QString& workDir, QStringList args)
{
    QList<std::pair<QString, QString>> back;
    const QString cwd = cli_paths::arrange(workDir, args, back);
    CliRun r = run_cli_in(cwd, args);
    for (const auto& [from, to] : back) {
        r.out.replace(from, to);
        r.err.replace(from, to);
    }
    return r;
}

inline CliRun run_cli(const QTemporaryDir& dir, const QStringList& args)
{
    return run_cli(dir.path(), args);
}
