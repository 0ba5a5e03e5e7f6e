/*
 * Runs a display server for as long as the object lives and colours its root window with xsetroot.
 * The constructor lets the server choose a free display number and keeps it for display() and
 * paint(). If the server doesn't start or reports no number, display() stays empty, so check it
 * before going on.
 */
#pragma once
// A private Xvfb server for one test (its own display, so tests running in
// parallel never grab each other's windows), with a way to paint its root.
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace mediatest {

class Xvfb {
public:
    explicit Xvfb(const QString& size)
    {
        m_server.setProcessChannelMode(QProcess::SeparateChannels);
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), size + QStringLiteral("x24"), QStringLiteral("-noreset"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp")});
        if (!m_server.waitForStarted())
            return;
        QByteArray line;
        // With -displayfd 1 the server writes its number to standard output once it is ready. The
        // text may come in pieces, so it is gathered up to the newline: "99\n" becomes ":99".
        while (!line.contains('\n') && m_server.waitForReadyRead(20000))
            line += m_server.readAllStandardOutput();
        if (!line.trimmed().isEmpty())
            m_display = QStringLiteral(":") + QString::fromLatin1(line.trimmed());
    }
    ~Xvfb()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }
    const QString& display() const { return m_display; }
    // Waits for xsetroot to finish. A failed ASSERT leaves only this method; the calling test runs
    // on.
    void paint(const QString& colour)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), colour});
        ASSERT_TRUE(p.waitForFinished(10000));
        ASSERT_EQ(p.exitCode(), 0);
    }

private:
    QProcess m_server;
    QString m_display;
};

}  // namespace mediatest
