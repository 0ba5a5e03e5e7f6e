#include "model/OutputTarget.h"
#include "model/errors.h"
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

bool is_special_file(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

void refuse_special_input(const QString& path)
{
    if (is_special_file(path))
        throw TavrinoError(QStringLiteral("\"%1\" is not a regular file").arg(QDir::toNativeSeparators(path)));
}

void OutputGuard::guardFile(const QString& path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode))
        m_ids.emplace_back(st.st_dev, st.st_ino);
}

void OutputGuard::guardFolderFiles(const QString& folder)
{
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System))
        guardFile(dir.filePath(name));
}

bool OutputGuard::guards(const QString& path) const
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    return std::find(m_ids.begin(), m_ids.end(), std::make_pair(st.st_dev, st.st_ino)) != m_ids.end();
}

void OutputGuard::check(const QString& path) const
{
    const QString shown = QDir::toNativeSeparators(path);
    auto refuse = [&](const QString& why) {
        throw TavrinoError(QStringLiteral("Cannot write \"%1\": %2; nothing was written").arg(shown, why));
    };
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        const int err = errno;
        struct stat link;
        if (::lstat(name.constData(), &link) == 0)
            refuse(QStringLiteral("it is a symbolic link to a missing file"));
        if (err != ENOENT)
            refuse(QString::fromLocal8Bit(std::strerror(err)));
        return;
    }
    if (S_ISDIR(st.st_mode))
        refuse(QStringLiteral("a folder of that name is in the way"));
    if (!S_ISREG(st.st_mode))
        refuse(QStringLiteral("it is not a regular file"));
    if (std::find(m_ids.begin(), m_ids.end(), std::make_pair(st.st_dev, st.st_ino)) != m_ids.end())
        refuse(QStringLiteral("it is a file of the open project"));
}
