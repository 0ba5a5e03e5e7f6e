#pragma once
// "config.ini" and "lang.ini": where they live and how they are read.
#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <utility>

namespace settings {

// The program folder (beside the executable), or the installed data folder
// when a file is not found there.
QString programDir();
// Path of a shipped data file: beside the program first, then installed data.
QString dataFile(const QString& name);
// The config.ini to read and write. An unwritable program folder (installed
// program) keeps the written copy in the user's configuration folder.
QString configPath();
// The config.ini to read without writing: the user's copy when there is one
// (see configPath), else the shipped one.
QString configToRead();

struct Config {
    QString languageCode = QStringLiteral("cn");
    QString sdFolderName = QStringLiteral("cn");
    QString supportEmail = QStringLiteral("cn");
    // Display name per model section ("QX-W" ... "QX-E"), default "cn".
    QMap<QString, QString> modelNames;
    // Memory the undo history may keep, "history/budget_mb"; a missing or
    // unusable value gives 1024 (1 GiB).
    qint64 historyMegabytes = 1024;
    // What is wrong with the file (each line names it); the values above
    // fall back to their defaults wherever the file cannot give them.
    QStringList problems;
    // Per model section: why its name cannot name a model (it goes into the
    // project file as a line of its own), naming the file and the line.
    QMap<QString, QString> modelNameProblems;
    QString modelName(const QString& model) const { return modelNames.value(model, QStringLiteral("cn")); }
};

Config readConfig(const QString& path);
// The same from the file's bytes; `file` names it in the problems.
Config readConfig(const QByteArray& bytes, const QString& file);

// A settings file's values as QSettings' INI format reads them from a file
// (sections, %-escaped keys, quotes, escapes, comments, UTF-8, the @ forms),
// read from bytes in memory: QSettings wants a file on disk and is slow at it.
// A value QSettings would give as a list (unquoted commas) is its text.
class IniValues {
public:
    IniValues() = default;
    explicit IniValues(const QByteArray& bytes);
    // "section/key"; the fallback when the file has no such key.
    QString text(const QString& key, const QString& fallback = QStringLiteral("cn")) const;
    bool contains(const QString& key) const { return m_values.contains(key); }
    QHash<QString, QString> all() const;

private:
    QByteArray m_bytes;
    // Where each key's value is in the bytes: decoded when asked for.
    QHash<QString, std::pair<qsizetype, qsizetype>> m_values;
};

// What is wrong with a settings file's text: bytes that are not text, lines
// that are no setting, keys repeated in a section, expected sections that are
// missing. Each line names the file and the line.
QStringList ini_problems(const QByteArray& bytes, const QString& file, const QStringList& expectedSections);
// Writes the language at once and reads it back (default "cn").
QString writeLanguage(const QString& path, const QString& languageCode);

// Captions from lang.ini: section = control name, key = language code.
// A missing file, section or key gives "cn".
class LangFile {
public:
    explicit LangFile(const QString& path);
    LangFile(const QByteArray& bytes, const QString& file);
    QString caption(const QString& section, const QString& lang, const QString& fallback = QStringLiteral("cn")) const
    {
        return m_ini.text(section + QLatin1Char('/') + lang, fallback);
    }
    QStringList problems() const { return m_problems; }

private:
    IniValues m_ini;
    QStringList m_problems;
};

}  // namespace settings
