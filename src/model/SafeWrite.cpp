/*
 * Fills a randomly named temporary file in the target's folder and renames it into place, so no
 * reader meets half-written contents. Unsuitable targets are refused before anything is created.
 * From then on, a failed write, flush, close or rename removes the temporary before throwing.
 */
#include "model/SafeWrite.h"
#include "model/errors.h"
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Plain system calls: every step's failure is seen, with errno's reason
// (a buffered writer has been seen to commit an empty file on a full disk).
void write_whole_file(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw TavrinoError(QStringLiteral("Cannot write \"%1\": a folder of that name is in the way").arg(path));
    if (info.exists() && !info.isFile())
        throw TavrinoError(QStringLiteral("Cannot write \"%1\": it is not a regular file").arg(path));
    auto fail = [&](int err) {
        throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2").arg(path, QString::fromLocal8Bit(std::strerror(err))));
    };
    // Renaming over a link would replace the link itself, so the file it leads to is used instead.
    const QByteArray target = QFile::encodeName(info.isSymLink() ? info.canonicalFilePath() : path);
    const QByteArray temp =
        target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0') + ".part";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        fail(errno);
    // The error number comes in by value, since close and unlink may change errno.
    auto discard = [&](int err) {
        ::close(fd);
        ::unlink(temp.constData());
        fail(err);
    };
    // A replaced file keeps its permissions.
    struct stat st;
    if (::stat(target.constData(), &st) == 0)
        (void)::fchmod(fd, st.st_mode & 07777);
    const char* at = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        // A write may take only part: of 10 bytes, 4 taken leaves 6 for the next round.
        const ssize_t n = ::write(fd, at, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            discard(n < 0 ? errno : ENOSPC);
        at += n;
        left -= n;
    }
    if (::fdatasync(fd) != 0)
        discard(errno);
    // Not through discard, which would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        fail(err);
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        fail(err);
    }
}
