#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "CommandResult.h"
#include "SoundPlayer.h"
#include "SoundRecorder.h"
#include "Text.h"
#include "Waveform.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class SlotList;

// The waveform of one image with a cursor where the sound is.
class WaveformView : public QWidget {
public:
    explicit WaveformView(QWidget* parent);
    void SetSamples(SoundPlayer::Samples samples);
    void SetCursor(qint64 played);  // negative: none
    // Where the files of a sentence meet, in samples; none for one image.
    void SetJoins(std::vector<size_t> joins);
    const std::vector<WaveColumn>& Columns() const { return columns_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    SoundPlayer::Samples samples_;
    std::vector<WaveColumn> columns_;
    qint64 cursor_ = -1;
    std::vector<size_t> joins_;
};

// How the window turns a take into an image and puts it into a slot: the main window's, with
// its import settings and its list.
struct TakeHandling {
    std::function<CommandResult(const std::vector<int16_t>& take, const QString& image)> convert;
    std::function<void(int slot, const QString& image)> accept;
};

// A modeless window that shows and plays one slot's image as the module will play it. It
// follows the slot selected in the list, or shows the slot it is set to, and reads the image
// again when its file changes on disk.
class PreviewWindow : public QWidget {
    Q_OBJECT

public:
    // The first size; the window may be resized.
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 330;

    PreviewWindow(const SlotList& slots, std::function<void(const Text&)> showMessage,
                  QWidget* parent);

    // Shows the window with `slot` (the one shown before when 0).
    void Open(int slot);
    // The list's selection moved to `slot`: shown when following and open.
    void FollowSlot(int slot);
    // The file numbers of a sentence to hear, as the module's multi-file play takes them.
    void SetSentence(const QList<int>& numbers);
    // The slots or the files changed: the image is read again when its file is another or
    // has changed since it was read.
    void Refresh();
    int Slot() const;
    void SetTakeHandling(TakeHandling handling) { takeHandling_ = std::move(handling); }

    QLabel* LabelPreviewSlot;
    QSpinBox* SpinPreviewSlot;
    QCheckBox* CheckPreviewFollow;
    QPushButton* BtnPreviewPlay;
    QLabel* LabelPreviewName;
    QLabel* LabelPreviewInfo;
    QLabel* LabelPreviewSentence;
    QLineEdit* EditPreviewSentence;
    QPushButton* BtnPreviewSentence;
    WaveformView* WaveformPreview;
    QPushButton* BtnPreviewRecord;
    QProgressBar* ProgressPreviewLevel;  // the input's level while recording
    QPushButton* BtnPreviewAccept;
    SoundPlayer Player;
    SoundRecorder Recorder;

public Q_SLOTS:
    void BtnPreviewPlayClick();
    // Plays the sentence's files from the slot list's images, back to back, with its waveform.
    void BtnPreviewSentenceClick();
    // Starts a take from the sound input, or ends it; an ended take is converted as an import
    // would be and shown, not yet in the list.
    void BtnPreviewRecordClick();
    // Puts the take shown into the slot shown.
    void BtnPreviewAcceptClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Load();
    // Watches the image's file and its folder (a file replaced by another, or one that comes
    // back, is seen through the folder).
    void Watch();
    void ShowPlaying(bool playing);
    void ShowRecording(bool recording);
    void TakeEnded();
    // Shows decoded samples with their waveform and figures.
    void ShowSamples(std::vector<int16_t> samples, int pages);

    const SlotList& slots_;
    std::function<void(const Text&)> showMessage_;
    SoundPlayer::Samples samples_;
    QString loadedPath_;  // the file behind samples_, as it was when read
    QDateTime loadedTime_;
    qint64 loadedSize_ = -1;
    QFileSystemWatcher watcher_;
    QTimer cursorTimer_;
    bool placed_ = false;
    TakeHandling takeHandling_;
    QTemporaryDir takeFolder_;  // the take's image until it is accepted
    QString takeImage_;         // the take shown, empty when none
};
