#pragma once
// Autosave: while the project has unsaved changes, a copy of it is written
// now and then to a recovery folder in the user's data folder, never over
// the user's own file. The project is encoded in memory on the window's
// thread; the disk writes run on a worker, so editing goes on meanwhile.
// Each running editor holds a lock on its recovery folder; a folder whose
// lock is free at the next start was left by an editor that crashed or was
// killed. Each copy goes to a sub-folder of its own, and the record naming
// it is replaced only once it is whole: a crash or a full disk while a copy
// is written leaves the one before.
#include <QDateTime>
#include <QLockFile>
#include <QObject>
#include <QThreadPool>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class Project;

struct Recovery {
    QString folder;       // the recovery folder
    QString projectFile;  // the recovered project inside it
    QString original;     // the user's project file it is a copy of (absolute; empty: none)
    QString originalId;   // fileIdentity() of that file as the editor knew it; empty: unknown
    QDateTime time;       // when it was written
    bool known = true;    // false: its record is missing or unreadable (a copy of unknown origin)
};

// Which file a path names right now (device, inode, size, modification
// time): another file put there since, or the same one written by someone
// else, gives another. Empty when nothing is there.
QString fileIdentity(const QString& path);

class Autosave : public QObject {
    Q_OBJECT
public:
    explicit Autosave(Project& project, QObject* parent = nullptr);
    ~Autosave() override;

    // The user's interval: settings key "autosave/seconds", 120 when unset; 0 turns it off.
    static int configuredSeconds();
    void setIntervalSeconds(int seconds);
    int intervalSeconds() const { return m_seconds; }

    // <user's data folder>/tavrino/recovery
    static QString baseFolder();
    // Recovery folders left by editors that are no longer running, newest
    // first. Each is locked for this editor until it is adopted or removed.
    std::vector<Recovery> orphans();
    // Takes a recovered folder over as this editor's own (it goes when the
    // project is saved).
    void adopt(const Recovery& r);
    // Removes a recovery folder (declined, or saved).
    void remove(const Recovery& r);

    // Writes the copy now if the project changed since the last one.
    void writeNow();
    // The project was saved, or its changes thrown away: the copy goes.
    void discard();
    // The folder of this editor's copy (empty until the first write).
    QString folder() const { return m_folder; }

    // The identity of the user's file the project was opened from or saved
    // to, when that file is still the one there; kept in the record, so a
    // recovered project saved later does not replace another file unasked.
    std::function<QString()> originalIdentity;

signals:
    // A copy was written completely (worker finished).
    void written(const QString& projectFile);
    void failed(const QString& why);

private:
    void tick();
    void finished(const QString& folder, const QString& projectFile, const QString& error);
    bool ensureFolder();

    Project& m_project;
    QTimer m_timer;
    int m_seconds = 0;
    quint64 m_revision = 1;   // counts the project's changes
    quint64 m_written = 0;    // revision of the last copy started
    bool m_busy = false;
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    std::vector<std::pair<QString, std::unique_ptr<QLockFile>>> m_claimed;  // orphans offered
    QThreadPool m_pool;
};
