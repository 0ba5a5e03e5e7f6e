#pragma once
// Runs the real tavrino-cli in a folder and collects what it printed.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

struct CliRun {
    int code = -1;
    QString out, err;
};

inline CliRun run_cli(const QString& workDir, const QStringList& args)
{
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(TAVRINO_CLI), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    CliRun r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}
