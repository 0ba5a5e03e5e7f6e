#pragma once
// One editor per user: a project opened from the desktop or the command line
// while an editor runs goes to that editor instead of starting another.
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QLocalServer;
class QLocalSocket;
class MainWindow;

namespace single {

// The running editor's socket: in the user's private runtime folder or, when
// that cannot be used, in a folder of the user's own (mode 0700) in the
// temporary folder, named with the user id, so no other user's editor can
// take or send files. Empty when no such folder can be had.
QString socketName();

// Whether `path` names an existing regular file (a symbolic link to one
// counts); the only thing the editor accepts from another process.
bool isRegularFile(const QString& path);

// Hands `file` to this user's running editor. True when it took it (this
// start then ends); false when none runs, it refused, or what listens at
// `name` is not a process of this user (it is sent nothing).
bool handOver(const QString& file, const QString& name = socketName(), int timeoutMs = 3000);

// The running editor's side: each accepted file goes to `open`, from the
// event loop, after the sender has had its answer.
class EditorServer : public QObject {
    Q_OBJECT
public:
    explicit EditorServer(std::function<void(const QString&)> open, QObject* parent = nullptr);
    // Takes the name unless a live editor holds it; a name left by an
    // editor that crashed is taken over.
    bool listen(const QString& name = socketName());
    QString fullServerName() const;

signals:
    // After `open` ran for an accepted file.
    void opened(const QString& file);
    // A message that was not a path of an existing regular file.
    void refused(const QString& what);

private:
    void take(QLocalSocket* s);
    void deliver();
    QStringList m_pending;
    QLocalServer* m_server;
    std::function<void(const QString&)> m_open;
};

// What a start with these arguments does first: true when its file went to
// the running editor, and this start ends there.
bool handedOver(const QStringList& args);

// Serves `w`: files from later starts open in it (after the unsaved-changes
// question), the window raised. Null when another editor serves already.
EditorServer* serve(MainWindow& w);

}  // namespace single
