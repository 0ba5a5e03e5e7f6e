/*
 * Lists current and power for the project's ports in a table that stays in step with the project
 * and with two spin boxes for current and voltage. A new spin value recalculates at once, while
 * project changes pass through refreshSoon(), which folds a burst of them into one refresh().
 * Nothing is calculated while the window is hidden, so showEvent() has to catch up on data and
 * language. refresh() rebuilds the rows from nothing, and applyLanguage() owns the captions and
 * column headers.
 */
#include "app/PowerWindow.h"
#include "app/Captions.h"
#include "model/Language.h"
#include "document/Project.h"
#include "app/WidgetHelpers.h"
#include "commission/PowerEstimate.h"
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The text is rounded for display, while the full value stays in the item under Qt::UserRole:
// 1234.56 with one decimal reads 1234.6 but is stored as 1234.56.
QStandardItem* number(double v, int decimals)
{
    auto* item = new QStandardItem(QString::number(v, 'f', decimals));
    item->setData(v, Qt::UserRole);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

}  // namespace

PowerWindow::PowerWindow(const WindowContext& context)
    : QWidget(context.owner, Qt::Tool | Qt::WindowStaysOnTopHint), m_context(context)
{
    setObjectName(QStringLiteral("PowerEstimate"));
    resize(720, 420);
    auto* col = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    powerMa = named(new QDoubleSpinBox(this), "powerMa");
    // The lower limit of 0.1, here and for the voltage, keeps zero and negative values out of the
    // estimate.
    powerMa->setRange(0.1, 1000);
    powerMa->setDecimals(1);
    powerMa->setValue(20);
    powerMa->setSuffix(QStringLiteral(" mA"));
    powerVolts = named(new QDoubleSpinBox(this), "powerVolts");
    powerVolts->setRange(0.1, 1000);
    powerVolts->setDecimals(1);
    powerVolts->setValue(5);
    powerVolts->setSuffix(QStringLiteral(" V"));
    form->addRow(named(new QLabel(this), "powerMaLabel"), powerMa);
    form->addRow(named(new QLabel(this), "powerVoltsLabel"), powerVolts);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    powerMa->setMinimumWidth(110);
    powerVolts->setMinimumWidth(110);
    col->addLayout(form);
    model = new QStandardItemModel(0, 7, this);
    powerTable = named(new QTableView(this), "powerTable");
    powerTable->setModel(model);
    powerTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    powerTable->verticalHeader()->hide();
    powerTable->setWordWrap(false);
    powerTable->horizontalHeader()->setStretchLastSection(true);
    col->addWidget(powerTable, 1);
    // Connected only after the start values are set, so building the window does not trigger a
    // calculation.
    connect(powerMa, &QDoubleSpinBox::valueChanged, this, &PowerWindow::refresh);
    connect(powerVolts, &QDoubleSpinBox::valueChanged, this, &PowerWindow::refresh);
    connect(&m_context.project, &Project::changed, this, &PowerWindow::refreshSoon);
    applyLanguage(m_context.language());
}

void PowerWindow::refreshSoon()
{
    // A run of changes (a capture adds a frame a tick) costs one pass over the show.
    if (!isVisible() || m_refreshPending)
        return;
    // Further changes return early while this is set. It is cleared before refresh() runs, so a
    // later change can queue the next pass.
    m_refreshPending = true;
    // A zero timer fires once control is back in the event loop. With this window as its context,
    // the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        // The window may have been hidden since the timer was set; the next showEvent() then does
        // the work.
        if (isVisible())
            refresh();
    });
}

void PowerWindow::showEvent(QShowEvent* e)
{
    // Spontaneous show events come from the window system, as after minimizing. A minimized window
    // still counts as visible to Qt and has kept refreshing, so only shows made by the program
    // need the catch-up.
    if (!e->spontaneous()) {
        applyLanguage(m_context.language());
        refresh();
    }
    QWidget::showEvent(e);
}

void PowerWindow::applyLanguage(const QString& lang)
{
    const bool cn = ::lang::chinese(lang);
    applyCaptions(this, lang,
                  {{"", "功率估算", "Power estimate"},
                   {"powerMaLabel", "每通道满值电流：", "Current per channel at full value:"},
                   {"powerVoltsLabel", "供电电压：", "Supply voltage:"}});
    // The seven headers must keep the order in which refresh() fills the cells of a row.
    const QStringList headers = cn ? QStringList{QStringLiteral("控制器"), QStringLiteral("端口"), QStringLiteral("点数"),
                                                 QStringLiteral("全白电流 (mA)"), QStringLiteral("全白功率 (W)"),
                                                 QStringLiteral("峰值电流 (mA)"), QStringLiteral("峰值功率 (W)")}
                                   : QStringList{QStringLiteral("Controller"), QStringLiteral("Port"), QStringLiteral("Points"),
                                                 QStringLiteral("Full white (mA)"), QStringLiteral("Full white (W)"),
                                                 QStringLiteral("Peak (mA)"), QStringLiteral("Peak (W)")};
    model->setHorizontalHeaderLabels(headers);
}

void PowerWindow::refresh()
{
    const Project& p = m_context.project;
    std::vector<power::PortPower> ports = power::per_port(p, powerMa->value(), powerVolts->value());
    // Sorted before the rows are built, since the model shows them in the order they are appended.
    power::sort_by_peak(ports);
    // Removes the rows but keeps the header labels, which clear() would drop too.
    model->setRowCount(0);
    for (const power::PortPower& pp : ports) {
        // Named as the controller tree names them.
        const QString controller = QStringLiteral("%1[%2]").arg(p.controllers[size_t(pp.controller)]->modelName).arg(pp.controller + 1);
        // Controller and port indexes count from zero and are shown from one, so port 0 of
        // controller 0 reads "P1" beside a name ending in "[1]".
        model->appendRow({new QStandardItem(controller), new QStandardItem(QStringLiteral("P%1").arg(pp.port + 1)),
                          number(double(pp.points), 0), number(pp.fullWhite_mA, 1), number(pp.fullWhite_W, 2),
                          number(pp.peak_mA, 1), number(pp.peak_W, 2)});
    }
    powerTable->resizeColumnsToContents();
}
