#include "model/Settings.h"
#include <QCoreApplication>
#include <QDataStream>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QPoint>
#include <cstring>
#include <vector>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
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

// The INI reading below follows QSettings' IniFormat as Qt 6 reads a file,
// quirks included, so a file reads the same as it did through QSettings
// (tests compare the two on the same bytes).

// One logical line: it ends at a line break or at a ';' outside quotes;
// quotes and a backslash carry it over a break. A ';' opening a line makes
// a comment to the end of that line.
struct IniLine {
    qsizetype start = 0, size = 0, equals = -1;
};

bool iniSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool nextIniLine(QByteArrayView data, qsizetype& pos, IniLine& line)
{
    const qsizetype n = data.size();
    bool quoted = false;
    line.equals = -1;
    qsizetype start = pos;
    while (start < n && iniSpace(data[start]))
        ++start;
    qsizetype i = start;
    while (i < n) {
        const char ch = data[i++];
        if (ch == '=') {
            if (!quoted && line.equals < 0)
                line.equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!quoted) {
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < n) {
                const char next = data[i++];
                if (i < n && ((next == '\n' && data[i] == '\r') || (next == '\r' && data[i] == '\n')))
                    ++i;
            }
        } else if (ch == '"') {
            quoted = !quoted;
        } else if (ch == ';') {
            if (i == start + 1) {
                while (i < n && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < n && iniSpace(data[i]))
                    ++i;
                start = i;
            } else if (!quoted) {
                --i;
                break;
            }
        }
    }
    pos = i;
    line.start = start;
    line.size = i - start;
    return line.size > 0;
}

// Keys and section names: '\' is '/', %XX and %UXXXX are characters.
void appendIniKey(QByteArrayView key, QString& out)
{
    const QString text = QString::fromUtf8(key);
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar ch = text[i];
        if (ch == u'\\') {
            out += u'/';
            ++i;
            continue;
        }
        if (ch != u'%' || i == n - 1) {
            out += ch;
            ++i;
            continue;
        }
        const bool wide = text[i + 1] == u'U';
        const qsizetype digits = wide ? 4 : 2, first = i + (wide ? 2 : 1);
        bool ok = false;
        const ushort code = first + digits <= n ? QStringView(text).sliced(first, digits).toUShort(&ok, 16) : 0;
        if (!ok) {
            out += u'%';
            ++i;
            continue;
        }
        out += QChar(code);
        i = first + digits;
    }
}

void chopBlanks(QString& s, qsizetype limit)
{
    while (s.size() > limit && (s.back() == u' ' || s.back() == u'\t'))
        s.chop(1);
}

// A value: quotes, C escapes, and unquoted commas making a list.
// Returns whether it is a list (then in `list`, else in `text`).
bool unescapeIniValue(QByteArrayView v, QString& text, QStringList& list)
{
    bool isList = false, inQuotes = false, quoted = false;
    const qsizetype n = v.size();
    qsizetype i = 0;
    qsizetype keep = 0;  // blanks before this stay (they came from escapes)
    // One decoder for the whole value, as QSettings: a sequence cut by an
    // escape or a quote runs on into the next piece, and one cut at the end
    // is dropped.
    QStringDecoder utf8(QStringDecoder::Utf8);
    auto skipBlanks = [&] {
        while (i < n && (v[i] == ' ' || v[i] == '\t'))
            ++i;
        keep = text.size();
    };
    auto digit = [](char c, int base) {
        if (c >= '0' && c <= '9')
            return c - '0' < base ? c - '0' : -1;
        const char l = char(c | 0x20);
        return base == 16 && l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
    };
    // A numeric escape runs while digits of its base follow.
    auto numeric = [&](int base, char16_t value) {
        for (int d; i < n && (d = digit(v[i], base)) >= 0; ++i)
            value = char16_t(value * base + d);
        text += QChar(value);
        keep = text.size();
        return i >= n;
    };
    skipBlanks();
    while (i < n) {
        const char ch = v[i];
        if (ch == '\\') {
            if (++i >= n)
                goto done;
            const char e = v[i++];
            static const char codes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                                            {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            bool simple = false;
            for (const auto& c : codes)
                if (e == c[0]) {
                    text += QLatin1Char(c[1]);
                    simple = true;
                    break;
                }
            if (simple) {
                keep = text.size();
            } else if (e == 'x') {
                if (i >= n)
                    goto done;
                if (digit(v[i], 16) >= 0) {
                    if (numeric(16, 0))
                        goto done;
                } else {
                    keep = text.size();
                }
            } else if (e >= '0' && e <= '7') {
                if (numeric(8, char16_t(e - '0')))
                    goto done;
            } else {
                if ((e == '\n' || e == '\r') && i < n && (v[i] == '\n' || v[i] == '\r') && v[i] != e)
                    ++i;
                keep = text.size();
            }
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
        } else if (ch == ',' && !inQuotes) {
            if (!quoted)
                chopBlanks(text, keep);
            isList = true;
            list.append(text);
            text.clear();
            quoted = false;
            ++i;
            skipBlanks();
        } else {
            qsizetype j = i + 1;
            while (j < n && v[j] != '\\' && v[j] != '"' && v[j] != ',')
                ++j;
            text += utf8(v.sliced(i, j - i));
            i = j;
        }
    }
    if (!quoted)
        chopBlanks(text, keep);
done:
    if (isList)
        list.append(text);
    return isList;
}

// "@Rect(1 2 3 4)" and the like: how many arguments QSettings sees.
qsizetype iniArguments(const QString& s, qsizetype open)
{
    qsizetype count = 0;
    for (qsizetype k = open + 1; k < s.size(); ++k)
        if (s[k] == u' ' || s[k] == u')')
            ++count;
    return count;
}

// The "@" forms QSettings writes for values that are not text.
QVariant iniVariant(const QString& s)
{
    if (s.startsWith(u'@')) {
        if (s.endsWith(u')')) {
            if (s.startsWith(QLatin1String("@ByteArray(")))
                return QVariant(QStringView(s).sliced(11).chopped(1).toLatin1());
            if (s.startsWith(QLatin1String("@String(")))
                return QVariant(QStringView(s).sliced(8).chopped(1).toString());
            const bool dateTime = s.startsWith(QLatin1String("@DateTime("));
            if (dateTime || s.startsWith(QLatin1String("@Variant("))) {
                QByteArray bytes = QStringView(s).sliced(dateTime ? 10 : 9).toLatin1();
                QDataStream stream(&bytes, QIODevice::ReadOnly);
                stream.setVersion(dateTime ? QDataStream::Qt_5_6 : QDataStream::Qt_4_0);
                QVariant v;
                stream >> v;
                return v;
            }
            const struct {
                const char* prefix;
                qsizetype args;
                QVariant shape;
            } shapes[] = {{"@Rect(", 4, QRect()}, {"@Size(", 2, QSize()}, {"@Point(", 2, QPoint()}};
            for (const auto& f : shapes)
                if (s.startsWith(QLatin1String(f.prefix)))
                    if (iniArguments(s, qsizetype(std::strlen(f.prefix)) - 1) == f.args)
                        return f.shape;
            if (s == QLatin1String("@Invalid()"))
                return QVariant();
        }
        if (s.startsWith(QLatin1String("@@")))
            return QVariant(s.mid(1));
    }
    return QVariant(s);
}

// The value as text, as it read through QSettings: a list is joined with
// commas again ("LED,OUT" stays a folder name); what is not text reads "".
QString iniText(QByteArrayView raw)
{
    QString text;
    QStringList list;
    if (!unescapeIniValue(raw, text, list)) {
        // Empty, never null: the settings' readers tell a value from none.
        const QString s = iniVariant(text).toString();
        return s.isNull() ? QString(QLatin1String("")) : s;
    }
    for (QString& item : list) {
        if (!item.startsWith(u'@'))
            continue;
        if (item.size() < 2 || item[1] != u'@')
            return QString();  // a list of values that are not all text
        item.remove(0, 1);
    }
    return list.join(u',');
}

}  // namespace

IniValues::IniValues(const QByteArray& bytes)
{
    // As QSettings: the lines of each section are gathered first (repeated
    // sections joined), then read section by section in the order of their
    // names, each in file order; the last value of a key wins. A byte order
    // mark is skipped for finding sections but stays in the first section's
    // text, where it is dropped again as the keys are decoded.
    const QByteArrayView all(bytes);
    QMap<QString, QByteArray> sections;
    QString current;
    qsizetype from = 0;
    auto gather = [&](qsizetype to) {
        QByteArray& text = sections[current];
        if (!text.isEmpty())
            text += '\n';
        text += all.sliced(from, to - from);
    };
    qsizetype pos = all.startsWith("\xef\xbb\xbf") ? 3 : 0;
    IniLine line;
    while (nextIniLine(all, pos, line)) {
        const QByteArrayView text = all.sliced(line.start, line.size);
        if (text[0] != '[')
            continue;
        gather(line.start);
        const qsizetype close = text.indexOf(']');
        const QByteArrayView name = text.first(close < 0 ? text.size() : close).sliced(1).trimmed();
        current.clear();
        if (name.compare("general", Qt::CaseInsensitive) != 0) {
            if (name.compare("%general", Qt::CaseInsensitive) == 0)
                current = QString::fromLatin1(name.sliced(1));
            else
                appendIniKey(name, current);
            current += u'/';
        }
        from = pos;
    }
    gather(all.size());
    for (auto it = sections.cbegin(); it != sections.cend(); ++it) {
        const QByteArrayView data(it.value());
        qsizetype at = 0;
        while (nextIniLine(data, at, line)) {
            if (line.equals < 0 || data[line.start] == '[')
                continue;
            QString key = it.key();
            appendIniKey(data.sliced(line.start, line.equals - line.start).trimmed(), key);
            m_values.insert(key, iniText(data.sliced(line.equals + 1, line.start + line.size - line.equals - 1)));
        }
    }
}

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

static constexpr qint64 kConfigLimit = 1 << 20;

Config readConfig(const QByteArray& bytes, const QString& file)
{
    Config c;
    // Settings files are a few hundred bytes; more is not a settings file.
    QStringList sections{QStringLiteral("language"), QStringLiteral("zpath"), QStringLiteral("support")};
    for (const char* m : kModels)
        sections << QLatin1String(m);
    if (bytes.size() > kConfigLimit)
        c.problems << QDir::toNativeSeparators(file) + QStringLiteral(": longer than a settings file (over 1 MiB)");
    else
        c.problems = ini_problems(bytes, file, sections);
    const IniValues ini(bytes);
    c.lg = ini.text(QStringLiteral("language/lang"));
    c.z_path = ini.text(QStringLiteral("zpath/path"));
    c.supportEmail = ini.text(QStringLiteral("support/email"));
    for (const char* m : kModels)
        c.modelNames.insert(QLatin1String(m), ini.text(QLatin1String(m) + QStringLiteral("/name")));
    bool ok = false;
    const qint64 mb = ini.text(QStringLiteral("history/budget_mb"), QString()).toLongLong(&ok);
    if (ok && mb > 0 && mb <= (qint64(1) << 30))
        c.historyMegabytes = mb;
    return c;
}

Config readConfig(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Config{};
    return readConfig(f.readAll(), path);
}

QString writeLanguage(const QString& path, const QString& lg)
{
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("language/lang"), lg);
    ini.sync();
    return ini.value(QStringLiteral("language/lang"), QStringLiteral("cn")).toString();
}

LangFile::LangFile(const QString& path)
{
    if (QFile f(path); f.open(QIODevice::ReadOnly))
        *this = LangFile(f.readAll(), path);
}

LangFile::LangFile(const QByteArray& bytes, const QString& file) : m_ini(bytes)
{
    if (bytes.size() <= (8 << 20))
        m_problems = ini_problems(bytes, file, {});
}

}  // namespace settings
