#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <vector>

#include "AppDirFixture.h"
#include "Adpcm.h"
#include "AudioFixtures.h"
#include "AudioImage.h"
#include "FileFaults.h"
#include "Gbk.h"
#include "ImageName.h"
#include "ScriptedUi.h"
#include "WavImport.h"

namespace {

// The import's text, after checking that its outcome goes with it: success with kSuccess, a
// file failure with any other text, nothing done without text (the old image kept).
QString Text(const CommandResult& result) {
    const CommandOutcome expected = result.text == WavImportText::kSuccess ? CommandOutcome::kSuccess
                                    : result.text.isEmpty()               ? CommandOutcome::kNothing
                                                                          : CommandOutcome::kFileFailure;
    EXPECT_EQ(result.outcome, expected) << result.text.toStdString();
    return result.text;
}

using namespace fixtures;
using namespace WavImportText;

class WavImportTest : public AppDirFixture {
protected:
    WavImportTest() : AppDirFixture({QStringLiteral("bin"), QStringLiteral("wave")}) {}

    QString WavPath(const QString& name) const { return appDir + QStringLiteral("wave/") + name; }
    QString BinPath(const QString& name) const { return appDir + QStringLiteral("bin/") + name; }

    QString Convert(const QByteArray& wav, const QString& name = QStringLiteral("in.wav")) {
        EXPECT_TRUE(WriteFile(WavPath(name), wav));
        return Text(ConvertWavFile(WavPath(name), appDir, ui));
    }

    QStringList BinFiles() const {
        return QDir(appDir + QStringLiteral("bin")).entryList(QDir::Files | QDir::Hidden);
    }

    ScriptedUi ui;
};

// What the import must store for these PCM bytes: the codes sample by sample, zero fill.
QByteArray ExpectedData(const QByteArray& pcm, qint64 length) {
    AdpcmState state;
    AdpcmReset(state);
    QByteArray data;
    for (qint64 i = 0; i + 3 < length; i += 4) {
        const auto a = qFromLittleEndian<qint16>(pcm.constData() + i);
        const auto b = qFromLittleEndian<qint16>(pcm.constData() + i + 2);
        const int low = AdpcmEncodeSample(state, a);
        data += static_cast<char>(low | AdpcmEncodeSample(state, b) << 4);
    }
    return data;
}

struct Refusal {
    const char* what;
    QByteArray wav;
    QString message;
};

TEST_F(WavImportTest, RefusesWithTheFirstFailingTestsText) {
    const QByteArray pcm(1000, '\x10');
    const QByteArray fmt = FmtChunk();
    const QByteArray fmtBody = fmt.mid(8), padding(300, '\0');
    auto wrongFmt = [&](Format f) { return Riff(FmtChunk(f) + Chunk("data", pcm)); };
    QByteArray notRiff = Wav(pcm);
    notRiff[3] = 'X';
    QByteArray notWave = Wav(pcm);
    notWave[11] = 'X';
    const std::vector<Refusal> cases = {
        {"shorter than 256 bytes", Wav(QByteArray(200, 0)).left(255), kNotWav},
        {"no RIFF tag", notRiff, kNotWav},
        {"no WAVE form", notWave, kNotWav},
        {"data before fmt and none after", Riff(Chunk("data", pcm) + fmt), kNotWav},
        {"fmt ends 4 bytes before the end", Riff(Chunk("fmt ", fmtBody + padding) + QByteArray(4, 0)), kNotWav},
        {"fmt ends 8 bytes before the end", Riff(Chunk("fmt ", fmtBody + padding) + Chunk("data", "")), kTooShort},
        {"fmt claims more than the file", Riff(Chunk("fmt ", fmt.mid(8), 5000) + Chunk("data", pcm)), kNotWav},
        {"fmt shorter than its fields", Riff(FmtChunk({}, 12) + Chunk("data", pcm)), kNotWav},
        {"no data after fmt", Riff(fmt + Chunk("LIST", QByteArray(400, 'x')) + QByteArray(8, 0)), kNotWav},
        {"chunk before data ends 7 bytes before the end",
         Riff(fmt + Chunk("LIST", QByteArray(400, 'x')) + QByteArray(7, 0)), kNotWav},
        {"float, stereo, 8 kHz", wrongFmt({3, 2, 8000, 4}), kNotPcm},
        {"stereo at 8 kHz", wrongFmt({1, 2, 8000, 4}), kNotMono},
        {"mono 8 kHz", wrongFmt({1, 1, 8000, 2}), kBadRate},
        {"8-bit", wrongFmt({1, 1, 16000, 1}), kNot16Bit},
        {"256-byte file holds 212 data bytes", Riff(fmt + Chunk("data", QByteArray(212, 0))), kTooShort},
        {"data claims 256 but 212 are there", Riff(fmt + Chunk("data", QByteArray(212, 0), 256)), kTooShort},
        {"255 data bytes", Riff(fmt + Chunk("data", QByteArray(259, 0), 255)), kTooShort},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Convert(c.wav), c.message);
    }
    EXPECT_EQ(Text(ConvertWavFile(WavPath(QStringLiteral("missing.wav")), appDir, ui)), kOpenFailed);
    EXPECT_TRUE(BinFiles().isEmpty());
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_TRUE(ui.events.isEmpty());
}

TEST_F(WavImportTest, RefusesInputTooLongForAnImageBeforeCreatingOne) {
    const QByteArray head = Riff(FmtChunk()) + QByteArray("data") + Le32(0xFFFFFFFF);
    QFile wav(WavPath(QStringLiteral("long.wav")));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write(head);
    ASSERT_TRUE(wav.resize(head.size() + kMaxPcmBytes + 4));  // sparse
    wav.close();
    EXPECT_EQ(Text(ConvertWavFile(wav.fileName(), appDir, ui)), kTooLong);
    EXPECT_TRUE(BinFiles().isEmpty());

    ASSERT_TRUE(wav.resize(head.size() + kMaxPcmBytes + 3));  // the most that fits: accepted
    EXPECT_EQ(Text(ConvertWavFile(wav.fileName(), appDir, ui)), kSuccess);
    const AudioImageCheck check = CheckAudioImage(BinPath(QStringLiteral("long.bin")));
    EXPECT_EQ(check.result, ImageCheck::Valid);
    EXPECT_EQ(check.size, kMaxImageSize);
}

TEST_F(WavImportTest, SmallestImageIsOnePageOfHeaderDataAndFill) {
    ASSERT_EQ(Convert(Wav(QByteArray(256, 0)), QStringLiteral("quiet.wav")), kSuccess);
    const QByteArray image = ReadFile(BinPath(QStringLiteral("quiet.bin")));
    ASSERT_EQ(image.size(), 256);
    EXPECT_EQ(image.mid(61, 3), QByteArray::fromHex("000040"));
    EXPECT_EQ(image.mid(64, 64), QByteArray(64, '\x11'));
    EXPECT_EQ(image.mid(128), QByteArray(128, '\0'));
    EXPECT_EQ(ui.events, QStringList({"begin 1", "progress 1", "end"}));
}

TEST_F(WavImportTest, HundredThousandByteExample) {
    const QByteArray pcm = SpeechPcm(50000);
    ASSERT_EQ(Convert(Wav(pcm)), kSuccess);
    const QByteArray image = ReadFile(BinPath(QStringLiteral("in.bin")));
    ASSERT_EQ(image.size(), 25088);
    EXPECT_EQ(image.mid(61, 3), QByteArray::fromHex("0061A8"));
    EXPECT_EQ(image.mid(64, 25000), ExpectedData(pcm, pcm.size()));
    EXPECT_EQ(image.mid(64 + 25000), QByteArray(24, '\0'));
    EXPECT_EQ(ui.events, QStringList({"begin 2", "progress 1", "progress 2", "end"}));
    EXPECT_FALSE(ui.busy);
}

TEST_F(WavImportTest, ProgressAdvancesPerFull65536Bytes) {
    struct Case { int declared; int dataLength; QStringList events; };
    const Case cases[] = {
        {1023, 255, {"begin 1", "progress 1", "end"}},
        {65532, 16383, {"begin 1", "progress 1", "end"}},
        {65536, 16384, {"begin 2", "progress 1", "progress 2", "end"}},
        {65539, 16384, {"begin 2", "progress 1", "progress 2", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        ui.events.clear();
        const QByteArray pcm = SpeechPcm((c.declared + 1) / 2).left(c.declared);
        ASSERT_EQ(Convert(Riff(FmtChunk() + Chunk("data", pcm)), QStringLiteral("p.wav")), kSuccess);
        const QByteArray image = ReadFile(BinPath(QStringLiteral("p.bin")));
        EXPECT_EQ(image.size(), ExpectedImageSize(c.dataLength));
        EXPECT_EQ(image.mid(64, c.dataLength), ExpectedData(pcm, c.declared));
        EXPECT_EQ(ui.events, c.events);
        ui.answers.push_back(true);  // the next case replaces this image
    }
}

TEST_F(WavImportTest, SkipsOtherChunksAndPadBytes) {
    const QByteArray pcm = SpeechPcm(500);
    const QByteArray wav = Riff(Chunk("JUNK", "odd") + FmtChunk() + Chunk("LIST", QByteArray(33, 'i')) +
                                Chunk("data", pcm) + Chunk("id3 ", "tail"));
    ASSERT_EQ(Convert(wav), kSuccess);
    EXPECT_EQ(ReadFile(BinPath(QStringLiteral("in.bin"))).mid(64, 250), ExpectedData(pcm, 1000));
}

TEST_F(WavImportTest, UsesOnlyTheDataReallyInTheFile) {
    const QByteArray pcm = SpeechPcm(1000);
    for (qint64 declared : {qint64(100000), qint64(0xFFFFFFFF)}) {
        SCOPED_TRACE(declared);
        const QByteArray wav = Riff(FmtChunk() + Chunk("data", QByteArray(), declared)) + pcm.left(1998);
        ui.answers.push_back(true);
        ASSERT_EQ(Convert(wav), kSuccess);
        const QByteArray image = ReadFile(BinPath(QStringLiteral("in.bin")));
        EXPECT_EQ(image.mid(61, 3), QByteArray::fromHex("0001F3"));  // 1996 / 4 = 499
        EXPECT_EQ(image.size(), 768);
        EXPECT_EQ(image.mid(64, 499), ExpectedData(pcm, 1996));
    }
}

TEST_F(WavImportTest, NamesTheImageAfterTheRecording) {
    struct Case { QString wav; QString image; QByteArray stored; };
    const QString longBase(66, QLatin1Char('n'));
    const Case cases[] = {
        {"a.b.wav", "a.b.bin", "a.b.bin"},
        {"readme", "readme.bin", "readme.bin"},
        {".wav", ".wav.bin", ".wav.bin"},
        {longBase + ".wav", longBase + ".bin", QByteArray(60, 'n')},
        {QStringLiteral("你好.wav"), QStringLiteral("你好.bin"), QByteArray::fromHex("c4e3bac32e62696e")},
        {QStringLiteral("a\U0001F600.wav"), QStringLiteral("a\U0001F600.bin"), "a?.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wav.toStdString());
        EXPECT_EQ(ImageNameFor(QStringLiteral("/some/where/") + c.wav), c.image);
        ASSERT_EQ(Convert(Wav(QByteArray(256, 0)), c.wav), kSuccess);
        const QByteArray image = ReadFile(BinPath(c.image));
        ASSERT_EQ(image.size(), 256);
        EXPECT_EQ(static_cast<uint8_t>(image[0]), c.stored.size());
        EXPECT_EQ(image.mid(1, c.stored.size()), c.stored);
        const int rest = 60 - c.stored.size();  // the NUL and the fill
        EXPECT_EQ(image.mid(1 + c.stored.size(), rest), QByteArray(rest, '\0'));
    }
}

TEST_F(WavImportTest, AsksBeforeReplacingAnImage) {
    const QString image = BinPath(QStringLiteral("in.bin"));
    ASSERT_EQ(Convert(Wav(SpeechPcm(2000))), kSuccess);
    const QByteArray old = ReadFile(image);
    ASSERT_EQ(old.size(), 1280);

    ui.events.clear();
    ui.answers = {false};
    EXPECT_EQ(Convert(Wav(QByteArray(256, 0))), QString());
    EXPECT_EQ(ui.questions, QStringList(image + QStringLiteral(" 文件已存在，替换吗？")));
    EXPECT_EQ(ReadFile(image), old);
    EXPECT_TRUE(ui.events.isEmpty());

    ui.answers = {true};
    EXPECT_EQ(Convert(Wav(QByteArray(256, 0))), kSuccess);
    const QByteArray now = ReadFile(image);
    ASSERT_EQ(now.size(), 256);
    EXPECT_EQ(now.mid(64, 64), QByteArray(64, '\x11'));
    EXPECT_EQ(BinFiles(), QStringList("in.bin"));  // no temporary left behind
}

TEST_F(WavImportTest, ReportsAnImageThatCannotBeCreated) {
    ASSERT_TRUE(QDir(appDir + QStringLiteral("bin")).removeRecursively());
    EXPECT_EQ(Convert(Wav(QByteArray(256, 0))), kCreateFailed);
    EXPECT_TRUE(ui.events.isEmpty());
}

TEST_F(WavImportTest, RefusesWhatIsNoRegularFile) {
    const QString pipe = WavPath(QStringLiteral("pipe.wav"));
    const QString folderPath = WavPath(QStringLiteral("folder.wav"));
    ASSERT_TRUE(MakePipe(pipe));
    ASSERT_TRUE(QDir().mkpath(folderPath));
    for (const QString& path : {pipe, folderPath, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(Text(ConvertWavFile(path, appDir, ui)), kOpenFailed);  // a pipe used to block here
    }
    EXPECT_TRUE(BinFiles().isEmpty());
    EXPECT_TRUE(ui.events.isEmpty());
}

// An earlier image of the same name stays as it was when the new one cannot be written whole.
TEST_F(WavImportTest, FileFaultsLeaveTheOldImage) {
    const QString image = BinPath(QStringLiteral("in.bin"));
    ASSERT_EQ(Convert(Wav(SpeechPcm(2000))), kSuccess);
    const QByteArray old = ReadFile(image);
    ASSERT_TRUE(WriteFile(WavPath(QStringLiteral("in.wav")), Wav(SpeechPcm(400000))));
    ui.answers = {true, true, true};
    {
        FileSizeLimit diskFull(64 * 1024);  // the new image needs 200 KB
        EXPECT_EQ(Text(ConvertWavFile(WavPath(QStringLiteral("in.wav")), appDir, ui)), kWriteFailed);
    }
    EXPECT_FALSE(ui.busy);
    EXPECT_EQ(ReadFile(image), old);
    EXPECT_EQ(BinFiles(), QStringList("in.bin"));

    // A small image is written out only when it is committed: the disk fills up right then.
    ASSERT_TRUE(WriteFile(WavPath(QStringLiteral("in.wav")), Wav(SpeechPcm(4000))));
    {
        FileSizeLimit diskFull(1000);  // the new image needs 2304 bytes
        EXPECT_EQ(Text(ConvertWavFile(WavPath(QStringLiteral("in.wav")), appDir, ui)), kWriteFailed);
    }
    EXPECT_EQ(ReadFile(image), old);
    EXPECT_EQ(BinFiles(), QStringList("in.bin"));

    const QString bin = appDir + QStringLiteral("bin");
    ASSERT_TRUE(SetWritable(bin, false));
    {
        WithoutFileCapabilities asUser;
        EXPECT_EQ(Text(ConvertWavFile(WavPath(QStringLiteral("in.wav")), appDir, ui)), kCreateFailed);
    }
    ASSERT_TRUE(SetWritable(bin, true));
    EXPECT_EQ(ReadFile(image), old);
    EXPECT_EQ(BinFiles(), QStringList("in.bin"));
}

TEST_F(WavImportTest, ImportCommandSetsUpTheDialogAndShowsTheResult) {
    ASSERT_TRUE(WriteFile(WavPath(QStringLiteral("hi.wav")), Wav(QByteArray(300, 0))));
    ui.openFiles = {QString(), WavPath(QStringLiteral("hi.wav"))};
    ImportWavCommand(ui, appDir, QStringLiteral("导入WAV文件"));  // cancelled
    EXPECT_TRUE(ui.messages.isEmpty());
    ImportWavCommand(ui, appDir, QStringLiteral("导入WAV文件"));
    EXPECT_EQ(ui.messages, QStringList(kSuccess));
    ASSERT_EQ(ui.dialogs.size(), 2u);
    EXPECT_EQ(ui.dialogs[1].title, QStringLiteral("导入WAV文件"));
    EXPECT_EQ(ui.dialogs[1].folder, appDir + QStringLiteral("wave"));
    EXPECT_EQ(ui.dialogs[1].filter, QStringLiteral("Wave Files(*.wav)|*.wav"));
    EXPECT_EQ(ui.dialogs[1].fileName, QString());
    EXPECT_TRUE(QFile::exists(BinPath(QStringLiteral("hi.bin"))));
}

}  // namespace
