// One editor per user: a second start with a project hands it to the editor
// already running, over a socket only this user can reach, and the running
// editor takes nothing but the path of an existing regular file. Two real
// editor processes on the test's display.
#include "AppFixture.h"
#include "app/SingleInstance.h"
#include "canvas_setup.h"
#include "document/NewProject.h"
#include "document/Project.h"
#include "document/ProjectFile.h"
#include <QLocalSocket>
#include <QProcess>
#include <QLocalServer>
#include <QProcessEnvironment>
#include <csignal>
#include <cstring>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class HandOver : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The editors' own runtime, settings and data folders: the user's
        // real editor and other tests are not disturbed.
        for (const char* d : {"run", "config", "data"})
            ASSERT_TRUE(QDir(dir.path()).mkpath(QLatin1String(d)));
        ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("data")));
    }
    void TearDown() override
    {
        for (auto& p : editors) {
            p->kill();
            p->waitForFinished(10000);
        }
        AppFixture::TearDown();
    }

    QProcess& editor(const QStringList& file = {})
    {
        editors.push_back(std::make_unique<QProcess>());
        QProcess& p = *editors.back();
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(TAVRINO_FORWARD_DRIVER), QStringList{dir.path()} + file);
        return p;
    }

    // The next line the editor prints, without its newline.
    static QString lineOf(QProcess& p)
    {
        while (!p.canReadLine() && p.waitForReadyRead(60000)) {
        }
        return QString::fromUtf8(p.readLine()).chopped(1);
    }

    QString project(const QString& name)
    {
        Project p;
        CanvasGeometry panel;
        panel.rows = 3;
        panel.columns = 4;
        Chip chip;
        chip.name = QStringLiteral("UCS1903");
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        new_blank_project(p, canvasController(512, 1), chip, file, panel);
        projectfile::savePrj(p, file);
        return file;
    }

    QProcessEnvironment env;
    std::vector<std::unique_ptr<QProcess>> editors;
};

// What a sender gets back for one line.
QByteArray answer(const QString& socket, const QByteArray& message)
{
    QLocalSocket s;
    s.connectToServer(socket);
    if (!s.waitForConnected(10000))
        return "(no connection)";
    s.write(message);
    QByteArray reply;
    while (!reply.contains('\n') && s.waitForReadyRead(10000))
        reply += s.readAll();
    return reply;
}

}  // namespace

TEST_F(HandOver, ASecondStartHandsItsProjectToTheRunningEditor)
{
    const QString show = project(QStringLiteral("show.mvx"));
    QProcess& first = editor();
    const QString socket = path(QStringLiteral("run/tavrino-%1.editor").arg(::getuid()));
    ASSERT_EQ(lineOf(first), QStringLiteral("listening ") + socket);
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(socket).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 077, 0u) << "only its user may connect";

    // Started from another folder with a relative path.
    QProcess handing;
    handing.setProcessEnvironment(env);
    handing.setWorkingDirectory(dir.path());
    handing.start(QStringLiteral(TAVRINO_FORWARD_DRIVER), {dir.path(), QStringLiteral("show.mvx")});
    ASSERT_TRUE(handing.waitForFinished(60000));
    EXPECT_EQ(handing.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(handing.readAllStandardOutput()), QStringLiteral("handed over\n"));
    EXPECT_EQ(lineOf(first), QStringLiteral("opened %1 as %1").arg(show));

    // Anything but the path of an existing regular file is refused, and the
    // editor goes on serving.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("folder.mvx")));
    const QByteArray longLine(20000, 'a');
    const struct {
        QByteArray message, refused;
    } refusals[] = {
        {path(QStringLiteral("folder.mvx")).toUtf8() + '\n', path(QStringLiteral("folder.mvx")).toUtf8()},
        {path(QStringLiteral("gone.mvx")).toUtf8() + '\n', path(QStringLiteral("gone.mvx")).toUtf8()},
        {"show.mvx\n", "show.mvx"},
        {"/dev/null\n", "/dev/null"},
        {"\n", ""},
        {QFile::encodeName(dir.path()) + "/sh\xffow.mvx\n", {}},  // not UTF-8
        {longLine, "(a message longer than 16384 bytes)"},
    };
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.message.left(80).toStdString());
        EXPECT_EQ(answer(socket, r.message), "no\n");
        const QString said = lineOf(first);
        EXPECT_TRUE(said.startsWith(QStringLiteral("refused"))) << said.toStdString();
        if (!r.refused.isNull()) {
            EXPECT_EQ(said, QStringLiteral("refused ") + QString::fromUtf8(r.refused));
        }
    }
    const QString other = project(QStringLiteral("other/other.mvx"));
    EXPECT_EQ(answer(socket, other.toUtf8() + '\n'), "ok\n");
    EXPECT_EQ(lineOf(first), QStringLiteral("opened %1 as %1").arg(other));
}

// The name an editor that was killed left behind is taken over by the next
// start, which then opens its project itself.
TEST_F(HandOver, AfterAKillTheNextStartServesItself)
{
    const QString show = project(QStringLiteral("show.mvx"));
    QProcess& first = editor();
    const QString listening = lineOf(first);
    ASSERT_TRUE(listening.startsWith(QStringLiteral("listening "))) << listening.toStdString();
    first.kill();  // SIGKILL: the socket file stays
    ASSERT_TRUE(first.waitForFinished(60000));
    ASSERT_TRUE(QFileInfo::exists(listening.mid(10)));

    QProcess& next = editor({show});
    EXPECT_EQ(lineOf(next), listening);
    EXPECT_EQ(lineOf(next), QStringLiteral("started with %1: OK").arg(show));
}

// The user's runtime folder cannot be used (another user made the one in
// the shared temporary folder first): the editor serves from a folder of
// its own with mode 0700, and whatever listens in the shared folder itself
// gets nothing from a start with a file, which opens the file itself.
TEST_F(HandOver, WithoutTheRuntimeFolderTheSocketStaysInAPrivateFolder)
{
    const QString show = project(QStringLiteral("灯光 show/show.mvx"));
    const QString tmp = path(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(tmp));
    ASSERT_EQ(::chmod(QFile::encodeName(tmp).constData(), 01777), 0);
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    // Where the runtime folder would be made without XDG_RUNTIME_DIR: taken.
    const QString theirs = tmp + QStringLiteral("/runtime-") + QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name);
    if (::geteuid() == 0) {
        ASSERT_TRUE(QDir().mkpath(theirs));
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
    } else {
        // Not root: no folder can be another user's; a file in the way will do.
        QFile f(theirs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // Someone listening in the shared folder under the editor's name.
    QLocalServer squatter;
    ASSERT_TRUE(squatter.listen(tmp + QStringLiteral("/tavrino-%1.editor").arg(::geteuid())));

    QProcess& first = editor({show});
    const QString own = tmp + QStringLiteral("/tavrino-%1").arg(::geteuid());
    EXPECT_EQ(lineOf(first), QStringLiteral("listening %1/tavrino-%2.editor").arg(own).arg(::geteuid()));
    EXPECT_EQ(lineOf(first), QStringLiteral("started with %1: OK").arg(show));
    EXPECT_FALSE(squatter.waitForNewConnection(0)) << "nothing went to the shared folder";
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A later start hands over to it as usual.
    QProcess& second = editor({show});
    EXPECT_EQ(lineOf(second), QStringLiteral("handed over"));
    EXPECT_EQ(lineOf(first), QStringLiteral("opened %1 as %1").arg(show));
}

// What listens where the editor's socket is looked for is checked to be the
// user's own process before anything is sent: a listener of another user
// gets no path, and the start opens the file itself.
TEST_F(HandOver, AListenerOfAnotherUserIsSentNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can listen as another user";
    const QString show = project(QStringLiteral("show.mvx"));
    const QByteArray name = QFile::encodeName(path(QStringLiteral("other.editor")));
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Bound here, listening as "nobody": the credentials a peer sees are the listener's.
        ::alarm(60);
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, name.constData(), size_t(name.size()));
        if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::setgid(65534) != 0
            || ::setuid(65534) != 0 || ::listen(s, 1) != 0)
            ::_exit(1);
        char got = 'L';
        (void)!::write(report[1], &got, 1);
        const int c = ::accept(s, nullptr, nullptr);
        char buf[256];
        const ssize_t n = c < 0 ? -1 : ::read(c, buf, sizeof buf);
        // The editor may have hung up already: no SIGPIPE before the report.
        if (c >= 0)
            (void)!::send(c, "ok\n", 3, MSG_NOSIGNAL);
        got = n > 0 ? 'S' : 'N';  // sent something, or nothing
        (void)!::write(report[1], &got, 1);
        ::_exit(0);
    }
    ::close(report[1]);
    char state = 0;
    ASSERT_EQ(::read(report[0], &state, 1), 1);
    ASSERT_EQ(state, 'L');
    EXPECT_FALSE(single::handOver(show, QFile::decodeName(name), 10000));
    ASSERT_EQ(::read(report[0], &state, 1), 1);
    EXPECT_EQ(state, 'N');
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
}
