// The preview window playing into the private sound server of the sound tests.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>

#include "AudioFixtures.h"
#include "PreviewWindow.h"
#include "ScriptedPort.h"
#include "ScriptedUi.h"
#include "SoundFixtures.h"
#include "Unit1.h"
#include "WindowFixture.h"

namespace {

using namespace fixtures;

// Plays and records through the preview window with a working sound server. SetUp converts a tone,
// assigns it to slot 1 and opens the preview, so a test starts with a loaded image and an empty
// message list. Presses on the buttons take effect at once and are checked directly, while
// progress of the sound is awaited with WaitFor and a time limit. The recording test goes the
// whole way from microphone to image: record, hear the take, accept it, then decode what was
// written.
class PreviewPlaybackTest : public WindowFixture {
protected:
    void SetUp() override {
        StartWindow(std::make_unique<ScriptedPort>(), &ui);
        const QString wav = form->AppDir() + "wave/tone.wav";
        // 48000 samples are 3 seconds at 16 kHz: long enough to be stopped halfway, short enough
        // to run out within the 10 seconds allowed below.
        ASSERT_TRUE(WriteFile(wav, Wav(TonePcm(3 * 16000, 440, 8000))));
        ui.openFiles = {wav, form->AppDir() + "bin/tone.bin"};
        form->BtnFileConvert->click();
        form->ListFile->selectRow(0);
        form->FileAddModify->trigger();
        form->FilePreview->trigger();
        preview = form->PreviewForm();
        ui.messages.clear();
        ASSERT_NE(preview, nullptr);
    }

    ScriptedUi ui;
    // Fetched once in SetUp and used on after the window has been closed and opened again, so
    // closing must hide the window and not delete it.
    PreviewWindow* preview = nullptr;
};

TEST_F(PreviewPlaybackTest, PlayMovesTheCursorAndASecondPressStops) {
    preview->BtnPreviewPlay->click();
    ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
    EXPECT_EQ(preview->BtnPreviewPlay->text(), QStringLiteral("停止"));
    EXPECT_TRUE(form->isEnabled());  // the window goes on while it plays
    // 8000 samples are half a second of sound, so the second press comes while the tone is still
    // playing.
    ASSERT_TRUE(WaitFor([&] { return preview->Player.PlayedSamples() > 8000; }, 5000));
    preview->BtnPreviewPlay->click();
    EXPECT_FALSE(preview->Player.IsPlaying());
    EXPECT_EQ(preview->BtnPreviewPlay->text(), QStringLiteral("播放"));
}

TEST_F(PreviewPlaybackTest, TheSoundEndsByItselfAndWhenAWindowCloses) {
    preview->BtnPreviewPlay->click();
    ASSERT_TRUE(preview->Player.IsPlaying());
    preview->close();
    EXPECT_FALSE(preview->Player.IsPlaying());

    form->FilePreview->trigger();
    preview->BtnPreviewPlay->click();
    ASSERT_TRUE(preview->Player.IsPlaying());
    // Here the main window closes while the preview is playing, and that has to stop the sound
    // too.
    form->close();
    EXPECT_FALSE(preview->Player.IsPlaying());

    form->FilePreview->trigger();
    preview->BtnPreviewPlay->click();
    // Nobody presses stop this time. The tone runs out, and the button must get its first text
    // back by itself.
    EXPECT_TRUE(WaitFor([&] { return !preview->Player.IsPlaying(); }, 10000));
    EXPECT_EQ(preview->BtnPreviewPlay->text(), QStringLiteral("播放"));
}

// 录音 takes what the microphone hears (the sound server's null sink), trimmed and levelled with
// the window's import settings; the slot keeps its image until 采用录音.
TEST_F(PreviewPlaybackTest, ATakeReplacesTheSlotsImageOnlyWhenUsed) {
    const QString appDir = form->AppDir();
    VirtualMicrophone microphone(appDir);
    ASSERT_TRUE(microphone.Ready());
    ASSERT_TRUE(WriteFile(appDir + "prompt.wav", Wav(QuietSpeechPcm(3 * 16000 / 2))));
    const QString before = form->FileSlots().Slot(1).path;

    int loudest = preview->ProgressPreviewLevel->minimum();
    // Reads the bar and not the signal's value, so loudest holds what the window really showed.
    QObject::connect(&preview->Recorder, &SoundRecorder::Level, preview,
                     [&] { loudest = std::max(loudest, preview->ProgressPreviewLevel->value()); });
    preview->BtnPreviewRecord->click();
    ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
    ASSERT_TRUE(preview->Recorder.IsRecording());
    EXPECT_EQ(preview->BtnPreviewRecord->text(), QStringLiteral("停止录音"));
    EXPECT_FALSE(preview->BtnPreviewPlay->isEnabled());
    // The recorder must be listening before the prompt is played, or its beginning would be lost.
    ASSERT_TRUE(VirtualMicrophone::WaitForListener());
    // The condition is never true, so this waits the full 500 ms. Together with the wait after the
    // prompt it puts silence on both sides of the speech, which the trimming then has to remove.
    WaitFor([] { return false; }, 500);
    ASSERT_TRUE(VirtualMicrophone::Play(appDir + "prompt.wav"));
    WaitFor([] { return false; }, 500);
    EXPECT_GT(loudest, -40);  // the meter showed the prompt
    preview->BtnPreviewRecord->click();

    EXPECT_FALSE(preview->Recorder.IsRecording());
    EXPECT_EQ(preview->BtnPreviewRecord->text(), QStringLiteral("录音"));
    ASSERT_TRUE(preview->BtnPreviewAccept->isEnabled()) << ui.messages.join('\n').toStdString();
    EXPECT_EQ(preview->LabelPreviewName->text(), QStringLiteral("文件序号1的录音，尚未放入列表"));
    EXPECT_EQ(form->FileSlots().Slot(1).path, before);
    preview->BtnPreviewPlay->click();  // the take is heard
    EXPECT_TRUE(preview->Player.IsPlaying());
    preview->Player.Stop();

    preview->BtnPreviewAccept->click();
    EXPECT_EQ(form->FileSlots().Slot(1).path, appDir + "bin/take001.bin");
    EXPECT_FALSE(preview->BtnPreviewAccept->isEnabled());
    DecodedImage decoded;
    ASSERT_EQ(DecodeImage(appDir + "bin/take001.bin", decoded).outcome, CommandOutcome::kSuccess);
    // The prompt is 24000 samples, 1.5 seconds. With a second of waiting around it an untrimmed
    // take would have about 40000, so the limits of 20800 and 32000 show that the silence went and
    // the speech stayed.
    EXPECT_GT(decoded.samples.size(), 13u * 16000 / 10);  // the prompt, its silence trimmed
    EXPECT_LT(decoded.samples.size(), 2u * 16000);
}

}  // namespace
