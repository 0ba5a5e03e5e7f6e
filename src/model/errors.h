#pragma once
#include <QString>
#include <functional>
#include <stdexcept>

// A failure the caller shows to the user; the text names what went wrong.
class TavrinoError : public std::runtime_error {
public:
    explicit TavrinoError(const QString& msg) : std::runtime_error(msg.toStdString()), m_msg(msg) {}
    const QString& message() const { return m_msg; }

private:
    QString m_msg;
};

class FileFormatError : public TavrinoError {
public:
    using TavrinoError::TavrinoError;
};

// Long work (saves, loads, new grids, imports, the SD export) reports
// (done, in all); returning false cancels it.
using ProgressFn = std::function<bool(qint64 done, qint64 total)>;

// The user cancelled long work through its progress callback.
class OperationCancelled : public TavrinoError {
public:
    using TavrinoError::TavrinoError;
};
