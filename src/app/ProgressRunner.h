#pragma once
// The one progress dialog for long work on the user-interface thread
// (saves, loads, new grids, imports, the SD export): it appears when the work
// takes a while, and its cancel button stops it.
#include "document/ProjectFile.h"
#include <QPointer>
#include <QString>

#include <QProgressDialog>
class QWidget;

class ProgressRunner {
public:
    // How long the work runs before the dialog appears: half a second.
    static constexpr int kDefaultShowAfterMs = 500;
    static inline int showAfterMs = kDefaultShowAfterMs;

    ProgressRunner(QWidget* parent, const QString& label, const QString& cancelText);
    ~ProgressRunner();
    ProgressRunner(const ProgressRunner&) = delete;
    ProgressRunner& operator=(const ProgressRunner&) = delete;

    // The callback for the core: shows (done, total) and returns false once
    // the user cancelled.
    ProgressFn callback();
    bool cancelled() const;
    QProgressDialog* dialog() const { return m_dialog; }

private:
    QPointer<QProgressDialog> m_dialog;
};
