#pragma once
// The animation window "*mvx *tol": previews single frames of an animation
// file and imports a range of them into the current scene, stretched onto
// the grid.
#include "effects/AnimationFile.h"
#include "app/WindowContext.h"
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSlider;

class AnimationWindow : public QWidget {
    Q_OBJECT
public:
    // mediaFile: the animation file the video button chose, read at each show.
    AnimationWindow(const WindowContext& context, std::function<QString()> mediaFile);

    QLabel* Image1 = nullptr;  // the preview, 249 x 193
    QProgressBar* ProgressBar1 = nullptr;
    QSlider *TrackBar1 = nullptr, *TrackBar2 = nullptr;  // start, end
    QLineEdit *Edit2 = nullptr, *Edit1 = nullptr;        // their 1-based numbers
    QLabel *flash_l1 = nullptr, *flash_l2 = nullptr;
    QPushButton *f12_b1 = nullptr, *f12_b2 = nullptr, *f12_b3 = nullptr, *f12_b4 = nullptr;

    int zj = 0;    // the file frame being read
    int frameAdded = 0;  // the scene frame being written

    std::function<void(const QString& caption, const QString& text)> messageBox;

    void FormShow();
    void applyLanguage(const QString& lang);
    bool openfile(const QString& path);
    void playOne(int c);
    void TrackBar1Change();
    void TrackBar2Change();
    void quickWriteFile();
    bool fileOpen() const { return m_file.has_value(); }

signals:
    // An import ended (after its frames reached the scene, or its message).
    void importEnded();

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void buildUi();
    void fillBlack();
    void fail(const QString& cn, const QString& en, const QString& detail);

    WindowContext m_context;
    std::function<QString()> m_mediaFile;
    std::optional<effects::AnimationFile> m_file;
};
