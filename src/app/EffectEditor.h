#pragma once
// The colour-effect editor: the user assembles a list of colours from ramps,
// a two-colour gradient, custom colours and colour-list files, then runs a
// generator that appends frames to the current scene. The list, ramps,
// insert position and work canvas live in the core's editor state; this
// window shows them and turns clicks into calls on it.
#include "app/WindowContext.h"
#include "effects/ColourEffects.h"
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

class ColourListGrid;
class NudgeImage;
class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class TavrinoError;

class EffectEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 631, kClientHeight = 712;

    // showCursorFrame shows the frame under the timeline cursor on the canvas.
    EffectEditor(const WindowContext& context, std::function<void()> showCursorFrame);
    ~EffectEditor() override;

    // Selected colours.
    QGroupBox* f11_g1 = nullptr;
    ColourListGrid* StringGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction *N1 = nullptr, *N2 = nullptr, *N3 = nullptr;  // append, insert before, insert after
    QLabel* f11_l1 = nullptr;
    QLineEdit* Edit3 = nullptr;  // colour count
    QPushButton *f11_open = nullptr, *f11_save = nullptr, *f11_del = nullptr, *f11_clear = nullptr;
    QLineEdit* Edit8 = nullptr;  // insert mode

    // Ramps and custom colour.
    QTabWidget* PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr;
    std::array<NudgeImage*, 29> Image{};  // Image[k] is Image<k+1>; Image[28] the gradient
    QFrame* Panel4 = nullptr;
    NudgeImage* Shape3 = nullptr;
    QLineEdit *Edit4 = nullptr, *Edit5 = nullptr, *Edit6 = nullptr, *Edit7 = nullptr;  // R, G, B, NUM
    QPushButton* Button5 = nullptr;

    // Settings and actions.
    QGroupBox* f11_g2 = nullptr;
    QLabel *f11_l2 = nullptr, *f11_l3 = nullptr, *f11_l4 = nullptr, *f11_l5 = nullptr;
    QComboBox* ComboBox2 = nullptr;  // fineness
    QLineEdit* Edit2 = nullptr;      // step, read by nothing
    QLineEdit* Edit1 = nullptr;      // beat
    QGroupBox* f11_g3 = nullptr;
    QComboBox* ComboBox1 = nullptr;  // push / whole
    std::array<QPushButton*, 4> Button{};  // Button1..Button4
    std::array<QAction*, 4> Action{};      // Action1..Action4, Ctrl+A/D/W/S

    // Gradient.
    QGroupBox* f11_g4 = nullptr;
    NudgeImage *Shape1 = nullptr, *Shape2 = nullptr;
    QPushButton* f11_close = nullptr;

    // Dialogs go through these so tests can drive them.
    std::function<void(const QString& caption, const QString& text)> messageBox;
    // Invalid colour: cancelled.
    std::function<QColor(const QColor& initial)> chooseColour;
    // Empty path: cancelled.
    std::function<QString()> chooseOpenFile;
    std::function<QString()> chooseSaveFile;

    effects::ColourEditor& editor() { return m_editor; }
    const effects::ColourEditor& editor() const { return m_editor; }
    // The 14 ramps of the ramp tab last shown (single-colour at start).
    const effects::Ramps& rampPort() const { return m_ramps; }
    bool rampsFull() const { return m_rampsFull; }

    void FormCreate();
    void FormShow();
    void applyLanguage(const QString& lang);
    void PageControl1Change();
    void ComboBox2Change();
    void ComboBox1Change();
    // Ramp k (0..13) of the tab of the image clicked; full: "全彩".
    void rampClick(bool full, int ramp);
    void Image29Click();
    void Shape1MouseDown();
    void Shape2MouseDown();
    void Shape3MouseDown();
    void EditRGBChange();
    void Button5Click();
    void N1Click();
    void N2Click();
    void N3Click();
    void f11_openClick();
    void f11_saveClick();
    void f11_delClick();
    void f11_clearClick();
    void Action1Execute();
    void Action2Execute();
    void Action3Execute();
    void Action4Execute();
    void StringGrid1MouseDown(Qt::MouseButton button);
    void f11_closeClick();

    // Updates the grid, the count and the column of the insert position.
    void setFrameRect();
    // Column numbers and the grid enabled from two colours on.
    void CellDraw();

    // The ramp pictures: one strip per entry of the ramp.
    static QPixmap rampPicture(const std::vector<Colour>& ramp, QSize size);
    // Glyphs of the action buttons: 0..3 left, right, up, down push; 13 whole canvas.
    static QIcon actionGlyph(int index);
    // Image numbers of a ramp tab, left column then right, top to bottom:
    // entry k shows ramp k.
    static const std::array<int, 14>& rampImages(bool full);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void buildUi();
    QWidget* buildListGroup();
    QWidget* buildRampTab(QWidget* page, bool full);
    QWidget* buildCustomTab();
    QWidget* buildSettings();
    QWidget* buildActions();
    QWidget* buildGradient();
    void connectUi();

    bool cn() const;
    void say(const QString& chinese, const QString& english);
    // The number in a digits-only field; empty (or too large): a message
    // naming the field, and nothing.
    std::optional<int> number(QLineEdit* edit, const QString& field);
    int fineness() const;
    // Ramps of one tab for the fineness chosen, and their pictures.
    void buildRamps(bool full);
    void insertModeText();
    // Runs a generator, then publishes the scene's frames to the timeline.
    void generate(effects::Generator g);
    bool pushMode() const;
    void drawGradient();
    static Colour shapeColour(const NudgeImage* shape);
    uint8_t channel() const;
    bool sceneEmpty() const;
    // A refusal of the core: a Chinese lead in cn, then the core's text.
    void refused(const QString& chinese, const TavrinoError& e);
    void pickShapeColour(NudgeImage* shape);

    WindowContext m_context;
    std::function<void()> m_showCursorFrame;
    effects::ColourEditor m_editor;
    effects::Ramps m_ramps;
    bool m_rampsFull = false;
    QString m_lg = QStringLiteral("cn");  // language of the texts set outside applyLanguage
};
