// The preview window playing into the private sound server of the sound tests.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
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

class PreviewPlaybackTest : public WindowFixture {
protected:
    void SetUp() override {
        StartWindow(std::make_unique<ScriptedPort>(), &ui);
        const QString wav = form->AppDir() + "wave/tone.wav";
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
    PreviewWindow* preview = nullptr;
};

TEST_F(PreviewPlaybackTest, PlayMovesTheCursorAndASecondPressStops) {
    preview->BtnPreviewPlay->click();
    ASSERT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
    EXPECT_EQ(preview->BtnPreviewPlay->text(), QStringLiteral("停止"));
    EXPECT_TRUE(form->isEnabled());  // the window goes on while it plays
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
    form->close();
    EXPECT_FALSE(preview->Player.IsPlaying());

    form->FilePreview->trigger();
    preview->BtnPreviewPlay->click();
    EXPECT_TRUE(WaitFor([&] { return !preview->Player.IsPlaying(); }, 10000));
    EXPECT_EQ(preview->BtnPreviewPlay->text(), QStringLiteral("播放"));
}

}  // namespace
