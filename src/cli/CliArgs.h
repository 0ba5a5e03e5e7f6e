#pragma once
// Command-line arguments: positional words and "--name value" options.
#include "model/errors.h"
#include <QMap>
#include <QPoint>
#include <QSet>
#include <QStringList>

// A mistake in the command line itself (exit code 2).
class UsageError : public TavrinoError {
public:
    using TavrinoError::TavrinoError;
};

class CliArgs {
public:
    // `flags` take no value; every other "--name" takes the next word.
    CliArgs(const QStringList& words, const QSet<QString>& flags);

    const QStringList& positional() const { return m_positional; }
    bool has(const QString& name) const { return m_options.contains(name); }
    QString text(const QString& name) const;                // required
    QString text(const QString& name, const QString& def) const;
    qint64 number(const QString& name, qint64 min, qint64 max) const;  // required, digits only
    QPoint pair(const QString& name, QChar sep) const;     // "X,Y" or "WxH"
    // Fails on any option not in `known`.
    void allowOnly(const QSet<QString>& known) const;

private:
    QStringList m_positional;
    QMap<QString, QString> m_options;
};
