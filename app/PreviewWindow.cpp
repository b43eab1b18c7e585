/*
 * Shows a slot's image as a waveform, plays it or a sentence made of several slots, and records a
 * take that can be handed over for the slot. A change of the spin box leads to Load(), which
 * decodes the image into samples_; the view, the info line and the player all work from that
 * buffer. A sentence or a take puts its own samples there and clears loadedPath_, so that
 * Refresh() on a filled slot sees a difference and loads the slot again. takeImage_ holds the path
 * of a converted take until it is accepted or Load() drops it.
 */
#include "Language.h"
#include "PreviewWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Captions.h"
#include "Gbk.h"
#include "ImageDecode.h"
#include "Playback.h"
#include "SlotList.h"

namespace {

// About 33 cursor positions a second while playing.
constexpr int kCursorTickMs = 30;
constexpr int kPlaceMargin = 60;  // from the main window's lower right corner, when first shown
constexpr int kMargin = 12;
constexpr int kGap = 14;
constexpr int kSpinWidth = 90;
constexpr int kButtonWidth = 150;
constexpr int kWaveformMinHeight = 120;
constexpr int kMeterFloorDb = -60;  // the level meter's empty end

// Returns the widget under its own type, so it can be named where it is created.
template <typename W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

QString InfoText(const std::vector<int16_t>& samples, int pages, bool clipped) {
    Text info = clipped ? TextOf("Preview", "Length: %1    Pages: %2    Peak: %3    Red: clipped")
                        : TextOf("Preview", "Length: %1    Pages: %2    Peak: %3");
    return Say(info.Arg(DurationText(samples.size()))
                   .Arg(pages)
                   .Arg(PeakText(PeakDbfs(samples.data(), samples.size()))));
}

}  // namespace

WaveformView::WaveformView(QWidget* parent) : QWidget(parent) {}

// Reduces the samples to columns for the current width and hides the cursor. The joins are left
// alone, so whoever brings new samples must call SetJoins() as well, with an empty list if there
// are none. Null samples clear the waveform.
void WaveformView::SetSamples(SoundPlayer::Samples samples) {
    samples_ = std::move(samples);
    columns_ = samples_ ? WaveformColumns(samples_->data(), samples_->size(), width())
                        : std::vector<WaveColumn>();
    cursor_ = -1;
    update();
}

// Takes a position in samples, not pixels; a negative one hides the cursor.
void WaveformView::SetCursor(qint64 played) {
    cursor_ = played;
    update();
}

void WaveformView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The columns fit one width only and are built again. The argument is a copy of the shared
    // pointer, so moving it back into samples_ loses nothing. The cursor disappears until the next
    // timer tick, at most about 30 ms later during playback.
    SetSamples(samples_);
}

void WaveformView::SetJoins(std::vector<size_t> joins) {
    joins_ = std::move(joins);
    update();
}

void WaveformView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The waveform goes first, so that the joins and then the cursor lie on top. Both are placed
    // in proportion to the total number of samples and are therefore skipped without any.
    PaintWaveform(painter, rect(), columns_);
    if (samples_)
        for (const size_t at : joins_)
            PaintJoin(painter, rect(), static_cast<qint64>(at), static_cast<qint64>(samples_->size()));
    if (samples_ && cursor_ >= 0)
        PaintCursor(painter, rect(), cursor_, static_cast<qint64>(samples_->size()));
}

// Builds the controls, then the layouts, then the connections. Qt's default tab order follows the
// order in which the controls are created, so moving a creation line also moves the control in
// keyboard navigation.
PreviewWindow::PreviewWindow(const SlotList& slots, std::function<void(const Text&)> showMessage,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), slots_(slots), showMessage_(std::move(showMessage)) {
    setObjectName(QStringLiteral("FormPreview"));
    // With Qt::Window this is a window of its own and does not inherit its parent's font.
    if (parent) setFont(parent->font());
    LabelPreviewSlot = Named(new QLabel(Say(TextOf("Preview", "File number")), this), "LabelPreviewSlot");
    SpinPreviewSlot = Named(new QSpinBox(this), "SpinPreviewSlot");
    SpinPreviewSlot->setRange(1, kSlotCount);
    SpinPreviewSlot->setMinimumWidth(kSpinWidth);
    CheckPreviewFollow = Named(new QCheckBox(Say(TextOf("Preview", "Follow the list's selection")), this), "CheckPreviewFollow");
    CheckPreviewFollow->setChecked(true);
    BtnPreviewPlay = Named(new QPushButton(Say(TextOf("Preview", "Play")), this), "BtnPreviewPlay");
    BtnPreviewPlay->setMinimumWidth(kButtonWidth);
    LabelPreviewName = Named(new QLabel(this), "LabelPreviewName");
    LabelPreviewInfo = Named(new QLabel(this), "LabelPreviewInfo");
    // A long path or message is cut at the window's edge rather than widening the window.
    for (QLabel* label : {LabelPreviewName, LabelPreviewInfo})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    LabelPreviewSentence = Named(new QLabel(Say(TextOf("Preview", "Sentence of file numbers")), this), "LabelPreviewSentence");
    EditPreviewSentence = Named(new QLineEdit(this), "EditPreviewSentence");
    EditPreviewSentence->setPlaceholderText(Say(TextOf("Preview", "Up to %1, separated by spaces").Arg(kPlaySlots)));
    BtnPreviewSentence = Named(new QPushButton(Say(TextOf("Preview", "Play sentence")), this), "BtnPreviewSentence");
    BtnPreviewSentence->setMinimumWidth(kButtonWidth);
    WaveformPreview = Named(new WaveformView(this), "WaveformPreview");
    WaveformPreview->setMinimumHeight(kWaveformMinHeight);
    BtnPreviewRecord = Named(new QPushButton(Say(TextOf("Preview", "Record")), this), "BtnPreviewRecord");
    BtnPreviewRecord->setMinimumWidth(kButtonWidth);
    ProgressPreviewLevel = Named(new QProgressBar(this), "ProgressPreviewLevel");
    ProgressPreviewLevel->setRange(kMeterFloorDb, 0);
    ProgressPreviewLevel->setValue(kMeterFloorDb);
    ProgressPreviewLevel->setTextVisible(false);
    BtnPreviewAccept = Named(new QPushButton(Say(TextOf("Preview", "Use the take")), this), "BtnPreviewAccept");
    BtnPreviewAccept->setMinimumWidth(kButtonWidth);
    BtnPreviewAccept->setEnabled(false);

    auto* controls = new QHBoxLayout;
    controls->addWidget(LabelPreviewSlot);
    controls->addWidget(SpinPreviewSlot);
    controls->addSpacing(kGap);
    controls->addWidget(CheckPreviewFollow);
    controls->addStretch(1);
    controls->addWidget(BtnPreviewPlay);
    auto* sentence = new QHBoxLayout;
    sentence->addWidget(LabelPreviewSentence);
    sentence->addWidget(EditPreviewSentence, 1);
    sentence->addWidget(BtnPreviewSentence);
    auto* take = new QHBoxLayout;
    take->addWidget(BtnPreviewRecord);
    take->addWidget(ProgressPreviewLevel, 1);
    take->addWidget(BtnPreviewAccept);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    window->addLayout(controls);
    window->addLayout(sentence);
    window->addLayout(take);
    window->addWidget(LabelPreviewName);
    window->addWidget(LabelPreviewInfo);
    window->addWidget(WaveformPreview, 1);  // the waveform takes what the window can spare
    resize(kWidth, kHeight);

    cursorTimer_.setInterval(kCursorTickMs);
    connect(&cursorTimer_, &QTimer::timeout, this,
            [this] { WaveformPreview->SetCursor(Player.PlayedSamples()); });
    // Finished also reports a playback that failed. The controls go back to idle first, so they
    // are already right while the message is up.
    connect(&Player, &SoundPlayer::Finished, this, [this] {
        ShowPlaying(false);
        if (Player.Failed()) showMessage_(Say(Player.FailureMessage()));
    });
    connect(BtnPreviewPlay, &QPushButton::clicked, this, &PreviewWindow::BtnPreviewPlayClick);
    connect(BtnPreviewSentence, &QPushButton::clicked, this, &PreviewWindow::BtnPreviewSentenceClick);
    connect(BtnPreviewRecord, &QPushButton::clicked, this, &PreviewWindow::BtnPreviewRecordClick);
    connect(BtnPreviewAccept, &QPushButton::clicked, this, &PreviewWindow::BtnPreviewAcceptClick);
    // Levels are rounded and held at the floor: -12.4 shows as -12 and -75 as -60. Full silence
    // can come as minus infinity, which lround() cannot convert, so anything not finite goes to
    // the floor directly.
    connect(&Recorder, &SoundRecorder::Level, this, [this](double dbfs) {
        ProgressPreviewLevel->setValue(std::isfinite(dbfs) ? std::max(kMeterFloorDb, static_cast<int>(std::lround(dbfs)))
                                                           : kMeterFloorDb);
    });
    connect(&Recorder, &SoundRecorder::Stopped, this, &PreviewWindow::TakeEnded);
    connect(SpinPreviewSlot, &QSpinBox::valueChanged, this, [this] { Load(); });
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &PreviewWindow::Refresh);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &PreviewWindow::Refresh);
    // setRange() moved the spin box from 0 to 1 before valueChanged was connected, so the first
    // slot has to be loaded by hand.
    Load();
}

int PreviewWindow::Slot() const {
    return SpinPreviewSlot->value();
}

// A slot of 0 or less keeps the current number. The spin box signals only a real change, so
// opening the slot already chosen does not load it again.
void PreviewWindow::Open(int slot) {
    if (slot > 0) SpinPreviewSlot->setValue(slot);
    // First shown over the lower right of the main window, clear of the list's first rows.
    if (!placed_ && parentWidget()) {
        const QWidget* form = parentWidget();
        // A window's position is in screen coordinates, hence mapToGlobal(). For a 1000 x 700 main
        // window and a 600 x 400 preview, the corner lands at (340, 240) inside the main window.
        // placed_ makes this happen once, so a place the user picks later is kept.
        move(form->mapToGlobal(
            QPoint(form->width() - width() - kPlaceMargin, form->height() - height() - kPlaceMargin)));
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
}

// A hidden window ignores the selection, which saves decoding images nobody sees; Open() brings
// the number when the window is shown.
void PreviewWindow::FollowSlot(int slot) {
    if (slot > 0 && isVisible() && CheckPreviewFollow->isChecked()) SpinPreviewSlot->setValue(slot);
}

// Runs on each signal of the watcher. Load() stops playback and drops a waiting take, so it is
// called only if the slot's path, or the file's time or size, differs from what was loaded.
void PreviewWindow::Refresh() {
    const QString path = slots_.Slot(Slot()).path;
    const QFileInfo file(path);
    if (path != loadedPath_ || file.lastModified() != loadedTime_ || file.size() != loadedSize_)
        Load();
    else
        Watch();  // a file replaced by one alike is watched anew
}

// Rebuilds the watch list from nothing, because QFileSystemWatcher stops watching a file once it
// is removed or renamed. The folder is watched along with the file, so that a file deleted and
// written again, or one that appears later, is noticed too.
void PreviewWindow::Watch() {
    const QStringList watched = watcher_.files() + watcher_.directories();
    // Qt prints a warning when removePaths() gets an empty list.
    if (!watched.isEmpty()) watcher_.removePaths(watched);
    if (loadedPath_.isEmpty()) return;
    const QFileInfo file(loadedPath_);
    if (file.exists()) watcher_.addPath(file.absoluteFilePath());
    if (file.absoluteDir().exists()) watcher_.addPath(file.absolutePath());
}

// Brings the window in line with the chosen slot. Playback stops before the samples are replaced,
// and path, time and size are noted even when decoding fails, so Refresh() does not retry an
// unchanged file.
void PreviewWindow::Load() {
    Player.Stop();
    takeImage_.clear();  // a take not used is dropped with the slot it was for
    BtnPreviewAccept->setEnabled(false);
    const FileSlot& slot = slots_.Slot(Slot());
    const QFileInfo file(slot.path);
    loadedPath_ = slot.path;
    loadedTime_ = file.lastModified();
    loadedSize_ = file.size();
    setWindowTitle(Say(TextOf("Preview", "%1 - file number %2").Arg(Caption::kFilePreview).Arg(Slot())));
    DecodedImage decoded;
    // An empty slot is not decoded; it counts as no success and takes the branch below that names
    // it as empty.
    const CommandResult read = slot.IsEmpty() ? CommandResult{CommandOutcome::kNothing, Text()}
                                              : DecodeImage(slot.path, decoded);
    samples_.reset();
    if (read.outcome == CommandOutcome::kSuccess) {
        // Each load makes a new constant buffer instead of changing the old one, so any holder of
        // the earlier pointer keeps valid data.
        samples_ = std::make_shared<const std::vector<int16_t>>(std::move(decoded.samples));
        // NameLength cuts bytes, so the cut comes before the conversion from GBK, where a Chinese
        // character takes two.
        const QByteArray name = decoded.header.ImageName.left(decoded.header.NameLength);
        LabelPreviewName->setText(Say(TextOf("Preview", "Name: %1").Arg(FromGbk(name))));
        LabelPreviewName->setToolTip(slot.path);
    } else {
        // A failed read is told in the label and not in a message box, so stepping through the
        // numbers is not interrupted.
        LabelPreviewName->setText(Say(slot.IsEmpty() ? TextOf("Preview", "File number %1: empty").Arg(Slot()) : read.text));
        LabelPreviewName->setToolTip(QString());
    }
    WaveformPreview->SetSamples(samples_);
    WaveformPreview->SetJoins({});
    // Read after SetSamples(), which builds the columns. Without samples there are none, and
    // clipped is false.
    const auto& columns = WaveformPreview->Columns();
    const bool clipped = std::any_of(columns.begin(), columns.end(),
                                     [](const WaveColumn& c) { return c.clipped; });
    LabelPreviewInfo->setText(samples_ ? InfoText(*samples_, decoded.pages, clipped) : QString());
    BtnPreviewPlay->setEnabled(samples_ != nullptr);
    Watch();
}

// Starts or stops. The caption, cursor and timer go back to idle only in the handler of Finished,
// not here.
void PreviewWindow::BtnPreviewPlayClick() {
    if (Player.IsPlaying()) {
        Player.Stop();
        return;
    }
    if (!samples_) return;
    const PlayResult started = Player.Play(samples_);
    if (!started.Playing()) {
        showMessage_(Say(started.message));
        return;
    }
    ShowPlaying(true);
}

// Fills the field in the form that BtnPreviewSentenceClick() reads, such as "12 5 30", without
// playing it.
void PreviewWindow::SetSentence(const QList<int>& numbers) {
    QStringList texts;
    for (const int number : numbers) texts << QString::number(number);
    EditPreviewSentence->setText(texts.join(QLatin1Char(' ')));
}

void PreviewWindow::BtnPreviewSentenceClick() {
    // Needed before the last call of this method: BtnPreviewPlayClick() toggles, and with playback
    // still running it would stop instead of start.
    Player.Stop();
    // Spaces and commas may be mixed and repeated: "3, 5 ,7," gives 3, 5 and 7, as empty parts are
    // skipped.
    const QStringList words =
        EditPreviewSentence->text().split(QRegularExpression(QStringLiteral("[\\s,\\x{FF0C}]+")), Qt::SkipEmptyParts);  // a full-width comma too
    if (words.isEmpty() || words.size() > kPlaySlots) {
        showMessage_(TextOf("Preview", "A sentence takes 1 to %1 file numbers").Arg(kPlaySlots).Kind("sentence-length"));
        return;
    }
    QStringList images;
    QStringList numbers;
    // Every word is checked before the view changes, so a bad one leaves the waveform and labels
    // as they were. "12a" and 0 are refused, while "007" passes as 7.
    for (const QString& word : words) {
        bool ok = false;
        const int number = word.toInt(&ok);
        if (!ok || number < 1 || number > kSlotCount) {
            showMessage_(TextOf("Preview", "File numbers are 1 to %1: %2").Arg(kSlotCount).Arg(word).Kind("bad-file-number"));
            return;
        }
        if (slots_.Slot(number).IsEmpty()) {
            showMessage_(TextOf("Preview", "File number %1 has no image").Arg(number).Kind("empty-slot"));
            return;
        }
        // A number may occur more than once; its image then goes into the sentence each time.
        images << slots_.Slot(number).path;
        numbers << QString::number(number);
    }
    DecodedSentence sentence;
    const CommandResult read = DecodeSentence(images, 0, sentence);
    if (read.outcome != CommandOutcome::kSuccess) {
        showMessage_(read.text);
        return;
    }
    samples_ = std::make_shared<const std::vector<int16_t>>(std::move(sentence.samples));
    loadedPath_.clear();  // the slot's own image comes back with the next change of slot
    LabelPreviewName->setText(Say(TextOf("Preview", "Sentence: file numbers %1").Arg(numbers.join(QLatin1Char(' ')))));
    LabelPreviewName->setToolTip(images.join(QLatin1Char('\n')));
    WaveformPreview->SetSamples(samples_);
    // The first start is the beginning of the sentence and not a join: starts of 0, 8000 and 20000
    // give joins at 8000 and 20000. At least one start is required here, and the check for an
    // empty sentence above sees to it that there is an image.
    WaveformPreview->SetJoins(std::vector<size_t>(sentence.starts.begin() + 1, sentence.starts.end()));
    const auto& columns = WaveformPreview->Columns();
    const bool clipped = std::any_of(columns.begin(), columns.end(), [](const WaveColumn& c) { return c.clipped; });
    LabelPreviewInfo->setText(InfoText(*samples_, sentence.pages, clipped));
    BtnPreviewPlay->setEnabled(true);
    BtnPreviewPlayClick();
}

void PreviewWindow::ShowPlaying(bool playing) {
    BtnPreviewPlay->setText(Say(playing ? TextOf("Preview", "Stop") : TextOf("Preview", "Play")));
    // 0 puts the cursor at the beginning at once, ahead of the first tick; -1 hides it.
    WaveformPreview->SetCursor(playing ? 0 : -1);
    if (playing)
        cursorTimer_.start();
    else
        cursorTimer_.stop();
}

// Starts or stops a take. After a stop, the controls come back and the take is converted in
// TakeEnded(), which the recorder's Stopped signal calls.
void PreviewWindow::BtnPreviewRecordClick() {
    if (Recorder.IsRecording()) {
        Recorder.Stop();
        return;
    }
    Player.Stop();
    // An empty text means that recording has started; any other is the reason it has not, and the
    // controls stay as they are.
    const Text refused = Recorder.Start();
    if (!refused.IsEmpty()) {
        showMessage_(refused);
        return;
    }
    ShowRecording(true);
}

// Turns the finished recording into an image through the convert handler, then shows that image as
// a take. Each early return leaves the samples shown before in place.
void PreviewWindow::TakeEnded() {
    ShowRecording(false);
    if (Recorder.Failed()) {
        showMessage_(Recorder.FailureMessage());
        return;
    }
    // Without a handler or a usable folder the recording goes no further.
    if (!takeHandling_.convert || !takeFolder_.isValid()) return;
    // Named as it will be in bin/, since the image carries its name.
    const QString image = takeFolder_.filePath(QStringLiteral("take%1.bin").arg(Slot(), 3, 10, QLatin1Char('0')));
    // For slot 7 the file is take007.bin, so a second take for the same slot uses the same path. A
    // conversion that fails without a text ends quietly.
    const CommandResult converted = takeHandling_.convert(Recorder.Samples(), image);
    if (converted.outcome != CommandOutcome::kSuccess) {
        if (!converted.text.IsEmpty()) showMessage_(converted.text);
        return;
    }
    // The image is decoded again, so what is seen and heard is the sound after conversion, not the
    // raw recording.
    DecodedImage decoded;
    const CommandResult read = DecodeImage(image, decoded);
    if (read.outcome != CommandOutcome::kSuccess) {
        showMessage_(read.text);
        return;
    }
    ShowSamples(std::move(decoded.samples), decoded.pages);
    takeImage_ = image;
    loadedPath_.clear();  // the slot's own image comes back with the next change
    LabelPreviewName->setText(Say(TextOf("Preview", "Take for file number %1, not yet in the list").Arg(Slot())));
    LabelPreviewName->setToolTip(QString());
    BtnPreviewAccept->setEnabled(true);
}

void PreviewWindow::BtnPreviewAcceptClick() {
    if (takeImage_.isEmpty() || !takeHandling_.accept) return;
    // The path moves to a local and takeImage_ is emptied before the handler runs, so a second
    // call returns at once, and a Load() set off by the handler cannot clear the path in use.
    const QString image = std::exchange(takeImage_, QString());
    BtnPreviewAccept->setEnabled(false);
    takeHandling_.accept(Slot(), image);
    // Replaces the take on show with whatever the list now holds for the slot.
    Load();
}

// Shows one piece of sound without joins. The caller sets the name label and loadedPath_.
void PreviewWindow::ShowSamples(std::vector<int16_t> samples, int pages) {
    samples_ = std::make_shared<const std::vector<int16_t>>(std::move(samples));
    WaveformPreview->SetSamples(samples_);
    WaveformPreview->SetJoins({});
    const auto& columns = WaveformPreview->Columns();
    const bool clipped = std::any_of(columns.begin(), columns.end(), [](const WaveColumn& c) { return c.clipped; });
    LabelPreviewInfo->setText(InfoText(*samples_, pages, clipped));
    BtnPreviewPlay->setEnabled(true);
}

void PreviewWindow::ShowRecording(bool recording) {
    BtnPreviewRecord->setText(Say(recording ? TextOf("Preview", "Stop recording") : TextOf("Preview", "Record")));
    // While recording, all four are disabled. Afterwards the play button needs samples and the
    // accept button needs a waiting take; the other two always come back.
    for (QWidget* control : {static_cast<QWidget*>(BtnPreviewPlay), static_cast<QWidget*>(BtnPreviewSentence),
                             static_cast<QWidget*>(SpinPreviewSlot), static_cast<QWidget*>(BtnPreviewAccept)})
        control->setEnabled(!recording && (control != BtnPreviewPlay || samples_) &&
                            (control != BtnPreviewAccept || !takeImage_.isEmpty()));
    if (!recording) ProgressPreviewLevel->setValue(kMeterFloorDb);
}

void PreviewWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides the window, so sound and recording would otherwise go on unseen.
    Player.Stop();
    Recorder.Stop();
    QWidget::closeEvent(event);
}
