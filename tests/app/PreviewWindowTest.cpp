// The preview window, offscreen. This program runs with no sound server (PULSE_SERVER names a
// socket nobody serves), so asking it to play shows the message.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QTableWidget>
#include <tuple>

#include "AudioFixtures.h"
#include "ImageDecode.h"
#include "PreviewWindow.h"
#include "ScriptedPort.h"
#include "ScriptedUi.h"
#include "SoundFixtures.h"
#include "SoundPlayer.h"
#include "Unit1.h"
#include "WindowFixture.h"

namespace preview_window_test {

using namespace fixtures;

// Checks what the preview window shows for a slot, a sentence, an empty slot or a spoilt image,
// and when it reads an image again. Assign takes a recording through the real conversion and into
// a slot, and OpenPreview selects a slot and opens the window from the menu, so the tests use the
// same path as a user. Both work through the selected row of ListFile, which therefore stays
// changed after the call. Expected pictures and lengths come from decoding the image, not from the
// recording it was made of.
class PreviewWindowTest : public WindowFixture {
protected:
    void SetUp() override { StartWindow(std::make_unique<ScriptedPort>(), &ui); }

    // A recording imported through the window and assigned to `slot`.
    QString Assign(int slot, const QString& name, const QByteArray& pcm) {
        const QString wav = form->AppDir() + "wave/" + name + ".wav";
        EXPECT_TRUE(WriteFile(wav, Wav(pcm)));
        ui.openFiles.push_back(wav);
        ui.answers.push_back(true);  // replace an image of the same name
        // The recording is queued before this click and the image after it, because each file
        // dialog takes the next name in the queue.
        form->BtnFileConvert->click();
        const QString image = form->AppDir() + "bin/" + name + ".bin";
        form->ListFile->selectRow(slot - 1);
        ui.openFiles.push_back(image);
        form->FileAddModify->trigger();
        return image;
    }

    // The window belongs to the form, and the reference is good as long as the form lives. The
    // action has to come first, since PreviewForm() is used without a null check.
    PreviewWindow& OpenPreview(int slot) {
        form->ListFile->selectRow(slot - 1);
        form->FilePreview->trigger();
        return *form->PreviewForm();
    }

    ScriptedUi ui;
};

TEST_F(PreviewWindowTest, TheMenuEndsWithThePreviewInTheNewSection) {
    QStringList names;
    for (const QAction* action : form->PopupFile->actions()) names << action->objectName();
    // Compares object names in order, separators included, so an entry that is added or moved
    // fails here even if its text is right.
    EXPECT_EQ(names, QStringList({"FileAddModify", "FileDeleteSingle", "FileDeleteAll", "N2",
                                  "FileListLoad", "FileListSave", "N1", "FileDownloadSingle",
                                  "FileDownloadAll", "N3", "FileRapidSingle", "FileRapidAll", "N4",
                                  "FileImportAny", "FileImportSettings", "FilePreview"}));
    EXPECT_TRUE(form->N4->isSeparator());
    EXPECT_EQ(form->FilePreview->text(), QStringLiteral("试听与波形"));
}

TEST_F(PreviewWindowTest, ShowsTheSlotsImageAsTheModuleWillPlayIt) {
    const QString image = Assign(5, "shape", ShapePcm());
    PreviewWindow& preview = OpenPreview(5);
    EXPECT_TRUE(preview.isVisible());
    EXPECT_TRUE(form->isEnabled());  // modeless
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("试听与波形 - 文件序号5"));
    EXPECT_EQ(preview.LabelPreviewName->text(), QStringLiteral("名称：shape.bin"));
    // 24000 samples at 16 kHz are 1.50 seconds. At two samples to a byte they take 12000 bytes,
    // and with the 64 in front 12064, which needs 48 pages of 256. The peak is 0.0 dBFS because
    // the shape has a clipped stretch.
    EXPECT_EQ(preview.LabelPreviewInfo->text(),
              QStringLiteral("时长：1.50秒    存储页：48    峰值：0.0 dBFS    红色：削波"));
    EXPECT_TRUE(preview.BtnPreviewPlay->isEnabled());

    DecodedImage decoded;
    ASSERT_EQ(DecodeImage(image, decoded).outcome, CommandOutcome::kSuccess);
    const WaveformView& view = *preview.WaveformPreview;
    // Calculated for the view's present width, as the number of columns depends on it. The sizes
    // are asserted equal before the loop indexes both lists.
    const std::vector<WaveColumn> expected =
        WaveformColumns(decoded.samples.data(), decoded.samples.size(), view.width());
    ASSERT_EQ(view.Columns().size(), expected.size());
    for (size_t c = 0; c < expected.size(); ++c) {
        EXPECT_EQ(view.Columns()[c].min, expected[c].min) << c;
        EXPECT_EQ(view.Columns()[c].max, expected[c].max) << c;
        EXPECT_EQ(view.Columns()[c].clipped, expected[c].clipped) << c;
    }
    // On screen: dark bars in the middle of the burst, the red band in the clipped stretch.
    const QImage shown = preview.WaveformPreview->grab().toImage();
    // Turns a sample position into a pixel column and counts its dark pixels. The position is a
    // double so that the division keeps its fraction; with whole numbers nearly every position
    // would land in column 0.
    const auto darkRows = [&](double at) {
        const int x = static_cast<int>(at / shape::kSamples * shown.width());
        int dark = 0;
        for (int y = 0; y < shown.height(); ++y) dark += shown.pixelColor(x, y).lightness() < 100;
        return dark;
    };
    EXPECT_GT(darkRows((shape::kBurstStart + shape::kBurstEnd) / 2.0), shown.height() / 3);
    // Halfway between the start and the burst there must be no dark pixel at all, so a line drawn
    // across the silence would fail.
    EXPECT_EQ(darkRows(shape::kBurstStart / 2.0), 0);
    const QColor clip = shown.pixelColor(
        static_cast<int>((shape::kClipStart + shape::kClipEnd) / 2.0 / shape::kSamples * shown.width()), 2);
    // Red must lead green by more than 30, so a white or grey pixel does not pass for the band.
    EXPECT_GT(clip.red(), clip.green() + 30);
}

// The sentence field starts as the 串口播放多文件 group's choices (不播放 left out); its button
// shows the files of those numbers end to end with a mark at each join, or says which is empty.
TEST_F(PreviewWindowTest, ASentenceFromThePlayGroupsChoices) {
    Assign(3, "one", SpeechPcm(4000));
    Assign(7, "two", SpeechPcm(6000, 2));
    // The index in these boxes is the file number minus one; the entry after the last file, at
    // kSlotCount, is 不播放. They are set before the preview opens because the sentence field is
    // filled from them.
    form->ComboFiles[0]->setCurrentIndex(6);  // file 7
    form->ComboFiles[1]->setCurrentIndex(2);  // file 3
    form->ComboFiles[2]->setCurrentIndex(6);
    for (int i = 3; i < 8; ++i) form->ComboFiles[i]->setCurrentIndex(kSlotCount);  // 不播放
    PreviewWindow& preview = OpenPreview(3);
    EXPECT_EQ(preview.EditPreviewSentence->text(), "7 3 7");
    preview.BtnPreviewSentence->click();  // no sound server here: the picture is what shows
    EXPECT_EQ(preview.LabelPreviewName->text(), QStringLiteral("句子：文件序号7 3 7"));
    // File 7 counts twice: 6000 + 4000 + 6000 = 16000 samples, exactly one second at 16 kHz, so
    // the joins add no time.
    EXPECT_TRUE(preview.LabelPreviewInfo->text().startsWith(QStringLiteral("时长：1.00秒")))
        << preview.LabelPreviewInfo->text().toStdString();
    // The click above may have left a message about the sound, and the checks below count from the
    // first one. value() gives an empty string where a message is missing, so the test fails
    // without reading past the end.
    ui.messages.clear();
    preview.EditPreviewSentence->setText("3 4");
    preview.BtnPreviewSentence->click();
    EXPECT_EQ(ui.messages.value(0), QStringLiteral("文件序号4没有音频文件"));
    // Nine numbers, one over the limit. Slot 1 is empty as well, yet the message is about the
    // count, so the count is checked first.
    preview.EditPreviewSentence->setText("1 2 3 4 5 6 7 8 9");
    preview.BtnPreviewSentence->click();
    EXPECT_EQ(ui.messages.value(1), QStringLiteral("句子需要1至8个文件序号"));
}

TEST_F(PreviewWindowTest, FollowsTheSelectionOrShowsItsOwnSlot) {
    Assign(1, "tone", TonePcm(16000, 500, 8000));
    Assign(2, "shape", ShapePcm());
    PreviewWindow& preview = OpenPreview(1);
    EXPECT_EQ(preview.LabelPreviewName->text(), QStringLiteral("名称：tone.bin"));

    form->ListFile->selectRow(1);
    EXPECT_EQ(preview.Slot(), 2);
    EXPECT_EQ(preview.LabelPreviewName->text(), QStringLiteral("名称：shape.bin"));
    // An empty slot must leave nothing of the one shown before: no length, no columns and no play
    // button.
    form->ListFile->selectRow(2);
    EXPECT_EQ(preview.LabelPreviewName->text(), QStringLiteral("文件序号3：空"));
    EXPECT_EQ(preview.LabelPreviewInfo->text(), QString());
    EXPECT_FALSE(preview.BtnPreviewPlay->isEnabled());
    EXPECT_TRUE(preview.WaveformPreview->Columns().empty());

    preview.CheckPreviewFollow->setChecked(false);
    // With following switched off the selection moves to slot 2 while the preview stays at 3. The
    // spin box then changes the slot without touching the selection.
    form->ListFile->selectRow(1);
    EXPECT_EQ(preview.Slot(), 3);
    preview.SpinPreviewSlot->setValue(1);
    EXPECT_EQ(preview.LabelPreviewName->text(), QStringLiteral("名称：tone.bin"));

    // The slot it shows gets another image: the preview reads it.
    form->ListFile->selectRow(0);
    ui.openFiles.push_back(form->AppDir() + "bin/shape.bin");
    form->FileAddModify->trigger();
    EXPECT_EQ(preview.LabelPreviewName->text(), QStringLiteral("名称：shape.bin"));
    // An image spoilt since it was assigned says so.
    ASSERT_TRUE(WriteFile(form->AppDir() + "bin/shape.bin", QByteArray(300, 'x')));
    form->FileDeleteSingle->trigger();
    ASSERT_EQ(form->FileSlots().Slot(1).path, QString());
    preview.SpinPreviewSlot->setValue(2);
    EXPECT_EQ(preview.LabelPreviewName->text(), "发现文件数据异常：" + form->AppDir() + "bin/shape.bin");
    EXPECT_FALSE(preview.BtnPreviewPlay->isEnabled());
}

// The image is replaced on disk behind the list's back (another conversion, orvelctl convert
// --yes), twice: the preview reads it again each time.
TEST_F(PreviewWindowTest, ReadsTheImageAgainWhenItsFileIsReplaced) {
    const QString image = Assign(1, "tone", TonePcm(16000, 500, 8000));
    const QByteArray tone = ReadFile(image);
    // The second image is made in a folder of its own, so the one assigned to slot 1 stays
    // untouched until the loop replaces it.
    const QString elsewhere = form->AppDir() + "elsewhere/";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(WriteFile(elsewhere + "shape.wav", Wav(ShapePcm())));
    ASSERT_EQ(ConvertWavIntoFolder(elsewhere + "shape.wav", elsewhere, ui).outcome, CommandOutcome::kSuccess);
    const QByteArray shape = ReadFile(elsewhere + "shape.bin");
    PreviewWindow& preview = OpenPreview(1);
    const QString toneInfo = preview.LabelPreviewInfo->text();
    const QString shapeInfo = QStringLiteral("时长：1.50秒    存储页：48    峰值：0.0 dBFS    红色：削波");
    // If both texts were the same, the wait in the loop would succeed at once and prove nothing.
    ASSERT_NE(toneInfo, shapeInfo);

    // The first round puts the shape over the tone, the second puts the tone back. Two rounds are
    // needed because a rename leaves a different file under the path: whatever notices the first
    // change must also notice a change to the file that took its place.
    for (const auto& [bytes, name, info] : {std::tuple(shape, "名称：shape.bin", shapeInfo),
                                            std::tuple(tone, "名称：tone.bin", toneInfo)}) {
        QSaveFile file(image);  // written aside and renamed over, as the conversions do
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        ASSERT_TRUE(file.commit());
        const QString expected = info;  // a lambda may not capture a structured binding
        // The window learns of the new file some time after commit(), so the text is awaited for
        // up to 5 seconds.
        EXPECT_TRUE(WaitFor([&] { return preview.LabelPreviewInfo->text() == expected; }, 5000))
            << preview.LabelPreviewInfo->text().toStdString();
        // The path is still tone.bin while the label changes to shape.bin, so the name shown comes
        // from inside the image and not from its file name.
        EXPECT_EQ(preview.LabelPreviewName->text(), QString::fromUtf8(name));
        EXPECT_EQ(preview.Slot(), 1);
    }
}

TEST_F(PreviewWindowTest, WithoutASoundServerPlayingSaysSoAndNothingElseChanges) {
    Assign(1, "tone", TonePcm(16000, 500, 8000));
    PreviewWindow& preview = OpenPreview(1);
    const QString info = preview.LabelPreviewInfo->text();
    preview.BtnPreviewPlay->click();
    EXPECT_EQ(ui.messages.last(), Say(SoundText::kNoOutput));
    // A failed start must leave the button offering to play, not to stop, and still enabled, so
    // that the user can try again.
    EXPECT_EQ(preview.BtnPreviewPlay->text(), QStringLiteral("播放"));
    EXPECT_FALSE(preview.Player.IsPlaying());
    EXPECT_EQ(preview.LabelPreviewInfo->text(), info);
    EXPECT_TRUE(preview.BtnPreviewPlay->isEnabled());
}

}  // namespace preview_window_test
