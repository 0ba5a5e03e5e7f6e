#include "model/Settings.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QStandardPaths>
#include <algorithm>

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

// The line of "key=" in [section], counted from 1; 0 when not found.
int setting_line(const QByteArray& bytes, const QString& section, const QString& key)
{
    QString current;
    int number = 0;
    for (const QByteArray& raw : bytes.split('\n')) {
        ++number;
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            current = line.mid(1, line.size() - 2).trimmed();
        else if (current == section && line.section(QLatin1Char('='), 0, 0).trimmed() == key)
            return number;
    }
    return 0;
}

}  // namespace

QStringList ini_problems(const QByteArray& bytes, const QString& file, const QStringList& expectedSections)
{
    QStringList problems;
    const QString name = QDir::toNativeSeparators(file);
    auto say = [&](const QString& what) {
        // A file of junk would give a line per line; the first few tell.
        if (problems.size() < 10)
            problems << name + QStringLiteral(": ") + what;
    };
    QString section;
    QSet<QString> seen;
    QHash<QString, int> keys;  // "section/key" -> line
    int number = 0;
    for (QByteArray raw : bytes.split('\n')) {
        ++number;
        if (raw.endsWith('\r'))
            raw.chop(1);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = QString(utf8(raw)).trimmed();
        if (utf8.hasError() || raw.contains('\0')) {
            say(QStringLiteral("line %1 holds bytes that are not text").arg(number));
            continue;
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed();
            seen.insert(section);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            say(QStringLiteral("line %1 is not a setting (\"%2\")").arg(number).arg(line.left(40)));
            continue;
        }
        const QString key = section + QLatin1Char('/') + line.left(eq).trimmed();
        if (const auto it = keys.constFind(key); it != keys.constEnd())
            say(QStringLiteral("line %1 repeats \"%2\" of line %3").arg(number).arg(key).arg(*it));
        else
            keys.insert(key, number);
    }
    QStringList missing;
    for (const QString& s : expectedSections)
        if (!seen.contains(s))
            missing << QLatin1Char('[') + s + QLatin1Char(']');
    if (missing.size() == 1)
        say(QStringLiteral("section %1 is missing; its settings read \"cn\"").arg(missing[0]));
    else if (!missing.isEmpty())
        say(QStringLiteral("sections %1 are missing; their settings read \"cn\"").arg(missing.join(QStringLiteral(", "))));
    return problems;
}

Config readConfig(const QString& path)
{
    Config c;
    QByteArray bytes;
    if (QFile f(path); f.open(QIODevice::ReadOnly)) {
        // Settings files are a few hundred bytes; more is not a settings file.
        QStringList sections{QStringLiteral("language"), QStringLiteral("zpath"), QStringLiteral("support")};
        for (const char* m : kModels)
            sections << QLatin1String(m);
        if (f.size() > (1 << 20))
            c.problems << QDir::toNativeSeparators(path) + QStringLiteral(": longer than a settings file (over 1 MiB)");
        else
            c.problems = ini_problems(bytes = f.readAll(), path, sections);
    }
    QSettings ini(path, QSettings::IniFormat);
    c.lg = text(ini, QStringLiteral("language/lang"));
    c.z_path = text(ini, QStringLiteral("zpath/path"));
    c.supportEmail = text(ini, QStringLiteral("support/email"));
    for (const char* m : kModels) {
        const QString name = text(ini, QLatin1String(m) + QStringLiteral("/name"));
        c.modelNames.insert(QLatin1String(m), name);
        // An escaped "\n" reads back as a line break, which would split the
        // project file's model line.
        if (std::any_of(name.begin(), name.end(), [](QChar ch) { return ch.unicode() < 0x20 || ch.unicode() == 0x7f; })) {
            const QString problem = QStringLiteral("%1: line %2: the name of [%3] holds a line break or another control "
                                                   "character")
                                        .arg(QDir::toNativeSeparators(path))
                                        .arg(setting_line(bytes, QLatin1String(m), QStringLiteral("name")))
                                        .arg(QLatin1String(m));
            c.modelNameProblems.insert(QLatin1String(m), problem);
            c.problems << problem;
        }
    }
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

LangFile::LangFile(const QString& path) : m_ini(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
    if (QFile f(path); f.open(QIODevice::ReadOnly) && f.size() <= (8 << 20))
        m_problems = ini_problems(f.readAll(), path, {});
}

QString LangFile::caption(const QString& section, const QString& lang) const
{
    return text(*m_ini, section + QLatin1Char('/') + lang);
}

}  // namespace settings
