#include "app/SingleInstance.h"
#include "app/MainWindow.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QStringList>
#include <QTimer>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace single {

namespace {

// A path longer than this is no file name; a sender that says more is cut off.
constexpr qint64 kMaxMessage = 16 * 1024;
// A connection that does not finish its one line in this time is dropped.
constexpr int kReadTimeoutMs = 5000;

// How often a file that arrived under a dialog looks again.
constexpr int kRetryMs = 200;

const QByteArray kYes = "ok\n";
const QByteArray kNo = "no\n";

}  // namespace

namespace {

// A folder only this user can enter: a folder (not a link) of the user's,
// with mode 0700.
bool isPrivateFolder(const QString& path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode)
           && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// The user's runtime folder; without a usable one, a folder of our own in
// the temporary folder. Empty when neither is private.
QString socketFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (isPrivateFolder(runtime))
        return runtime;
    const QString own = QDir(QDir::tempPath()).filePath(QStringLiteral("tavrino-%1").arg(::geteuid()));
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    // Made by someone else first, or opened up since: not used.
    return isPrivateFolder(own) ? own : QString();
}

// Whether the process at the other end of a connected local socket is this user's.
bool peerIsThisUser(qintptr fd)
{
    struct ucred cred {};
    socklen_t len = sizeof cred;
    return fd >= 0 && ::getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && len == sizeof cred
           && cred.uid == ::geteuid();
}

}  // namespace

QString socketName()
{
    const QString dir = socketFolder();
    return dir.isEmpty() ? QString() : QDir(dir).filePath(QStringLiteral("tavrino-%1.editor").arg(::geteuid()));
}

bool isRegularFile(const QString& path)
{
    if (path.isEmpty() || path.contains(QChar(0)) || !QDir::isAbsolutePath(path))
        return false;
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

bool handOver(const QString& file, const QString& name, int timeoutMs)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    if (name.isEmpty() || !isRegularFile(path))
        return false;
    QLocalSocket s;
    s.connectToServer(name);
    if (!s.waitForConnected(timeoutMs))
        return false;
    // Whoever else listens there learns nothing; this start opens the file itself.
    if (!peerIsThisUser(s.socketDescriptor()))
        return false;
    s.write(path.toUtf8() + '\n');
    if (!s.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray reply;
    while (!reply.contains('\n') && reply.size() < 16 && s.waitForReadyRead(timeoutMs))
        reply += s.readAll();
    return reply == kYes;
}

EditorServer::EditorServer(std::function<void(const QString&)> open, QObject* parent)
    : QObject(parent), m_server(new QLocalServer(this)), m_open(std::move(open))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* s = m_server->nextPendingConnection())
            take(s);
    });
}

bool EditorServer::listen(const QString& name)
{
    if (name.isEmpty())
        return false;
    if (m_server->listen(name))
        return true;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(1000))
        return false;  // a live editor
    // Left by an editor that crashed or was killed.
    QLocalServer::removeServer(name);
    return m_server->listen(name);
}

QString EditorServer::fullServerName() const
{
    return m_server->fullServerName();
}

void EditorServer::take(QLocalSocket* s)
{
    connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
    if (!peerIsThisUser(s->socketDescriptor())) {
        emit refused(QStringLiteral("(a connection of another user)"));
        s->abort();
        s->deleteLater();
        return;
    }
    auto* timeout = new QTimer(s);
    timeout->setSingleShot(true);
    connect(timeout, &QTimer::timeout, s, &QLocalSocket::abort);
    timeout->start(kReadTimeoutMs);
    connect(s, &QLocalSocket::readyRead, this, [this, s] {
        if (s->property("answered").toBool()) {
            s->readAll();
            return;
        }
        const qint64 end = s->peek(kMaxMessage).indexOf('\n');
        if (end < 0) {
            if (s->bytesAvailable() >= kMaxMessage) {
                s->setProperty("answered", true);
                emit refused(QStringLiteral("(a message longer than %1 bytes)").arg(kMaxMessage));
                s->write(kNo);
                s->disconnectFromServer();
            }
            return;
        }
        const QByteArray line = s->read(end + 1).chopped(1);
        s->setProperty("answered", true);
        const QString path = QString::fromUtf8(line);
        // Text that is not UTF-8 does not come back the same.
        if (path.toUtf8() != line || !isRegularFile(path)) {
            emit refused(path);
            s->write(kNo);
            s->disconnectFromServer();
            return;
        }
        s->write(kYes);
        s->disconnectFromServer();
        m_pending << path;
        // The question it may ask runs its own loop: not inside this read.
        QMetaObject::invokeMethod(this, &EditorServer::deliver, Qt::QueuedConnection);
    });
}

void EditorServer::deliver()
{
    if (m_pending.isEmpty())
        return;
    // Never under a dialog or a progress dialog's work: that code does not
    // expect the project to change while it waits.
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        QTimer::singleShot(kRetryMs, this, &EditorServer::deliver);
        return;
    }
    const QString path = m_pending.takeFirst();
    m_open(path);
    emit opened(path);
    if (!m_pending.isEmpty())
        QMetaObject::invokeMethod(this, &EditorServer::deliver, Qt::QueuedConnection);
}

bool handedOver(const QStringList& args)
{
    return args.size() > 1 && handOver(args.at(1));
}

EditorServer* serve(MainWindow& w)
{
    auto* server = new EditorServer(
        [&w](const QString& file) {
            if (w.isMinimized())
                w.showNormal();
            w.raise();
            w.activateWindow();
            w.open(file);
        },
        &w);
    if (server->listen())
        return server;
    delete server;
    return nullptr;
}

}  // namespace single
