#pragma once
// "Power estimate": current and power of every port at full white and at the
// brightest frame of the show, the heaviest port first.
#include <QWidget>

class QDoubleSpinBox;
class QStandardItemModel;
class QTableView;
class MainWindow;

class PowerWindow : public QWidget {
    Q_OBJECT
public:
    explicit PowerWindow(MainWindow& form1);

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
    MainWindow& m_mainWindow;
};
