/*
 * Splits the command line once, in the constructor, into positional words and a map of options,
 * and then answers lookups from those two. Values stay as text until a command asks for them, so a
 * malformed number is reported when it is read, not while splitting. Mistakes found here are
 * thrown as UsageError.
 */
#include "cli/CliArgs.h"

CliArgs::CliArgs(const QStringList& words, const QSet<QString>& flags)
{
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        // A bare "--" and single-dash words such as "-5" count as positional.
        if (!w.startsWith(QLatin1String("--")) || w.size() == 2) {
            m_positional << w;
            continue;
        }
        const QString name = w.mid(2);
        if (flags.contains(name)) {
            m_options.insert(name, QString());
            continue;
        }
        if (i + 1 >= words.size())
            throw UsageError(QStringLiteral("--%1 needs a value").arg(name));
        // The next word is taken whatever it looks like, even with leading dashes. A repeated
        // option keeps its last value.
        m_options.insert(name, words[++i]);
    }
}

QString CliArgs::text(const QString& name) const
{
    if (!m_options.contains(name))
        throw UsageError(QStringLiteral("--%1 is missing").arg(name));
    return m_options.value(name);
}

QString CliArgs::text(const QString& name, const QString& def) const
{
    return m_options.value(name, def);
}

static qint64 digits(const QString& s, const QString& what)
{
    bool ok = !s.isEmpty();
    // isDigit also accepts digits of other scripts, hence the ASCII test. Signs and spaces fail
    // too, so the result is never negative; toLongLong clears ok on overflow.
    for (QChar c : s)
        ok = ok && c.isDigit() && c.unicode() < 128;
    const qint64 v = ok ? s.toLongLong(&ok) : 0;
    if (!ok)
        throw UsageError(QStringLiteral("%1: \"%2\" is not a number").arg(what, s));
    return v;
}

qint64 CliArgs::number(const QString& name, qint64 min, qint64 max) const
{
    const qint64 v = digits(text(name), QStringLiteral("--") + name);
    if (v < min || v > max)
        throw UsageError(QStringLiteral("--%1: %2 is outside %3 … %4").arg(name).arg(v).arg(min).arg(max));
    return v;
}

QPoint CliArgs::pair(const QString& name, QChar sep) const
{
    const QString s = text(name);
    const QStringList parts = s.split(sep);
    if (parts.size() != 2)
        throw UsageError(QStringLiteral("--%1: \"%2\" is not of the form A%3B").arg(name, s, sep));
    const QString what = QStringLiteral("--") + name;
    const qint64 a = digits(parts[0], what), b = digits(parts[1], what);
    // Checked before the casts to int; digits already rules out negatives.
    if (a > 1000000 || b > 1000000)
        throw UsageError(QStringLiteral("--%1: \"%2\" is out of range").arg(name, s));
    return QPoint(int(a), int(b));
}

void CliArgs::allowOnly(const QSet<QString>& known) const
{
    for (auto it = m_options.cbegin(); it != m_options.cend(); ++it)
        if (!known.contains(it.key()))
            throw UsageError(QStringLiteral("unknown option --%1").arg(it.key()));
}
