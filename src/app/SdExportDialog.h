#pragma once
// The SD-card output dialog: per-channel maximum, channel order and PWM, and
// OK, which chooses the target folder and writes every controller's files.
#include "app/WindowContext.h"
#include <QString>
#include <QWidget>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;

class SdExportDialog : public QWidget {
    Q_OBJECT
public:
    // player: the timeline's playback timer, held still while the files are written.
    SdExportDialog(const WindowContext& context, QTimer& player);

    QGroupBox* GroupBox1 = nullptr;  // Gamma, shown only
    QSlider* TrackBar1 = nullptr;
    QLabel* Label1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;           // Max
    std::array<QSlider*, 4> TrackBar{};       // TrackBar2 .. TrackBar5
    std::array<QLabel*, 4> ChannelLabel{};    // "CH1" .. "CH4" beside them
    std::array<QLabel*, 4> PercentLabel{};    // Label6 .. Label9
    std::array<QGroupBox*, 4> ChannelBox{};   // GroupBox4 .. GroupBox7
    std::array<QComboBox*, 4> ColorBox{};     // ColorBox1 .. ColorBox4
    QLabel* Label10 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;  // PWM
    QComboBox* ComboBox1 = nullptr;  // "ALL", shown only
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
    // Reading the card back (SdExportDialogVerify.cpp): after every write when
    // checked (the default), or on its own for a card written earlier.
    QCheckBox* verifyAfterWriting = nullptr;
    QPushButton* verifyCard = nullptr;

    // The folder OK writes into inside the chosen one (config.ini [zpath] path).
    QString sdFolderName;

    // Hooks so tests can answer for the user.
    std::function<QString()> chooseFolder;  // empty: cancelled
    // The question about an existing output folder: delete it first, write
    // into it, or write nothing.
    enum class Answer { Yes, No, Cancel };
    std::function<Answer(const QString& caption, const QString& text)> askYesNo;
    std::function<void(const QString& caption, const QString& text)> messageBox;

    void FormCreate();
    void FormShow();
    void TrackBarChange(int k);  // TrackBar2Change .. TrackBar5Change: k = 0..3
    void ColorBoxChange(int j);  // ColorBox1Change .. ColorBox4Change: j = 0..3
    void setChannelOrderEntry(const QString& s, int j);
    void Button1Click();
    void Button2Click();
    // Chooses the folder OK would write into and compares it with the project.
    void verifyCardClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildUi();
    void followProject(uint32_t changes);
    // Fills the colour lists for the lamp type and selects the stored order.
    void fillColorBoxes();
    void showOrder();
    // Writes every controller into folder under a progress dialog and shows
    // the outcome; success closes the dialog.
    void out_bin(const QString& folder, bool replaceForeign = false);
    // Asks before the export deletes what is not its own in the controller
    // folders of `folder`; false: the user said no, nothing is to be written.
    bool askForeign(const QString& folder, bool* replaceForeign);
    void warn(const QString& chinese, const QString& english);
    // The verify controls, in the dialog's column.
    void buildVerifyUi(class QBoxLayout* col);
    void langVerify();
    // Compares folder with what OK writes. True when every file matches
    // (line: the summary); false after a message naming the first
    // difference, or when cancelled.
    bool verify(const QString& folder, QString* line);
    // The output folder inside the chosen one; empty after a message when
    // the configured name is not a plain folder name.
    QString outputFolder(const QString& chosen);

    WindowContext m_context;
    QTimer& m_player;
    bool m_updating = false;  // the lists are being refilled: ignore their signals
};
