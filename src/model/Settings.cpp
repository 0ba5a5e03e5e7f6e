#include "model/Settings.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace settings {

static const char* const kModels[] = {"QX-W", "QX-A", "QX-B", "QX-C", "QX-D", "QX-E"};

QString programDir()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

QString dataFile(const QString& name)
{
    const QString beside = QDir(programDir()).filePath(name);
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = QDir(programDir()).filePath(QStringLiteral("../share/tavrino/") + name);
    if (QFileInfo::exists(installed))
        return QDir::cleanPath(installed);
    return beside;
}

// The written config.ini lives in the user's folder when the program folder
// is not writable, or when the program is installed (its data in
// ../share/tavrino, nothing beside it): even root must not write into /usr/bin.
static bool userKeepsConfig()
{
    const QString dir = programDir();
    if (!QFileInfo(dir).isWritable())
        return true;
    return !QFileInfo::exists(QDir(dir).filePath(QStringLiteral("config.ini"))) &&
           QFileInfo::exists(dataFile(QStringLiteral("config.ini")));
}

static QString userConfigDir()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QString configPath()
{
    if (!userKeepsConfig())
        return QDir(programDir()).filePath(QStringLiteral("config.ini"));
    const QString userDir = userConfigDir();
    const QString user = QDir(userDir).filePath(QStringLiteral("config.ini"));
    if (!QFileInfo::exists(user)) {
        QDir().mkpath(userDir);
        const QString shipped = dataFile(QStringLiteral("config.ini"));
        if (QFileInfo::exists(shipped))
            QFile::copy(shipped, user);
    }
    return user;
}

QString configToRead()
{
    if (userKeepsConfig()) {
        const QString user = QDir(userConfigDir()).filePath(QStringLiteral("config.ini"));
        if (QFileInfo::exists(user))
            return user;
    }
    return dataFile(QStringLiteral("config.ini"));
}

namespace {

// An unquoted value holding a comma comes back from QSettings as a list;
// it is still the text that was written ("LED,OUT" stays a folder name).
QString text(const QSettings& ini, const QString& key)
{
    const QVariant v = ini.value(key, QStringLiteral("cn"));
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

}  // namespace

Config readConfig(const QString& path)
{
    Config c;
    QSettings ini(path, QSettings::IniFormat);
    c.lg = text(ini, QStringLiteral("language/lang"));
    c.z_path = text(ini, QStringLiteral("zpath/path"));
    c.supportEmail = text(ini, QStringLiteral("support/email"));
    for (const char* m : kModels)
        c.modelNames.insert(QLatin1String(m), text(ini, QLatin1String(m) + QStringLiteral("/name")));
    bool ok = false;
    const qint64 mb = ini.value(QStringLiteral("history/budget_mb")).toString().toLongLong(&ok);
    if (ok && mb > 0 && mb <= (qint64(1) << 30))
        c.historyMegabytes = mb;
    return c;
}

QString writeLanguage(const QString& path, const QString& lg)
{
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("language/lang"), lg);
    ini.sync();
    return ini.value(QStringLiteral("language/lang"), QStringLiteral("cn")).toString();
}

LangFile::LangFile(const QString& path) : m_ini(std::make_unique<QSettings>(path, QSettings::IniFormat)) {}

QString LangFile::caption(const QString& section, const QString& lang) const
{
    return text(*m_ini, section + QLatin1Char('/') + lang);
}

}  // namespace settings
