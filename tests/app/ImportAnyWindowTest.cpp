/*
 * Drives the import of arbitrary recordings through the real window, from the menu command to the
 * image in bin/, the slot and the final message. Dialogs, questions and messages come from
 * ScriptedUi: a test queues its answers, triggers the action, which returns when the work is over,
 * and then reads what was recorded. Recordings are generated on the spot, the MP3 ones with
 * ffmpeg. The cancel test uses a ui that also passes progress on to the window, because its cancel
 * button must really appear and be clicked during the conversion.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QRegularExpression>
#include <QMenu>
#include <QComboBox>
#include <QDir>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <atomic>
#include <functional>

#include "AudioFixtures.h"
#include "AudioImage.h"
#include "FileDialogs.h"
#include "ImportSettingsDialog.h"
#include "PreviewWindow.h"
#include "RecordingImport.h"
#include "ScriptedPort.h"
#include "ScriptedUi.h"
#include "Unit1.h"
#include "WindowFixture.h"

namespace import_any_window_test {

// The pop-up menu's 导入任意录音文件 through the real window: an MP3 recording levelled, encoded
// by the search encoder into bin/ and put into the selected slot.
class ImportAnyWindowTest : public WindowFixture {
protected:
    void SetUp() override { StartWindow(std::make_unique<ScriptedPort>(), &ui); }

    // A stereo 44.1 kHz MP3 of the speech-like signal, at a quiet level, in wave/.
    QString Mp3(const QString& name) {
        // The source is 24000 samples, 1.5 s at 16 kHz, the length the report is later expected to
        // show. It is lowered by 20 dB, so levelling has to raise it, and its one channel is
        // copied to both sides. Each call overwrites source.wav; only the MP3 name differs.
        const QString wav = form->AppDir() + QStringLiteral("wave/source.wav");
        const QString mp3 = form->AppDir() + QStringLiteral("wave/") + name;
        EXPECT_TRUE(fixtures::WriteFile(wav, fixtures::Wav(fixtures::SpeechPcm(24000))));
        EXPECT_TRUE(fixtures::Ffmpeg({QStringLiteral("-i"), wav, QStringLiteral("-af"),
                                      QStringLiteral("volume=-20dB,pan=stereo|c0=c0|c1=c0"),
                                      QStringLiteral("-ar"), QStringLiteral("44100"), mp3}));
        return mp3;
    }

    ScriptedUi ui;
};

TEST_F(ImportAnyWindowTest, ConvertsAnyRecordingIntoTheSelectedSlot) {
    const QString mp3 = Mp3(QStringLiteral("问候.mp3"));
    const QString image = form->AppDir() + QStringLiteral("bin/问候.bin");
    // Row 4 is slot 5, the number expected in the dialog's title and in the message's last line.
    form->ListFile->selectRow(4);
    ui.openFiles.push_back(mp3);
    form->FileImportAny->trigger();

    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].title, QStringLiteral("导入任意录音文件：文件序号5"));
    EXPECT_EQ(ui.dialogs[0].folder, form->AppDir() + QStringLiteral("wave"));
    EXPECT_TRUE(NameFilters(Say(ui.dialogs[0].filter)).first().contains(QStringLiteral("*.mp3")));
    ASSERT_EQ(ui.messages.size(), 1);
    const QString message = ui.messages[0];
    EXPECT_TRUE(message.startsWith(Say(RecordingImportText::kSuccess))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("格式：mp3，44100Hz，立体声，1.5秒 → 16000Hz单声道")))
        << message.toStdString();
    // The plus sign matters: a quiet recording must be raised, not lowered.
    EXPECT_TRUE(message.contains(QStringLiteral("增益：+"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("编码：搜索编码器")));
    EXPECT_TRUE(message.endsWith(QStringLiteral("文件序号5：") + image));
    // Disabled while it converts, the bar full at the end.
    EXPECT_EQ(ui.events.first(), QStringLiteral("begin 100"));
    EXPECT_EQ(ui.events.last(), QStringLiteral("end"));
    EXPECT_TRUE(ui.events.contains(QStringLiteral("progress 100")));

    // Reads the finished file back from disk, so a success message over a damaged image would
    // still fail.
    EXPECT_EQ(CheckAudioImage(image).result, ImageCheck::Valid);
    EXPECT_EQ(form->FileSlots().Slot(5).path, image);
    EXPECT_EQ(form->ListFile->item(4, 1)->text(), image);
    EXPECT_EQ(form->LabelFileCount->text(), QStringLiteral("1"));

    // Again: the import's replace question; Cancel keeps everything as it was.
    ui.messages.clear();
    ui.openFiles.push_back(mp3);
    // Slot 7 is empty, yet the question comes: the image is named after the recording, so both
    // imports aim at the same file in bin/. No answer is queued, which counts as Cancel.
    form->ListFile->selectRow(6);
    form->FileImportAny->trigger();
    EXPECT_EQ(ui.questions, QStringList(image + QStringLiteral(" 文件已存在，替换吗？")));
    EXPECT_TRUE(ui.messages.isEmpty());
    EXPECT_TRUE(form->FileSlots().Slot(7).IsEmpty());
    EXPECT_TRUE(form->isEnabled());
}

// Dialogs from the script, the progress on the window itself with its 取消.
class WindowProgressUi : public ScriptedUi {
public:
    // Null until the fixture sets it, and the overrides below use it unchecked, so it must be set
    // before any operation starts.
    TForm1* form = nullptr;
    std::function<void(int)> onProgress;

    void BeginLongOperation(int steps) override {
        ScriptedUi::BeginLongOperation(steps);
        // Each override records the call through ScriptedUi and then passes it to the window. The
        // qualified name calls TForm1's own implementation directly, without virtual dispatch.
        form->TForm1::BeginLongOperation(steps);
    }
    void BeginStoppableOperation(int steps, const StopSource& stop) override {
        ScriptedUi::BeginStoppableOperation(steps, stop);
        form->TForm1::BeginStoppableOperation(steps, stop);
    }
    void ShowProgress(int position) override {
        ScriptedUi::ShowProgress(position);
        // Called before the window shows the position, so whatever the hook posts is already
        // queued when the window next serves its events.
        if (onProgress) onProgress(position);
        form->TForm1::ShowProgress(position);
    }
    void EndLongOperation() override {
        ScriptedUi::EndLongOperation();
        form->TForm1::EndLongOperation();
    }
    // Not recorded, only passed on; this gives the window its chance to handle a posted click
    // while the work runs.
    void KeepServed() override { form->TForm1::KeepServed(); }
};

class ImportAnyCancelTest : public WindowFixture {
protected:
    // The window exists only after StartWindow, so the ui gets its pointer second.
    void SetUp() override {
        StartWindow(std::make_unique<ScriptedPort>(), &ui);
        ui.form = form.get();
    }
    WindowProgressUi ui;
};

// 取消 clicked while the recording converts: the click is posted, so it arrives only when the
// window serves its events during the work. The old image and the slot stay as they were, and
// the preview window stays usable meanwhile.
TEST_F(ImportAnyCancelTest, CancelLeavesTheImageAndTheSlotAsTheyWere) {
    const QString wav = form->AppDir() + QStringLiteral("wave/take.wav");
    const QString image = form->AppDir() + QStringLiteral("bin/take.bin");
    // The first take is half a second, 8000 samples. It is imported to the end so that there is an
    // old image and a filled slot to preserve.
    ASSERT_TRUE(fixtures::WriteFile(wav, fixtures::Wav(fixtures::SpeechPcm(8000))));
    form->ListFile->selectRow(4);
    ui.openFiles.push_back(wav);
    form->FileImportAny->trigger();
    ASSERT_EQ(form->FileSlots().Slot(5).path, image);
    const QByteArray old = fixtures::ReadFile(image);
    // Kept to check that the progress bar gets its place back after sharing it with the cancel
    // button.
    const QRect bar = form->ProgressBar->geometry();
    form->FilePreview->trigger();
    ASSERT_NE(form->PreviewForm(), nullptr);

    // The same file now holds 20 s, 320000 samples, so the conversion is still going when the
    // click arrives. Its name is unchanged, so it would replace take.bin.
    ASSERT_TRUE(fixtures::WriteFile(wav, fixtures::Wav(fixtures::SpeechPcm(20 * 16000, 7))));
    ui.messages.clear();
    ui.openFiles.push_back(wav);
    ui.answers.push_back(true);  // replace the image
    bool posted = false, previewUsable = false, listDisabled = false, cancelShown = false;
    ui.onProgress = [&](int position) {
        // Posts a single click, at the first position of 1 or more, when the conversion has really
        // begun.
        if (posted || position < 1) return;
        posted = true;
        // The states are read inside the posted call because they hold only during the conversion;
        // the checks follow after it. The captured locals are still alive, as the call is served
        // before trigger() returns. Clicking comes last, after the states are taken.
        QTimer::singleShot(0, form.get(), [&] {
            PreviewWindow* preview = form->PreviewForm();
            previewUsable = preview->isEnabled() && preview->SpinPreviewSlot->isEnabled() &&
                            preview->BtnPreviewPlay->isEnabled();
            listDisabled = !form->ListFile->isEnabled();
            cancelShown = form->BtnProgressCancel->isVisible() && form->BtnProgressCancel->isEnabled();
            form->BtnProgressCancel->click();
        });
    };
    form->FileImportAny->trigger();

    EXPECT_TRUE(ui.stoppable);
    EXPECT_TRUE(cancelShown);
    EXPECT_TRUE(previewUsable);
    EXPECT_TRUE(listDisabled);
    EXPECT_EQ(ui.messages, QStringList(QStringLiteral("转换已中断，未生成输出文件：") + wav));
    EXPECT_EQ(fixtures::ReadFile(image), old);
    // Hidden files are listed too, so a temporary file left behind by the cancelled conversion
    // would show.
    EXPECT_EQ(QDir(form->AppDir() + QStringLiteral("bin")).entryList(QDir::Files | QDir::Hidden),
              QStringList(QStringLiteral("take.bin")));
    EXPECT_EQ(form->FileSlots().Slot(5).path, image);
    EXPECT_FALSE(form->BtnProgressCancel->isVisible());
    EXPECT_EQ(form->ProgressBar->geometry(), bar);
    EXPECT_TRUE(form->ListFile->isEnabled());
    EXPECT_FALSE(form->ComboUartBaud->isEnabled());  // disabled on its own, it stays so
}

// The gain in a conversion's report ("增益：+12.3dB（…"), NaN when there is none.
double GainIn(const QString& message) {
    // The captured number keeps its sign: "+12.3" gives 12.3 and "-4.0" gives -4. NaN makes any
    // later EXPECT_NEAR fail, so a report without a gain can't pass unnoticed.
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("增益：([-+][0-9.]+)dB")).match(message);
    return match.hasMatch() ? match.captured(1).toDouble() : qQNaN();
}

// The import's settings dialog, opened from the pop-up menu: what OK takes reaches every later
// conversion of the run, what Cancel leaves does not, and it opens again with what it holds.
TEST_F(ImportAnyWindowTest, SettingsReachTheConversion) {
    // A copy under another name has the same sound but its own image, b.bin. The two gains can be
    // compared and no replace question comes up.
    const QString quiet = Mp3(QStringLiteral("a.mp3"));
    const QString again = form->AppDir() + QStringLiteral("wave/b.mp3");
    ASSERT_TRUE(QFile::copy(quiet, again));
    form->ListFile->selectRow(0);
    ui.openFiles.push_back(quiet);
    form->FileImportAny->trigger();
    ASSERT_EQ(ui.messages.size(), 1);
    const double defaultGain = GainIn(ui.messages[0]);
    EXPECT_TRUE(ui.messages[0].contains(QStringLiteral("编码：搜索编码器")));

    // ASSERT macros can't be used in a lambda that returns a value, so this only notes a failure
    // and each caller checks the pointer before using it.
    const auto open = [this] {
        form->FileImportSettings->trigger();
        ImportSettingsDialog* dialog = form->ImportSettingsForm();
        EXPECT_TRUE(dialog && dialog->isVisible());
        return dialog;
    };
    ImportSettingsDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("导入设置"));
    EXPECT_EQ(form->FileImportSettings->text(), QStringLiteral("导入设置…"));
    // Today's defaults.
    EXPECT_EQ(dialog->SpinImportLoudness->value(), -16);
    EXPECT_TRUE(dialog->CheckImportTrim->isChecked());
    EXPECT_EQ(dialog->ComboImportEncoder->currentText(), QStringLiteral("搜索编码器（更接近原声）"));
    EXPECT_EQ(dialog->ComboImportDehum->currentText(), QStringLiteral("关"));
    EXPECT_FALSE(dialog->CheckImportDenoise->isChecked());
    // Cancel keeps them.
    dialog->SpinImportLoudness->setValue(-30);
    dialog->BtnImportCancel->click();
    EXPECT_EQ(form->ImportSettings().options.level.loudness, -16);

    dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->SpinImportLoudness->value(), -16);
    dialog->SpinImportLoudness->setValue(-23);
    dialog->CheckImportTrim->setChecked(false);
    // Entries are chosen by their text, so a change in their order doesn't matter. A renamed entry
    // gives -1, which selects nothing.
    dialog->ComboImportEncoder->setCurrentIndex(dialog->ComboImportEncoder->findText(QStringLiteral("标准编码器")));
    dialog->ComboImportDehum->setCurrentIndex(dialog->ComboImportDehum->findText(QStringLiteral("50Hz")));
    dialog->CheckImportDenoise->setChecked(true);
    dialog->BtnImportOk->click();
    const RecordingOptions& taken = form->ImportSettings().options;
    EXPECT_EQ(taken.level.mode, LevelRequest::Mode::kLoudness);
    EXPECT_EQ(taken.level.loudness, -23);
    EXPECT_FALSE(taken.trim);
    EXPECT_EQ(taken.encoder, AdpcmEncoderKind::kStandard);
    EXPECT_EQ(taken.dehumHz, 50);
    EXPECT_TRUE(taken.denoise);

    ui.messages.clear();
    form->ListFile->selectRow(1);
    ui.openFiles.push_back(again);
    form->FileImportAny->trigger();
    ASSERT_EQ(ui.messages.size(), 1);
    const QString message = ui.messages[0];
    // The target falls from -16 to -23, so the gain should be 7 dB lower: +12 before would mean
    // about +5, with 3.5 to 6.5 accepted. The margin is there because trimming, hum removal and
    // noise reduction also changed, and they shift the measured loudness a little.
    EXPECT_NEAR(GainIn(message), defaultGain - 7, 1.5) << message.toStdString();
    // The text stops after the point, so any decimals of the loudness reached are accepted.
    EXPECT_TRUE(message.contains(QStringLiteral("响度-23."))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("编码：标准编码器"))) << message.toStdString();
    // With trimming switched off, the report must have no trim line at all.
    EXPECT_FALSE(message.contains(QStringLiteral("裁剪："))) << message.toStdString();

    // Kept for the run: the dialog opens with what was taken.
    dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->SpinImportLoudness->value(), -23);
    EXPECT_EQ(dialog->ComboImportDehum->currentText(), QStringLiteral("50Hz"));
    EXPECT_TRUE(dialog->CheckImportDenoise->isChecked());
    dialog->close();
}

// The import's dialog opens in wave/ at first, then where the user last chose; 导入WAV文件 keeps
// its own folder.
TEST_F(ImportAnyWindowTest, DialogRemembersItsFolderForTheRun) {
    const QString takes = form->AppDir() + QStringLiteral("takes");
    ASSERT_TRUE(QDir().mkpath(takes));
    const QString mp3 = Mp3(QStringLiteral("x.mp3"));
    const QString moved = takes + QStringLiteral("/x.mp3");
    // Moved out of wave/, so choosing it gives the dialog a different folder to remember.
    ASSERT_TRUE(QFile::rename(mp3, moved));
    form->ListFile->selectRow(0);
    form->FileImportAny->trigger();  // cancelled: nothing to remember
    ui.openFiles.push_back(moved);
    form->FileImportAny->trigger();
    form->FileImportAny->trigger();
    // Several files chosen at once go through another queue of the script; the folder must be
    // remembered after such a choice too.
    ui.openFileLists.push_back({moved, moved});
    form->FileImportAny->trigger();
    form->FileImportAny->trigger();
    form->BtnFileConvert->click();

    const QString wave = form->AppDir() + QStringLiteral("wave");
    QStringList folders;
    for (const FileDialogRequest& request : ui.dialogs) folders << request.folder;
    // One folder per dialog, in order: cancelled, chosen in takes, cancelled, two files chosen,
    // cancelled, then the WAV import. The second still opens in wave/ because the cancelled first
    // left nothing to remember, and a later cancel doesn't reset takes.
    EXPECT_EQ(folders, QStringList({wave, wave, takes, takes, takes, wave}));
}

TEST_F(ImportAnyWindowTest, RefusalLeavesTheSlotAndNothingSelectedDoesNothing) {
    // No row is selected yet, so the command must stop before it even opens a dialog.
    form->FileImportAny->trigger();
    EXPECT_TRUE(ui.dialogs.empty());

    const QString bad = form->AppDir() + QStringLiteral("wave/bad.mp3");
    // The name says MP3 but the content is 2000 letters x, so the refusal has to come from reading
    // the file and not from its extension.
    ASSERT_TRUE(fixtures::WriteFile(bad, QByteArray(2000, 'x')));
    form->ListFile->selectRow(0);
    ui.openFiles.push_back(bad);
    form->FileImportAny->trigger();
    ASSERT_EQ(ui.messages.size(), 1);
    // Only the start is compared; the text after the path is left open.
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("无法读取录音文件：") + bad));
    EXPECT_TRUE(form->FileSlots().Slot(1).IsEmpty());
    EXPECT_TRUE(form->isEnabled());
}

}  // namespace import_any_window_test
