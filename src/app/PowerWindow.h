#pragma once
// "Power estimate": current and power of every port at full white and at the
// brightest frame of the show, the heaviest port first.
#include "app/WindowContext.h"
#include <QWidget>

class QDoubleSpinBox;
class QStandardItemModel;
class QTableView;

class PowerWindow : public QWidget {
    Q_OBJECT
public:
    // Shown, it follows the project: every change of it recomputes the table.
    explicit PowerWindow(const WindowContext& context);

    QDoubleSpinBox* powerMa = nullptr;     // mA per channel at full value
    QDoubleSpinBox* powerVolts = nullptr;  // supply voltage
    QTableView* powerTable = nullptr;
    QStandardItemModel* model = nullptr;

    // Recomputes the table from the project.
    void refresh();
    void applyLanguage(const QString& lang);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void refreshSoon();

    WindowContext m_context;
    bool m_refreshPending = false;
};
