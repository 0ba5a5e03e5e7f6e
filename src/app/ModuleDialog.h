#pragma once
// The module dialog: block size, start corner, wiring order and whether each
// block starts on a port of its own. OK puts the canvas into module mode.
#include "app/WindowContext.h"
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class CanvasGestures;

class ModuleDialog : public QWidget {
    Q_OBJECT
public:
    // OK hands the block to the canvas gestures as the module to place.
    ModuleDialog(const WindowContext& context, CanvasGestures& gestures);

    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;  // rows, columns
    QLabel *f3_row = nullptr, *f3_col = nullptr;
    QCheckBox* f3_CheckBox1 = nullptr;
    QGroupBox *f3_g1 = nullptr, *f3_g2 = nullptr;
    QToolButton* SpeedButton[8] = {};  // 1..4 corner, 5..8 order
    QPushButton *f3_ok = nullptr, *f3_cancel = nullptr;

    void FormCreate();
    void applyLanguage(const QString& lang);
    void f3_okClick();
    void f3_cancelClick();

    // Corner 1..4 and order 1..4 of the buttons that are down.
    int corner() const;
    int order() const;

    // Pictures of the buttons: corner 1..4 (left-top, right-top, left-bottom,
    // right-bottom) and order 1..4 (S across, S down, Z across, Z down).
    static QPixmap cornerPicture(int corner, int size = 40);
    static QPixmap orderPicture(int order, int size = 40);

protected:
    void showEvent(QShowEvent* e) override;

private:
    WindowContext m_context;
    CanvasGestures& m_gestures;
    QButtonGroup *m_corners = nullptr, *m_orders = nullptr;
};
