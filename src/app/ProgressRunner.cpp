#include "app/ProgressRunner.h"
#include <QCoreApplication>
#include <QProgressDialog>

namespace {
constexpr int kSteps = 1000;
}

ProgressRunner::ProgressRunner(QWidget* parent, const QString& label, const QString& cancelText)
    : m_dialog(new QProgressDialog(label, cancelText, 0, kSteps, parent))
{
    m_dialog->setObjectName(QStringLiteral("progress"));
    // While it shows no window takes input (the tool windows included), so
    // the project cannot change under the work.
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setMinimumDuration(showAfterMs);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setValue(0);
}

ProgressRunner::~ProgressRunner()
{
    delete m_dialog;
}

ProgressFn ProgressRunner::callback()
{
    return [this](qint64 done, qint64 total) {
        if (!m_dialog)
            return false;
        const int step = total > 0 ? int(std::min<qint64>(kSteps, done * kSteps / total)) : kSteps;
        // Keeps the dialog from counting as finished before the work is.
        if (step != m_dialog->value()) {
            m_dialog->setValue(std::min(step, kSteps - 1));
            // The call that first shows the dialog does not look at its
            // events; work that reports only a few steps would never see
            // a cancel.
            if (m_dialog->isVisible())
                QCoreApplication::processEvents();
        }
        return !m_dialog->wasCanceled();
    };
}

bool ProgressRunner::cancelled() const
{
    return !m_dialog || m_dialog->wasCanceled();
}
