/*
 * Adds buttons to two toolbar pages and runs the tools behind them: test patterns appended to the
 * project, a wiring diagram written to a file, and a power window. The constructor builds the
 * controls and connects them to the click methods. Those methods turn the errors they catch into a
 * message through notice, in the main window's language.
 */
#include "app/CommissionTools.h"
#include "model/Language.h"
#include "app/PowerWindow.h"
#include "app/ProgressRunner.h"
#include "app/MainWindow.h"
#include "app/ToolPages.h"
#include "diagram/WiringDiagram.h"
#include "model/errors.h"
#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolButton>

namespace {

// 32 x 32 pictures in the toolbar's manner, drawn at twice the size.
QIcon picture(const char* name)
{
    // The painter works in 32 x 32 units scaled onto 64 x 64 pixels, so the coordinates below are
    // icon units. A name that matches neither branch gets the lightning bolt, which is how "power"
    // gets its picture.
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(2, 2);
    const QColor ink(60, 60, 60);
    const QByteArray n(name);
    if (n == "testpattern") {
        const QColor c[4] = {Qt::red, Qt::green, Qt::blue, Qt::white};
        // Four squares in two rows: k % 2 gives the column and k / 2 the row. Blue, k = 2, lands
        // at (4, 16); the pitch of 12 leaves a gap of 1 between squares 11 wide.
        for (int k = 0; k < 4; ++k) {
            p.setPen(QPen(ink, 1));
            p.setBrush(c[k]);
            p.drawRect(QRectF(4 + (k % 2) * 12, 4 + (k / 2) * 12, 11, 11));
        }
    } else if (n == "outwiring") {
        const QPointF pts[5] = {{6, 7}, {16, 7}, {26, 7}, {26, 18}, {10, 26}};
        p.setPen(QPen(QColor(220, 40, 40), 2.5));
        p.drawPolyline(pts, 5);
        p.setPen(QPen(ink, 1));
        p.setBrush(QColor(255, 210, 60));
        for (const QPointF& pt : pts)
            p.drawEllipse(pt, 3, 3);
        p.setBrush(Qt::NoBrush);
        // The second ring marks the first point, so the start of the line can be told from its
        // end.
        p.drawEllipse(pts[0], 5, 5);
    } else {
        QPainterPath bolt;
        bolt.moveTo(19, 2);
        bolt.lineTo(7, 18);
        bolt.lineTo(15, 18);
        bolt.lineTo(12, 30);
        bolt.lineTo(25, 12);
        bolt.lineTo(17, 12);
        bolt.closeSubpath();
        p.setPen(QPen(ink, 1.2));
        p.setBrush(QColor(255, 200, 0));
        p.drawPath(bolt);
    }
    return QIcon(pm);
}

}  // namespace

// The main window is both the QObject parent, which deletes this object, and the target of every
// tool. Its toolbar must exist already, because the buttons are inserted into the toolbar's pages
// here.
CommissionTools::CommissionTools(MainWindow& form1) : QObject(&form1), m_mainWindow(form1)
{
    setObjectName(QStringLiteral("CommissionTools"));
    ToolPages& t = *form1.toolbar;
    // Captions come from lang.ini through the main window's applyLanguage.
    testpattern = addTool(t.TabSheet3, "testpattern", QStringLiteral("测试图案"));
    testPatternMenu = new QMenu(testpattern);
    testPatternMenu->setObjectName(QStringLiteral("testPatternMenu"));
    // The lambda captures kind by value, since the connection outlives this call. The button
    // member testpattern does not hide the namespace of the same name: before :: the compiler
    // looks only for namespaces and types.
    auto item = [this](const char* name, const QString& caption, testpattern::Kind kind) {
        QAction* a = testPatternMenu->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, kind] { patternClick(kind); });
        return a;
    };
    pattern_ports = item("pattern_ports", QStringLiteral("端口颜色"), testpattern::Kind::Ports);
    pattern_walk = item("pattern_walk", QStringLiteral("逐点走灯"), testpattern::Kind::Walk);
    pattern_rgbw = item("pattern_rgbw", QStringLiteral("红绿蓝白"), testpattern::Kind::Rgbw);
    testpattern->setMenu(testPatternMenu);
    // A click opens the menu at once; the button has no action of its own, and only the menu's
    // items call patternClick.
    testpattern->setPopupMode(QToolButton::InstantPopup);

    outwiring = addTool(t.TabSheet4, "outwiring", QStringLiteral("导出接线图"));
    power = addTool(t.TabSheet4, "power", QStringLiteral("功率估算"));
    connect(outwiring, &QToolButton::clicked, this, &CommissionTools::outwiringClick);
    connect(power, &QToolButton::clicked, this, &CommissionTools::powerClick);

    powerWindow = new PowerWindow(form1.windowContext());
    // Held as a function so that another answer can be put in place of the dialog. An empty string
    // means cancelled, and outwiringClick then does nothing.
    chooseDiagramFile = [this] {
        return QFileDialog::getSaveFileName(&m_mainWindow, QString(), QString(),
                                            QStringLiteral("PDF (*.pdf);;SVG (*.svg);;PNG (*.png)"));
    };
}

QToolButton* CommissionTools::addTool(QWidget* page, const char* name, const QString& caption)
{
    // Beside the page's last button, before its closing stretch.
    return m_mainWindow.toolbar->insertTool(page, QLatin1String(name), caption, picture(name));
}

// Both texts are built by the caller; the language is read when the box is shown, so a switch
// needs no update here.
void CommissionTools::notice(const QString& chinese, const QString& english)
{
    m_mainWindow.messageBox(lang::boxCaption(m_mainWindow.languageCode), lang::pick(m_mainWindow.languageCode, chinese, english));
}

// Nothing is refreshed here after a success. A failure is reported with the core's own message
// under a heading.
void CommissionTools::patternClick(testpattern::Kind kind)
{
    try {
        testpattern::append(m_mainWindow.project, kind);
    } catch (const TavrinoError& e) {
        notice(QStringLiteral("无法生成测试图案：\n") + e.message(), QStringLiteral("No test pattern:\n") + e.message());
        return;
    } catch (const std::bad_alloc&) {
        notice(QStringLiteral("内存不足，无法生成测试图案"), QStringLiteral("Not enough memory for the test pattern"));
        return;
    }
}

void CommissionTools::outwiringClick()
{
    QString path = chooseDiagramFile();
    if (path.isEmpty())
        return;
    diagram::Format format;
    // The format follows the file's ending, not the filter picked in the dialog. An unrecognised
    // ending is kept and extended, so "plan.x" becomes "plan.x.pdf"; format is set on both ways
    // out of this test.
    if (!diagram::format_from_path(path, &format)) {
        path += QStringLiteral(".pdf");
        format = diagram::Format::Pdf;
    }
    // Taken after the ending is settled, so the messages name the file that is really written.
    const QString shown = QDir::toNativeSeparators(path);
    // The progress object lives only inside the try block. It is destroyed before a handler or the
    // success notice runs, so no message box opens while it still exists.
    try {
        // A PDF of a big layout takes seconds: a page per controller.
        ProgressRunner progress(&m_mainWindow, lang::pick(m_mainWindow.languageCode, QStringLiteral("正在导出接线图 %1").arg(shown),
                                                     QStringLiteral("Writing the wiring diagram %1").arg(shown)),
                                lang::pick(m_mainWindow.languageCode, QStringLiteral("取消"), QStringLiteral("Cancel")));
        diagram::write(m_mainWindow.project, path, format, -1, progress.callback());
    } catch (const OperationCancelled&) {
        // Cancelling comes back as an exception from the write and is caught apart from the
        // errors, so the user reads that it was cancelled and not that it failed.
        notice(QStringLiteral("接线图导出已取消：%1").arg(shown), QStringLiteral("The wiring diagram was not written: %1").arg(shown));
        return;
    } catch (const TavrinoError& e) {
        notice(QStringLiteral("接线图导出失败：\n") + e.message(), e.message());
        return;
    } catch (const std::bad_alloc&) {
        notice(QStringLiteral("接线图导出失败（内存不足）：%1").arg(shown), QStringLiteral("Not enough memory for the wiring diagram %1").arg(shown));
        return;
    }
    notice(QStringLiteral("接线图已导出：%1").arg(shown), QStringLiteral("Wiring diagram written: %1").arg(shown));
}

void CommissionTools::powerClick()
{
    // show() does nothing to a window that is already visible, so an open one has to be brought up
    // to date by hand.
    if (powerWindow->isVisible())
        powerWindow->refresh();
    QRect r(QPoint(), powerWindow->size());
    // Centred over the main window on each click, even if the user had moved it; raise() brings it
    // forward when it was open behind another window.
    r.moveCenter(m_mainWindow.geometry().center());
    powerWindow->move(r.topLeft());
    powerWindow->show();
    powerWindow->raise();
}
