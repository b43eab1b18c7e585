/*
 * Checks the conversion of WAV recordings into ADPCM image files, from refused input to the
 * command that shows the result. A typical test builds WAV bytes in memory, writes them to the
 * wave folder, converts them into the bin folder, then compares the ending, the image bytes and
 * what ScriptedUi recorded. The image layout relied on is a name length in byte 0, the name in
 * bytes 1 to 60, the data length in bytes 61 to 63, data from byte 64, and zero fill up to a
 * multiple of 256. Files and UI records last through a test, so importing onto an existing image
 * needs a scripted answer queued first.
 */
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

// How an import ended, as the tests compare it: the file's own words aside.
struct Ending {
    CommandOutcome outcome = CommandOutcome::kSuccess;
    WavRefusalKind kind = WavRefusalKind::kNone;
    // The figure that led to the refusal: for example 8000 for a bad rate, 2 for a stereo file, or
    // the count of usable data bytes for one that is too short.
    qint64 found = 0;
    bool operator==(const Ending& other) const {
        return outcome == other.outcome && kind == other.kind && found == other.found;
    }
};

// Lets gtest print both sides of a failed comparison in readable form. It sits in the same
// namespace as Ending so that argument-dependent lookup finds it; the casts are needed because
// scoped enums have no stream output.
std::ostream& operator<<(std::ostream& out, const Ending& ending) {
    return out << "outcome " << static_cast<int>(ending.outcome) << ", refusal "
               << static_cast<int>(ending.kind) << ", found " << ending.found;
}

// The default members already mean success with no refusal, so an empty initializer is the
// expected ending of a completed import.
const Ending kImported{};
const Ending kKept{CommandOutcome::kNothing};

Ending Refused(WavRefusalKind kind, qint64 found = 0) {
    return {CommandOutcome::kFileFailure, kind, found};
}

// Drops refusal.detail, whose wording comes from the failing operation; tests that care about it
// look at the full result from ImportResult.
Ending EndingOf(const WavImportResult& result) {
    return {result.outcome, result.refusal.kind, result.refusal.found};
}

using namespace fixtures;
using K = WavRefusalKind;

class WavImportTest : public AppDirFixture {
protected:
    WavImportTest() : AppDirFixture({QStringLiteral("bin"), QStringLiteral("wave")}) {}

    // The folder is appended without a separator, so appDir has to end in a slash.
    QString WavPath(const QString& name) const { return appDir + QStringLiteral("wave/") + name; }
    QString BinPath(const QString& name) const { return appDir + QStringLiteral("bin/") + name; }

    // Writes the bytes over any earlier file of that name and imports it. Repeated calls with the
    // default name aim at the same in.bin, so once one has succeeded, the next otherwise valid
    // import asks whether to replace it.
    Ending Convert(const QByteArray& wav, const QString& name = QStringLiteral("in.wav")) {
        EXPECT_TRUE(WriteFile(WavPath(name), wav));
        return Import(WavPath(name));
    }

    WavImportResult ImportResult(const QString& wavPath) {
        return ConvertWavToImage(wavPath, appDir + QStringLiteral("bin/"), ui);
    }
    // Imports a path as it stands, for files that are missing, already written or not regular,
    // where Convert would write to the path first.
    Ending Import(const QString& wavPath) { return EndingOf(ImportResult(wavPath)); }

    // Hidden entries are included so that a leftover temporary file with a leading dot is noticed
    // too.
    QStringList BinFiles() const {
        return QDir(appDir + QStringLiteral("bin")).entryList(QDir::Files | QDir::Hidden);
    }

    // Gtest builds a new fixture for each test, so questions, events and answers start empty there
    // but pile up across the imports within one test.
    ScriptedUi ui;
};

// What the import must store for these PCM bytes: the codes sample by sample, zero fill.
QByteArray ExpectedData(const QByteArray& pcm, qint64 length) {
    AdpcmState state;
    AdpcmReset(state);
    QByteArray data;
    // Four PCM bytes, two samples, make one output byte, and a tail of one to three bytes is
    // dropped. With length 1998 the last i is 1992, giving 499 bytes.
    for (qint64 i = 0; i + 3 < length; i += 4) {
        const auto a = qFromLittleEndian<qint16>(pcm.constData() + i);
        const auto b = qFromLittleEndian<qint16>(pcm.constData() + i + 2);
        // The first sample takes the low four bits and must be encoded first, since each call
        // advances the state. Both calls in one expression would leave their order open, as C++
        // does not fix the evaluation order of the operands of |.
        const int low = AdpcmEncodeSample(state, a);
        data += static_cast<char>(low | AdpcmEncodeSample(state, b) << 4);
    }
    return data;
}

struct Refusal {
    const char* what;
    QByteArray wav;
    Ending ending;
};

TEST_F(WavImportTest, RefusesWithTheFirstFailingTestsText) {
    const QByteArray pcm(1000, '\x10');
    const QByteArray fmt = FmtChunk();
    // The body is the chunk without its 8-byte tag and size. The 300 bytes of padding keep the
    // files with a stretched fmt chunk above 256 bytes, so that the overall size is not what
    // refuses them.
    const QByteArray fmtBody = fmt.mid(8), padding(300, '\0');
    // Only the format is wrong here; 1000 data bytes are enough to pass the length test.
    auto wrongFmt = [&](Format f) { return Riff(FmtChunk(f) + Chunk("data", pcm)); };
    QByteArray notRiff = Wav(pcm);
    // Changes only the last letter of the tag, so a comparison of fewer than four letters would
    // let the file through. Byte 11 below does the same for WAVE.
    notRiff[3] = 'X';
    QByteArray notWave = Wav(pcm);
    notWave[11] = 'X';
    // Several rows have more than one defect, to pin the order of the tests: float stereo at 8 kHz
    // is refused as not PCM, PCM stereo at 8 kHz as not mono, and mono at 8 kHz for its rate.
    // Lengths are rounded down to whole groups of four before they are judged, so 255 data bytes
    // are reported as 252. A 256-byte file has 44 bytes of headers, which leaves 212 for data.
    const std::vector<Refusal> cases = {
        {"shorter than 256 bytes", Wav(QByteArray(200, 0)).left(255), Refused(K::kNotWav)},
        {"no RIFF tag", notRiff, Refused(K::kNotWav)},
        {"no WAVE form", notWave, Refused(K::kNotWav)},
        {"data before fmt and none after", Riff(Chunk("data", pcm) + fmt), Refused(K::kNotWav)},
        {"fmt ends 4 bytes before the end", Riff(Chunk("fmt ", fmtBody + padding) + QByteArray(4, 0)), Refused(K::kNotWav)},
        {"fmt ends 8 bytes before the end", Riff(Chunk("fmt ", fmtBody + padding) + Chunk("data", "")), Refused(K::kTooShort, 0)},
        {"fmt claims more than the file", Riff(Chunk("fmt ", fmt.mid(8), 5000) + Chunk("data", pcm)), Refused(K::kNotWav)},
        {"fmt shorter than its fields", Riff(FmtChunk({}, 12) + Chunk("data", pcm)), Refused(K::kNotWav)},
        {"no data after fmt", Riff(fmt + Chunk("LIST", QByteArray(400, 'x')) + QByteArray(8, 0)), Refused(K::kNotWav)},
        {"chunk before data ends 7 bytes before the end",
         Riff(fmt + Chunk("LIST", QByteArray(400, 'x')) + QByteArray(7, 0)), Refused(K::kNotWav)},
        {"float, stereo, 8 kHz", wrongFmt({3, 2, 8000, 4}), Refused(K::kNotPcm, 3)},
        {"stereo at 8 kHz", wrongFmt({1, 2, 8000, 4}), Refused(K::kNotMono, 2)},
        {"mono 8 kHz", wrongFmt({1, 1, 8000, 2}), Refused(K::kBadRate, 8000)},
        {"8-bit", wrongFmt({1, 1, 16000, 1}), Refused(K::kNot16Bit, 1)},
        {"256-byte file holds 212 data bytes", Riff(fmt + Chunk("data", QByteArray(212, 0))), Refused(K::kTooShort, 212)},
        {"data claims 256 but 212 are there", Riff(fmt + Chunk("data", QByteArray(212, 0), 256)), Refused(K::kTooShort, 212)},
        {"255 data bytes", Riff(fmt + Chunk("data", QByteArray(259, 0), 255)), Refused(K::kTooShort, 252)},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Convert(c.wav), c.ending);
    }
    EXPECT_EQ(Import(WavPath(QStringLiteral("missing.wav"))), Refused(K::kOpenFailed));
    // A refusal over the input comes before any output file, question or progress step, so none of
    // the rows may leave a trace.
    EXPECT_TRUE(BinFiles().isEmpty());
    EXPECT_TRUE(ui.questions.isEmpty());
    EXPECT_TRUE(ui.events.isEmpty());
}

TEST_F(WavImportTest, RefusesInputTooLongForAnImageBeforeCreatingOne) {
    // The declared data size is the largest 32-bit value, so the real length of the file decides
    // how much audio there is.
    const QByteArray head = Riff(FmtChunk()) + QByteArray("data") + Le32(0xFFFFFFFF);
    QFile wav(WavPath(QStringLiteral("long.wav")));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write(head);
    // Four bytes over the limit is the smallest excess that counts, because it would add one more
    // data byte.
    ASSERT_TRUE(wav.resize(head.size() + kMaxPcmBytes + 4));  // sparse
    wav.close();
    EXPECT_EQ(Import(wav.fileName()), Refused(K::kTooLong, kMaxPcmBytes + 4));
    EXPECT_TRUE(BinFiles().isEmpty());

    // The three extra bytes do not fill a group of four and are dropped, which leaves exactly
    // kMaxPcmBytes. With the limit named in the kTooLong text, 67107584 / 4 + 64 = 16776960 bytes,
    // or 65535 pages of 256.
    ASSERT_TRUE(wav.resize(head.size() + kMaxPcmBytes + 3));  // the most that fits: accepted
    EXPECT_EQ(Import(wav.fileName()), kImported);
    const AudioImageCheck check = CheckAudioImage(BinPath(QStringLiteral("long.bin")));
    EXPECT_EQ(check.result, ImageCheck::Valid);
    EXPECT_EQ(check.size, kMaxImageSize);
}

TEST_F(WavImportTest, SmallestImageIsOnePageOfHeaderDataAndFill) {
    ASSERT_EQ(Convert(Wav(QByteArray(256, 0)), QStringLiteral("quiet.wav")), kImported);
    const QByteArray image = ReadFile(BinPath(QStringLiteral("quiet.bin")));
    ASSERT_EQ(image.size(), 256);
    // The data length is stored in three bytes, high byte first: 256 PCM bytes / 4 = 64 = 0x40.
    EXPECT_EQ(image.mid(61, 3), QByteArray::fromHex("000040"));
    // Each zero sample is expected to encode to 1, so two of them pack into 0x11.
    EXPECT_EQ(image.mid(64, 64), QByteArray(64, '\x11'));
    EXPECT_EQ(image.mid(128), QByteArray(128, '\0'));
    EXPECT_EQ(ui.events, QStringList({"begin 1", "progress 1", "end"}));
}

TEST_F(WavImportTest, HundredThousandByteExample) {
    const QByteArray pcm = SpeechPcm(50000);
    ASSERT_EQ(Convert(Wav(pcm)), kImported);
    const QByteArray image = ReadFile(BinPath(QStringLiteral("in.bin")));
    // 100000 PCM bytes give 25000 data bytes, 0x61A8. With the 64-byte header that is 25064,
    // rounded up to 98 pages of 256 = 25088, hence 24 bytes of fill.
    ASSERT_EQ(image.size(), 25088);
    EXPECT_EQ(image.mid(61, 3), QByteArray::fromHex("0061A8"));
    EXPECT_EQ(image.mid(64, 25000), ExpectedData(pcm, pcm.size()));
    EXPECT_EQ(image.mid(64 + 25000), QByteArray(24, '\0'));
    EXPECT_EQ(ui.events, QStringList({"begin 2", "progress 1", "progress 2", "end"}));
    EXPECT_FALSE(ui.busy);
}

TEST_F(WavImportTest, ProgressAdvancesPerFull65536Bytes) {
    struct Case { int declared; int dataLength; QStringList events; };
    // The number of steps is the PCM length / 65536 + 1. At exactly 65536 bytes there are
    // therefore two steps, although the second has no samples left.
    const Case cases[] = {
        {1023, 255, {"begin 1", "progress 1", "end"}},
        {65532, 16383, {"begin 1", "progress 1", "end"}},
        {65536, 16384, {"begin 2", "progress 1", "progress 2", "end"}},
        {65539, 16384, {"begin 2", "progress 1", "progress 2", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        ui.events.clear();
        // Rounds the sample count up and then cuts to the odd length: 1023 bytes come from 512
        // samples, 1024 bytes, less one.
        const QByteArray pcm = SpeechPcm((c.declared + 1) / 2).left(c.declared);
        ASSERT_EQ(Convert(Riff(FmtChunk() + Chunk("data", pcm)), QStringLiteral("p.wav")), kImported);
        const QByteArray image = ReadFile(BinPath(QStringLiteral("p.bin")));
        EXPECT_EQ(image.size(), ExpectedImageSize(c.dataLength));
        EXPECT_EQ(image.mid(64, c.dataLength), ExpectedData(pcm, c.declared));
        EXPECT_EQ(ui.events, c.events);
        ui.answers.push_back(true);  // the next case replaces this image
    }
}

TEST_F(WavImportTest, SkipsOtherChunksAndPadBytes) {
    const QByteArray pcm = SpeechPcm(500);
    // JUNK holds 3 bytes and LIST 33, so each is followed by a pad byte. A reader that did not
    // skip it would look for the next chunk one byte too early.
    const QByteArray wav = Riff(Chunk("JUNK", "odd") + FmtChunk() + Chunk("LIST", QByteArray(33, 'i')) +
                                Chunk("data", pcm) + Chunk("id3 ", "tail"));
    ASSERT_EQ(Convert(wav), kImported);
    EXPECT_EQ(ReadFile(BinPath(QStringLiteral("in.bin"))).mid(64, 250), ExpectedData(pcm, 1000));
}

TEST_F(WavImportTest, UsesOnlyTheDataReallyInTheFile) {
    const QByteArray pcm = SpeechPcm(1000);
    // The second size would be -1 if it were read as a signed 32-bit number.
    for (qint64 declared : {qint64(100000), qint64(0xFFFFFFFF)}) {
        SCOPED_TRACE(declared);
        const QByteArray wav = Riff(FmtChunk() + Chunk("data", QByteArray(), declared)) + pcm.left(1998);
        // Needed in the second round, when in.bin from the first one already exists.
        ui.answers.push_back(true);
        ASSERT_EQ(Convert(wav), kImported);
        const QByteArray image = ReadFile(BinPath(QStringLiteral("in.bin")));
        EXPECT_EQ(image.mid(61, 3), QByteArray::fromHex("0001F3"));  // 1996 / 4 = 499
        EXPECT_EQ(image.size(), 768);
        EXPECT_EQ(image.mid(64, 499), ExpectedData(pcm, 1996));
    }
}

TEST_F(WavImportTest, NamesTheImageAfterTheRecording) {
    struct Case { QString wav; QString image; QByteArray stored; };
    const QString longBase(66, QLatin1Char('n'));
    // Only the last suffix is replaced, and a name that is nothing but a suffix keeps it. The file
    // on disk has the full Unicode name, while the header holds it in GBK, cut to 60 bytes and
    // with ? for a character GBK lacks. For the 66-letter name the cut removes the .bin as well.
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
        ASSERT_EQ(Convert(Wav(QByteArray(256, 0)), c.wav), kImported);
        const QByteArray image = ReadFile(BinPath(c.image));
        ASSERT_EQ(image.size(), 256);
        EXPECT_EQ(static_cast<uint8_t>(image[0]), c.stored.size());
        EXPECT_EQ(image.mid(1, c.stored.size()), c.stored);
        // Zero for the name that was cut to 60 bytes: it fills the field and no NUL follows.
        const int rest = 60 - c.stored.size();  // the NUL and the fill
        EXPECT_EQ(image.mid(1 + c.stored.size(), rest), QByteArray(rest, '\0'));
    }
}

TEST_F(WavImportTest, AsksBeforeReplacingAnImage) {
    const QString image = BinPath(QStringLiteral("in.bin"));
    ASSERT_EQ(Convert(Wav(SpeechPcm(2000))), kImported);
    const QByteArray old = ReadFile(image);
    // 2000 samples are 4000 bytes, so 1000 of data; 1064 with the header rounds up to 1280. The
    // size differs from the 256 of the later import, so the two images cannot be confused.
    ASSERT_EQ(old.size(), 1280);

    ui.events.clear();
    ui.answers = {false};
    EXPECT_EQ(Convert(Wav(QByteArray(256, 0))), kKept);
    EXPECT_EQ(ui.questions, QStringList(image + QStringLiteral(" 文件已存在，替换吗？")));
    EXPECT_EQ(ReadFile(image), old);
    // The question comes before progress begins, so declining it must not start a progress
    // display.
    EXPECT_TRUE(ui.events.isEmpty());

    ui.answers = {true};
    EXPECT_EQ(Convert(Wav(QByteArray(256, 0))), kImported);
    const QByteArray now = ReadFile(image);
    ASSERT_EQ(now.size(), 256);
    EXPECT_EQ(now.mid(64, 64), QByteArray(64, '\x11'));
    EXPECT_EQ(BinFiles(), QStringList("in.bin"));  // no temporary left behind
}

TEST_F(WavImportTest, ReportsAnImageThatCannotBeCreated) {
    // The import is expected to report a missing output folder, not to create it.
    ASSERT_TRUE(QDir(appDir + QStringLiteral("bin")).removeRecursively());
    EXPECT_EQ(Convert(Wav(QByteArray(256, 0))), Refused(K::kCreateFailed));
    EXPECT_TRUE(ui.events.isEmpty());
}

TEST_F(WavImportTest, RefusesWhatIsNoRegularFile) {
    const QString pipe = WavPath(QStringLiteral("pipe.wav"));
    const QString folderPath = WavPath(QStringLiteral("folder.wav"));
    ASSERT_TRUE(MakePipe(pipe));
    ASSERT_TRUE(QDir().mkpath(folderPath));
    // Import is used because Convert would try to write to these paths. /dev/zero can be opened
    // and read without end, so a successful open is not proof enough of a usable file.
    for (const QString& path : {pipe, folderPath, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(Import(path), Refused(K::kOpenFailed));  // a pipe used to block here
    }
    EXPECT_TRUE(BinFiles().isEmpty());
    EXPECT_TRUE(ui.events.isEmpty());
}

// An earlier image of the same name stays as it was when the new one cannot be written whole.
TEST_F(WavImportTest, FileFaultsLeaveTheOldImage) {
    const QString image = BinPath(QStringLiteral("in.bin"));
    ASSERT_EQ(Convert(Wav(SpeechPcm(2000))), kImported);
    const QByteArray old = ReadFile(image);
    // One yes for each import below: three under a size limit and one into the read-only folder.
    ui.answers = {true, true, true, true};
    // Four samples become two data bytes, so 400000 samples need about 200000 bytes against a
    // limit of 65536. The last row needs 2000 + 64 bytes, padded to 2304, against 1000, so its
    // single write is the one that fails.
    const struct {
        const char* what;
        int samples;
        qint64 limit;
    } cases[] = {
        {"the new image needs 200 KB", 400000, 64 * 1024},
        {"a long one, whose first block fails to be written while the second is encoded", 1200000, 64 * 1024},
        {"a small image, written in one block of 2304 bytes", 4000, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Written before the limit takes effect, as the recording is larger than the limit itself.
        ASSERT_TRUE(WriteFile(WavPath(QStringLiteral("in.wav")), Wav(SpeechPcm(c.samples))));
        {
            FileSizeLimit diskFull(c.limit);
            const WavImportResult result = ImportResult(WavPath(QStringLiteral("in.wav")));
            EXPECT_EQ(EndingOf(result), Refused(K::kWriteFailed));
            // The refusal kind is the same for any write error; the detail shows that it was the
            // size limit that struck.
            EXPECT_TRUE(result.refusal.detail.contains(QStringLiteral("File too large")))
                << result.refusal.detail.toStdString();
        }
        // A failed import must also end the busy state, or the window would stay locked in it.
        EXPECT_FALSE(ui.busy);
        EXPECT_EQ(ReadFile(image), old);
        EXPECT_EQ(BinFiles(), QStringList("in.bin"));
    }

    const QString bin = appDir + QStringLiteral("bin");
    // Creating a file needs write permission on its folder, whereas overwriting in.bin would not.
    // The refusal thus also shows that the new image starts as a separate file.
    ASSERT_TRUE(SetWritable(bin, false));
    {
        // A process with root's file capabilities ignores permission bits, so without this the
        // import would succeed when the tests run as root.
        WithoutFileCapabilities asUser;
        const WavImportResult result = ImportResult(WavPath(QStringLiteral("in.wav")));
        EXPECT_EQ(EndingOf(result), Refused(K::kCreateFailed));
        EXPECT_TRUE(result.refusal.detail.contains(QStringLiteral("Permission denied")))
            << result.refusal.detail.toStdString();
    }
    // Entries cannot be removed from a read-only folder, so the permission has to be back before
    // cleanup.
    ASSERT_TRUE(SetWritable(bin, true));
    EXPECT_EQ(ReadFile(image), old);
    EXPECT_EQ(BinFiles(), QStringList("in.bin"));
}

// The one place the import's texts are made: each refusal's own, byte for byte, the file's
// reason beside it and never in it.
TEST(WavImportMessageTest, EachEndingHasItsText) {
    const std::pair<WavRefusalKind, const char*> texts[] = {
        {K::kOpenFailed, "打开WAV文件失败，请检查文件是否存在或正被使用！"},
        {K::kNotWav, "不是有效的WAV文件！"},
        {K::kNotPcm, "不是PCM格式的WAV文件！"},
        {K::kNotMono, "不是单声道的WAV文件！"},
        {K::kBadRate, "不支持的采样频率！"},
        {K::kNot16Bit, "不是16bit的采样数据！"},
        {K::kTooShort, "音频数据不能低于256个字节！"},
        {K::kTooLong, "音频数据不能超过67107584个字节（约35分钟）！"},
        {K::kCreateFailed, "创建输出文件失败，请检查bin子目录或磁盘空间！"},
        {K::kReadFailed, "读取WAV文件失败，未生成输出文件！"},
        {K::kWriteFailed, "写入输出文件失败，请检查bin子目录或磁盘空间！"},
    };
    for (const auto& [kind, text] : texts) {
        SCOPED_TRACE(text);
        // The 7 stands in found for every kind and must not show up in the text, which is compared
        // whole.
        const CommandResult result = WavImportMessage({CommandOutcome::kFileFailure, {kind, 7, "why"}});
        EXPECT_EQ(result.outcome, CommandOutcome::kFileFailure);
        EXPECT_EQ(result.text, QString::fromUtf8(text));
        EXPECT_EQ(result.detail, QStringLiteral("why"));
    }
    const CommandResult imported = WavImportMessage({});
    EXPECT_EQ(imported.outcome, CommandOutcome::kSuccess);
    EXPECT_EQ(imported.text, QStringLiteral("成功导入WAV文件！"));
    // Declining to replace an image is no failure and gets an empty text.
    const CommandResult kept = WavImportMessage({CommandOutcome::kNothing});
    EXPECT_EQ(kept.outcome, CommandOutcome::kNothing);
    EXPECT_EQ(kept.text, QString());
}

TEST_F(WavImportTest, ImportCommandSetsUpTheDialogAndShowsTheResult) {
    ASSERT_TRUE(WriteFile(WavPath(QStringLiteral("hi.wav")), Wav(QByteArray(300, 0))));
    // The empty path plays a cancelled dialog; the second is the user's choice on the next call.
    ui.openFiles = {QString(), WavPath(QStringLiteral("hi.wav"))};
    ImportWavFileCommand(ui, appDir, QStringLiteral("导入WAV文件"));  // cancelled
    EXPECT_TRUE(ui.messages.isEmpty());
    ImportWavFileCommand(ui, appDir, QStringLiteral("导入WAV文件"));
    // A single message after two calls: the cancelled one added nothing.
    EXPECT_EQ(ui.messages, QStringList(Say(WavImportText::kSuccess)));
    // Stops the test here if a dialog is missing, since the lines below index the second one.
    ASSERT_EQ(ui.dialogs.size(), 2u);
    EXPECT_EQ(ui.dialogs[1].title, QStringLiteral("导入WAV文件"));
    EXPECT_EQ(ui.dialogs[1].folder, appDir + QStringLiteral("wave"));
    EXPECT_EQ(ui.dialogs[1].filter, QStringLiteral("Wave Files(*.wav)|*.wav"));
    EXPECT_EQ(ui.dialogs[1].fileName, QString());
    EXPECT_TRUE(QFile::exists(BinPath(QStringLiteral("hi.bin"))));
}

}  // namespace
