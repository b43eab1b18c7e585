/*
 * Exercises turning an image back into a WAV file. One test takes a recording through the import
 * and back, and compares each sample with what the ADPCM encoder predicts for it. The other feeds
 * in images that cannot be read and an output path that cannot be written, and expects a file
 * failure with its message and no WAV file left in the folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <sys/stat.h>
#include <vector>

#include "AppDirFixture.h"
#include "Adpcm.h"
#include "AudioFixtures.h"
#include "ImageDecode.h"
#include "ScriptedUi.h"
#include "WavImport.h"

namespace {

using namespace fixtures;

class ImageDecodeTest : public AppDirFixture {
protected:
    ImageDecodeTest() : AppDirFixture({QStringLiteral("bin")}) {}

    ScriptedUi ui;
};

TEST_F(ImageDecodeTest, AnImportedRecordingComesBackAsTheModulePlaysIt) {
    const QByteArray pcm = SpeechPcm(16001);  // an odd sample count: the last one is dropped
    ASSERT_TRUE(WriteFile(appDir + "语音.wav", Wav(pcm)));
    ASSERT_EQ(ConvertWavIntoBin(appDir + "语音.wav", appDir, ui).outcome, CommandOutcome::kSuccess);
    const QString out = appDir + "回放.wav";
    const CommandResult decoded = DecodeImageToWav(appDir + "bin/语音.bin", out);
    EXPECT_EQ(decoded.outcome, CommandOutcome::kSuccess);
    EXPECT_EQ(decoded.text, QStringLiteral("成功：已生成WAV文件"));

    const QByteArray wav = ReadFile(out);
    // A 44-byte header and 16000 samples of two bytes each, 32044 bytes in all.
    ASSERT_EQ(wav.size(), 44 + 16000 * 2);
    // The expected header is taken from a silent recording of the same length. The samples lie
    // beyond the 44 bytes compared, so their values do not matter.
    EXPECT_EQ(wav.left(44), Wav(QByteArray(16000 * 2, '\0')).left(44));
    AdpcmState encoder;
    AdpcmReset(encoder);
    double signal = 0, noise = 0;
    for (int i = 0; i < 16000; ++i) {
        const qint16 in = qFromLittleEndian<qint16>(pcm.constData() + 2 * i);
        // The encoder carries its state from sample to sample, so it must see each one in order,
        // and before its predictor is read below.
        AdpcmEncodeSample(encoder, in);
        const qint16 played = qFromLittleEndian<qint16>(wav.constData() + 44 + 2 * i);
        // The predictor runs at a quarter of the 16-bit scale, so a predictor of 100 has to come
        // out as a sample of 400.
        ASSERT_EQ(played, encoder.Predictor * 4) << i;
        signal += double(in) * in;
        noise += double(in - played) * (in - played);
    }
    // 20 dB means that the signal carries more than 100 times the energy of the coding error.
    EXPECT_GT(10 * std::log10(signal / noise), 20.0);  // speech stays clearly intelligible
}

TEST_F(ImageDecodeTest, RefusalsLeaveNoRecording) {
    ASSERT_TRUE(WriteImage(appDir + "bad.bin", 512, 5, 192));  // one page too long
    // This image is valid, so the case that uses it gets past the image check and fails at the
    // output file.
    ASSERT_TRUE(WriteValidImage(appDir + "good.bin", 2));
    // A pipe with no writer: opening it would wait for ever.
    ASSERT_EQ(::mkfifo(QFile::encodeName(appDir + "pipe.bin").constData(), 0600), 0);
    const QString out = appDir + "out.wav";
    // The folder "missing" is not created, so no file can be opened for writing there.
    const QString nowhere = appDir + "missing/out.wav";
    const struct {
        QString image, wav, text;
    } cases[] = {
        {appDir + "none.bin", out, "获取文件信息失败：" + appDir + "none.bin"},
        {appDir + "bad.bin", out, "发现文件数据异常：" + appDir + "bad.bin"},
        {appDir + "pipe.bin", out, "获取文件信息失败：" + appDir + "pipe.bin"},
        {appDir + "good.bin", nowhere, "写入WAV文件失败：" + nowhere},
    };
    for (const auto& c : cases) {
        const CommandResult result = DecodeImageToWav(c.image, c.wav);
        EXPECT_EQ(result.outcome, CommandOutcome::kFileFailure);
        EXPECT_EQ(result.text, c.text);
    }
    // What plot and listen read goes the same way.
    DecodedImage decoded;
    EXPECT_EQ(DecodeImage(appDir + "pipe.bin", decoded).outcome, CommandOutcome::kFileFailure);
    // Checked after all the refusals, this also catches an empty or half-written out.wav that a
    // failed decode left behind.
    EXPECT_EQ(QDir(appDir).entryList({"*.wav"}), QStringList());
}

}  // namespace
