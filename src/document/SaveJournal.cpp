/*
 * Finishes or refuses a save that was cut short, and keeps saves and loads of one project apart. A
 * journal beside the project file lists the renames from staged files to their final names; replay
 * reads it, checks all its moves, does them and then removes it. Files are reached through folder
 * descriptors held open in ProjectFolders, so one run keeps working in the same folders even if a
 * path is changed meanwhile. A lock file with two one-byte slots orders savers and readers, and
 * removeLeftovers deletes staged files that remain.
 */
#include "document/SaveJournal.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace projectfile::journal {

namespace {

// A larger file is refused before memory is set aside for it.
constexpr qint64 kMaxJournalBytes = qint64(1) << 20;

QString systemReason(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QString shown(const QByteArray& name)
{
    return QFile::decodeName(name);
}

// The full list of names a journal may replace, or a clean-up may match, inside "dat": "mov12.bin"
// passes, "mov.bin" and "notes.txt" do not.
bool isDatTarget(const QByteArray& name)
{
    static const QRegularExpression scene(QStringLiteral("^mov[0-9]{1,9}\\.bin$"));
    return name == "tcontroller.bin" || name == "bmp.bin" || name == "owner.txt"
           || scene.match(QString::fromLatin1(name)).hasMatch();
}

// What a dead save may have left after a target's name: ".<id>.part".
bool isStagedSuffix(const QByteArray& rest)
{
    static const QRegularExpression re(QStringLiteral("^\\.([0-9a-f]{8}|[0-9a-f]{16})\\.(part|old)$"));
    return re.match(QString::fromLatin1(rest)).hasMatch();
}

// lstat relative to a folder: the kind of file, 0 when there is none, -1 on
// any other failure.
int kindAt(int dirfd, const QByteArray& name)
{
    struct stat st;
    if (::fstatat(dirfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return int(st.st_mode & S_IFMT);
    return errno == ENOENT ? 0 : -1;
}

// Locks one byte at the given offset, which need not exist in the file. These locks belong to the
// open file description, not to the process, so two opens within one program also exclude each
// other. Returns false when the lock is taken and wait is off, or on an error other than an
// interrupted call.
bool setLock(int fd, short type, off_t at, bool wait)
{
    struct flock fl;
    // The l_pid field must be 0 for this kind of lock, or the call fails.
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    for (;;) {
        if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// The save slot is held for a whole save or while a reader starts; the commit slot keeps a commit
// and the readers still at work apart.
constexpr off_t kSaveSlot = 0;
constexpr off_t kCommitSlot = 1;

struct Parsed {
    QByteArray id;
    std::vector<Move> moves;
};

// "top NAME" or "dat NAME", NAME percent-encoded.
std::optional<Parsed> parseV2(const QList<QByteArray>& lines)
{
    static const QRegularExpression idRe(QStringLiteral("^id [0-9a-f]{16}$"));
    if (lines.size() < 4 || !idRe.match(QString::fromLatin1(lines[1])).hasMatch())
        return std::nullopt;
    Parsed p;
    p.id = lines[1].mid(3);
    // The last two pieces are "end" and the empty one after the final line break. A journal with
    // one move splits into five pieces, so only k = 2 is read.
    for (qsizetype k = 2; k < lines.size() - 2; ++k) {
        const QByteArray& l = lines[k];
        Move m;
        if (l.startsWith("top "))
            m.inDat = false;
        else if (l.startsWith("dat "))
            m.inDat = true;
        else
            return std::nullopt;
        m.target = QByteArray::fromPercentEncoding(l.mid(4));
        // The staged name is worked out from target and id, not read from the journal, so it
        // cannot point at some unrelated file.
        m.staged = stagedName(m.target, p.id);
        p.moves.push_back(std::move(m));
    }
    return p;
}

// The first journals: "STAGED<tab>TARGET", names relative to the project's
// folder, each staged file named after its target.
std::optional<Parsed> parseV1(const QList<QByteArray>& lines)
{
    Parsed p;
    for (qsizetype k = 1; k < lines.size() - 2; ++k) {
        const QList<QByteArray> parts = lines[k].split('\t');
        if (parts.size() != 2)
            return std::nullopt;
        Move m;
        QByteArray from = parts[0], to = parts[1];
        // Only a pair with both names under "dat/" counts as a move there; a mixed pair fails the
        // prefix test below.
        if (to.startsWith("dat/") && from.startsWith("dat/")) {
            m.inDat = true;
            from = from.mid(4);
            to = to.mid(4);
        }
        // The staged name must be the target plus a staged suffix, as in "bmp.bin.0a1b2c3d.part"
        // for "bmp.bin". The suffix test also lets ".old" through, which is no source for a move
        // and is turned away here.
        if (!from.startsWith(to) || !isStagedSuffix(from.mid(to.size())) || from.endsWith(".old"))
            return std::nullopt;
        m.staged = from;
        m.target = to;
        p.moves.push_back(std::move(m));
    }
    return p;
}

std::optional<Parsed> parse(const QByteArray& bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    // "end" and its line break are written last, so a journal cut off while being written lacks
    // them and is rejected as a whole.
    if (lines.size() < 3 || lines[lines.size() - 2] != "end" || !lines.last().isEmpty())
        return std::nullopt;
    if (lines.first() == "tavrino-save 2")
        return parseV2(lines);
    if (lines.first() == "tavrino-save 1")
        return parseV1(lines);
    return std::nullopt;
}

// Why the journal's moves may not be done; empty when they may.
QString refusal(const ProjectFolders& f, const std::vector<Move>& moves)
{
    // Outside "dat" the one name allowed is the project file itself.
    const QByteArray self = QFile::encodeName(f.fileName);
    for (const Move& m : moves) {
        const bool allowed = m.inDat ? isDatTarget(m.target) : m.target == self;
        if (!allowed || m.target.contains('/'))
            return QStringLiteral("it names \"%1\", which is no file of this project").arg(shown(m.target));
        if (m.inDat && !f.dat.isOpen())
            return QStringLiteral("its \"dat\" folder is missing or a link");
        const int dir = m.inDat ? f.dat.fd() : f.top.fd();
        const int staged = kindAt(dir, m.staged);
        // A missing staged file is no reason to refuse: its rename may have been done already. A
        // failed lookup (-1) is refused.
        if (staged != 0 && staged != S_IFREG)
            return QStringLiteral("\"%1\" is not a plain file").arg(shown(m.staged));
        const int target = kindAt(dir, m.target);
        // A link is accepted as target because the rename replaces the link itself and leaves the
        // file it points to untouched.
        if (target != 0 && target != S_IFREG && target != S_IFLNK)
            return QStringLiteral("\"%1\" is not a plain file").arg(shown(m.target));
    }
    return {};
}

// Returns nothing with why left empty when there is no journal, and nothing with why filled when
// there is one that cannot be used.
std::optional<QByteArray> readJournal(const ProjectFolders& f, const QByteArray& name, QString& why)
{
    // O_NONBLOCK keeps the open from hanging on a pipe of that name; the fstat below then turns
    // away what is not a regular file.
    const int fd = ::openat(f.top.fd(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT)
            why = systemReason(errno);
        return std::nullopt;
    }
    Folder closer(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxJournalBytes) {
        why = QStringLiteral("it is not a journal this program wrote");
        return std::nullopt;
    }
    QByteArray bytes(qsizetype(st.st_size), '\0');
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t r = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (r < 0 && errno == EINTR)
            continue;
        // End of file and a read error both stop here. The shortened text then fails the "end"
        // test in parse.
        if (r <= 0)
            break;
        got += r;
    }
    bytes.truncate(got);
    return bytes;
}

}  // namespace

Folder& Folder::operator=(Folder&& o) noexcept
{
    if (this != &o) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = o.m_fd;
        // Exactly one object may own the descriptor; without this both would close it.
        o.m_fd = -1;
    }
    return *this;
}

Folder::~Folder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ProjectFolders openFolders(const QString& absoluteProjectPath, bool needDat)
{
    ProjectFolders f;
    const QFileInfo info(absoluteProjectPath);
    f.projectPath = absoluteProjectPath;
    f.fileName = info.fileName();
    const QString folder = info.absolutePath();
    const int top = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (top < 0)
        throw TavrinoError(QStringLiteral("Cannot open the folder \"%1\": %2").arg(folder, systemReason(errno)));
    f.top = Folder(top);
    // A "dat" that is a link is not followed. When the folder is not needed, f.dat simply stays
    // closed, and the code using it tests isOpen.
    const int dat = ::openat(top, "dat", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dat >= 0) {
        f.dat = Folder(dat);
    } else if (needDat) {
        const QString path = QDir(folder).filePath(QStringLiteral("dat"));
        if (kindAt(top, "dat") == S_IFLNK)
            throw TavrinoError(QStringLiteral("Cannot save into \"%1\": it is a symbolic link; the project's data "
                                              "are saved only into a real folder beside it")
                                   .arg(path));
        throw TavrinoError(QStringLiteral("Cannot open the folder \"%1\": %2").arg(path, systemReason(errno)));
    }
    return f;
}

QString lockFileName(const QString& projectFileName)
{
    return QLatin1Char('.') + projectFileName + QStringLiteral(".lock");
}

namespace {
int openLockFile(const ProjectFolders& f, int mode)
{
    const QByteArray name = QFile::encodeName(lockFileName(f.fileName));
    const int fd = ::openat(f.top.fd(), name.constData(), mode | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Set after the close, which may change errno; forSave reads it for its message.
        errno = EINVAL;
        return -1;
    }
    return fd;
}
}  // namespace

ProjectLock::~ProjectLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

ProjectLock ProjectLock::forSave(const ProjectFolders& f)
{
    const int fd = openLockFile(f, O_RDWR | O_CREAT);
    const QString path = QDir(QFileInfo(f.projectPath).absolutePath()).filePath(lockFileName(f.fileName));
    if (fd < 0)
        throw TavrinoError(QStringLiteral("Cannot lock \"%1\": %2").arg(path, systemReason(errno)));
    // Owns the descriptor before the wait for the slot, so the exception below also closes it.
    ProjectLock lock(fd);
    if (!setLock(fd, F_WRLCK, kSaveSlot, true))
        throw TavrinoError(QStringLiteral("Cannot lock \"%1\": %2").arg(path, systemReason(errno)));
    return lock;
}

// idle becomes true only when the save slot was obtained, which means no save is running. Without
// write access the file is opened read-only; that cannot carry an exclusive lock, so idle stays
// false.
ProjectLock ProjectLock::forRead(const ProjectFolders& f, bool create, bool wait, bool& idle)
{
    idle = false;
    int fd = openLockFile(f, O_RDWR | (create ? O_CREAT : 0));
    if (fd >= 0) {
        idle = setLock(fd, F_WRLCK, kSaveSlot, wait);
        return ProjectLock(fd);
    }
    return ProjectLock(openLockFile(f, O_RDONLY));
}

bool ProjectLock::fileExists(const ProjectFolders& f)
{
    // A lookup that fails for another reason than a missing file also counts as existing.
    return kindAt(f.top.fd(), QFile::encodeName(lockFileName(f.fileName))) != 0;
}

void ProjectLock::holdCommit()
{
    if (m_fd >= 0 && !setLock(m_fd, F_WRLCK, kCommitSlot, true))
        throw TavrinoError(QStringLiteral("Cannot lock the project: %1").arg(systemReason(errno)));
}

void ProjectLock::releaseCommit()
{
    if (m_fd >= 0)
        setLock(m_fd, F_UNLCK, kCommitSlot, false);
}

// The shared commit lock is taken before the save slot is given up, so there is no gap in which a
// save could commit unseen. After that another save may start, but its holdCommit waits until this
// reader's lock is closed.
void ProjectLock::readerDone()
{
    if (m_fd < 0)
        return;
    setLock(m_fd, F_RDLCK, kCommitSlot, true);
    setLock(m_fd, F_UNLCK, kSaveSlot, false);
}

QByteArray newSaveId()
{
    // Padded to 16 digits because the journal and suffix patterns demand a fixed length: 0x1f
    // becomes "000000000000001f".
    return QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0');
}

QByteArray stagedName(const QByteArray& target, const QByteArray& saveId)
{
    return target + '.' + saveId + ".part";
}

QByteArray journalName(const QString& projectFileName)
{
    return QFile::encodeName(projectFileName) + ".saving";
}

QByteArray journalBytes(const QByteArray& saveId, const std::vector<Move>& moves)
{
    QByteArray out("tavrino-save 2\nid " + saveId + '\n');
    // Percent-encoding keeps a name with a line break on one line, which the line-based parser
    // relies on.
    for (const Move& m : moves)
        out += (m.inDat ? "dat " : "top ") + m.target.toPercentEncoding() + '\n';
    return out + "end\n";
}

void syncFolder(const Folder& f)
{
    if (f.isOpen())
        (void)::fsync(f.fd());
}

// Returns an empty text when there was no journal or all its moves were done, and the reason when
// it was refused, with nothing moved. A rename that fails throws and leaves the journal in place,
// so a later call can carry on from there.
QString replay(const ProjectFolders& f, const std::function<void(int)>& afterEach)
{
    const QByteArray name = journalName(f.fileName);
    QString why;
    const std::optional<QByteArray> bytes = readJournal(f, name, why);
    const QString refused = QStringLiteral("\"%1\" was left alone: %2")
                                .arg(QDir(QFileInfo(f.projectPath).absolutePath()).filePath(shown(name)));
    if (!bytes)
        return why.isEmpty() ? QString() : refused.arg(why);
    const std::optional<Parsed> j = parse(*bytes);
    if (!j)
        return refused.arg(QStringLiteral("it is not a whole journal of a save"));
    // All moves are checked before the first rename, so a journal with one bad entry changes
    // nothing.
    if (const QString no = refusal(f, j->moves); !no.isEmpty())
        return refused.arg(no);
    int k = 0;
    for (const Move& m : j->moves) {
        const int dir = m.inDat ? f.dat.fd() : f.top.fd();
        // A staged file already gone was renamed by the save before it died.
        if (kindAt(dir, m.staged) == S_IFREG && ::renameat(dir, m.staged.constData(), dir, m.target.constData()) != 0)
            throw TavrinoError(QStringLiteral("Cannot replace \"%1\": %2").arg(shown(m.target), systemReason(errno)));
        if (afterEach)
            afterEach(k++);
    }
    // The renames in "dat" are flushed before the journal goes; otherwise a crash could keep the
    // removal and lose a rename that nothing would repeat.
    syncFolder(f.dat);
    if (::unlinkat(f.top.fd(), name.constData(), 0) != 0)
        throw TavrinoError(QStringLiteral("Cannot remove \"%1\": %2").arg(shown(name), systemReason(errno)));
    syncFolder(f.top);
    return {};
}

namespace {
// Calls `each` with every name in a folder.
void forEachName(const Folder& folder, const std::function<void(const QByteArray&)>& each)
{
    if (!folder.isOpen())
        return;
    // closedir closes the descriptor it was given, so it gets a duplicate and the folder's own
    // stays open.
    const int fd = ::dup(folder.fd());
    DIR* d = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!d) {
        if (fd >= 0)
            ::close(fd);
        return;
    }
    // Names are collected first because the callbacks delete entries, which could disturb a
    // listing still under way.
    std::vector<QByteArray> names;
    while (const dirent* e = ::readdir(d))
        names.emplace_back(e->d_name);
    ::closedir(d);
    for (const QByteArray& n : names)
        each(n);
}
}  // namespace

// Must run after replay: the staged files it deletes are the ones a waiting journal would still
// move into place. The journal itself has no staged suffix and is kept.
void removeLeftovers(const ProjectFolders& f)
{
    const QByteArray self = QFile::encodeName(f.fileName);
    const QByteArray journalStage = journalName(f.fileName);
    forEachName(f.top, [&](const QByteArray& n) {
        const bool ours = (n.startsWith(journalStage) && isStagedSuffix(n.mid(journalStage.size())))
                          || (n.startsWith(self) && isStagedSuffix(n.mid(self.size())));
        if (ours && kindAt(f.top.fd(), n) == S_IFREG)
            ::unlinkat(f.top.fd(), n.constData(), 0);
    });
    forEachName(f.dat, [&](const QByteArray& n) {
        // Finds where the target name ends: in "mov3.bin.0a1b2c3d.part" ".bin." starts at 4, so
        // dot is 8 and the name "mov3.bin". With neither ending present dot is -1 + 4 = 3, which
        // the next test drops.
        const int dot = n.indexOf(".bin.") >= 0 ? n.indexOf(".bin.") + 4 : n.indexOf(".txt.") + 4;
        if (dot < 4 || !isDatTarget(n.left(dot)) || !isStagedSuffix(n.mid(dot)))
            return;
        if (kindAt(f.dat.fd(), n) == S_IFREG)
            ::unlinkat(f.dat.fd(), n.constData(), 0);
    });
}

}  // namespace projectfile::journal
