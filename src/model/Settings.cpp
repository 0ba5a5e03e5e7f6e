#include "model/Settings.h"
#include <QCoreApplication>
#include <QDataStream>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QPoint>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>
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
    // Most bytes are none of = \n \r \\ " ; (a table: the fuzzer's build
    // makes each comparison a call).
    static const auto special = [] {
        std::array<bool, 256> t{};
        for (const unsigned char c : {'=', '\n', '\r', '\\', '"', ';'})
            t[c] = true;
        return t;
    }();
    while (i < n) {
        const char ch = data[i++];
        if (!special[uchar(ch)])
            continue;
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
    if (std::all_of(key.begin(), key.end(), [](char c) { return uchar(c) < 0x80 && c != '%' && c != '\\'; })) {
        out += QLatin1String(key);
        return;
    }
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
            return QLatin1String("");  // a list of values that are not all text
        item.remove(0, 1);
    }
    return list.join(u',');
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

IniValues::IniValues(const QByteArray& bytes) : m_bytes(bytes)
{
    // As QSettings: the lines of each section are gathered first (repeated
    // sections joined), then read section by section in the order of their
    // names, each in file order; the last value of a key wins. A byte order
    // mark is skipped for finding sections but stays in the first section's
    // text, where it is dropped again as a key is decoded.
    const QByteArrayView all(m_bytes);
    struct Piece {
        QString section;
        qsizetype from, to;
        qsizetype first, last;  // its lines
    };
    std::vector<Piece> pieces;
    std::vector<IniLine> lines;  // the settings' lines, piece by piece
    QString current;
    qsizetype from = 0, first = 0;
    const bool bom = all.startsWith("\xef\xbb\xbf");
    qsizetype pos = bom ? 3 : 0;
    IniLine line;
    while (nextIniLine(all, pos, line)) {
        if (all[line.start] != '[') {
            if (line.equals >= 0)
                lines.push_back(line);
            continue;
        }
        pieces.push_back({current, from, line.start, first, qsizetype(lines.size())});
        const QByteArrayView text = all.sliced(line.start, line.size);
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
        first = qsizetype(lines.size());
    }
    pieces.push_back({current, from, all.size(), first, qsizetype(lines.size())});
    if (bom) {
        // The first piece keeps the mark: its first line is read again.
        std::vector<IniLine> again;
        qsizetype at = 0;
        const QByteArrayView head = all.first(pieces[0].to);
        while (nextIniLine(head, at, line))
            if (line.equals >= 0 && head[line.start] != '[')
                again.push_back(line);
        lines.erase(lines.begin(), lines.begin() + pieces[0].last);
        lines.insert(lines.begin(), again.begin(), again.end());
        const qsizetype shift = qsizetype(again.size()) - pieces[0].last;
        pieces[0].last += shift;
        for (size_t k = 1; k < pieces.size(); ++k) {
            pieces[k].first += shift;
            pieces[k].last += shift;
        }
    }
    // A piece ends where a line ended, outside quotes: its lines are the
    // ones QSettings finds in the section's text, the pieces joined.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.section < b.section; });
    m_values.reserve(qsizetype(lines.size()));
    QString key;
    for (const Piece& piece : pieces)
        for (qsizetype k = piece.first; k < piece.last; ++k) {
            const IniLine& l = lines[size_t(k)];
            key = piece.section;
            appendIniKey(all.sliced(l.start, l.equals - l.start).trimmed(), key);
            m_values.insert(key, {l.equals + 1, l.start + l.size - l.equals - 1});
        }
}

QString IniValues::text(const QString& key, const QString& fallback) const
{
    const auto it = m_values.constFind(key);
    return it == m_values.constEnd() ? fallback : iniText(QByteArrayView(m_bytes).sliced(it->first, it->second));
}

QHash<QString, QString> IniValues::all() const
{
    QHash<QString, QString> out;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it)
        out.insert(it.key(), text(it.key()));
    return out;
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
    keys.reserve(std::min<qsizetype>(bytes.count('='), 1 << 16));
    QString key;
    int number = 0;
    // A line of ASCII is looked at in place; others are decoded first.
    auto look = [&](auto line) {
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            return;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section.clear();
            section += line.sliced(1, line.size() - 2).trimmed();
            seen.insert(section);
            return;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            if (problems.size() < 10)
                say(QStringLiteral("line %1 is not a setting (\"%2\")").arg(number).arg(line.left(40)));
            return;
        }
        key.clear();
        key += section;
        key += QLatin1Char('/');
        key += line.first(eq).trimmed();
        if (const auto it = keys.constFind(key); it != keys.constEnd()) {
            if (problems.size() < 10)
                say(QStringLiteral("line %1 repeats \"%2\" of line %3").arg(number).arg(key).arg(*it));
        } else {
            keys.insert(key, number);
        }
    };
    const QByteArrayView all(bytes);
    for (qsizetype from = 0; from <= all.size();) {
        qsizetype end = all.indexOf('\n', from);
        if (end < 0)
            end = all.size();
        QByteArrayView raw = all.sliced(from, end - from);
        from = end + 1;
        ++number;
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (std::all_of(raw.begin(), raw.end(), [](char c) { return c != 0 && uchar(c) < 0x80; })) {
            look(QLatin1String(raw).trimmed());
            continue;
        }
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString line = QString(utf8(raw)).trimmed();
        if (utf8.hasError() || raw.contains('\0')) {
            if (problems.size() < 10)
                say(QStringLiteral("line %1 holds bytes that are not text").arg(number));
            continue;
        }
        look(QStringView(line));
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
    c.languageCode = ini.text(QStringLiteral("language/lang"));
    c.sdFolderName = ini.text(QStringLiteral("zpath/path"));
    c.supportEmail = ini.text(QStringLiteral("support/email"));
    for (const char* m : kModels) {
        const QString name = ini.text(QLatin1String(m) + QStringLiteral("/name"));
        c.modelNames.insert(QLatin1String(m), name);
        // An escaped "\n" reads back as a line break, which would split the
        // project file's model line.
        if (std::any_of(name.begin(), name.end(), [](QChar ch) { return ch.unicode() < 0x20 || ch.unicode() == 0x7f; })) {
            const QString problem = QStringLiteral("%1: line %2: the name of [%3] holds a line break or another control "
                                                   "character")
                                        .arg(QDir::toNativeSeparators(file))
                                        .arg(setting_line(bytes, QLatin1String(m), QStringLiteral("name")))
                                        .arg(QLatin1String(m));
            c.modelNameProblems.insert(QLatin1String(m), problem);
            c.problems << problem;
        }
    }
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

QString writeLanguage(const QString& path, const QString& languageCode)
{
    QSettings ini(path, QSettings::IniFormat);
    ini.setValue(QStringLiteral("language/lang"), languageCode);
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
