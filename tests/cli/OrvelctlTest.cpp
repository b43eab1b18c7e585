// orvelctl against orvel-module-sim on pseudo-terminals: every command with its message, exit
// status and JSON, several modules at once, and a download checked against the directory.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QImage>
#include <QImageReader>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstring>
#include <memory>
#include <QFileInfo>
#include <sys/resource.h>
#include <utility>

#include "AudioFixtures.h"
#include "CliFixtures.h"
#include "ImageDecode.h"
#include "QtSerialPort.h"
#include "SlotList.h"
#include "SlotListFile.h"
#include "SoundFixtures.h"

namespace {

using OrvelctlTest = CliTest;

// One simulated module and one folder serve the whole table, so the cases are a script and their
// order matters. The first convert makes the image that the second finds in its way and the
// downloads send. Slots 3, 7 and 4 give the count of 3, since the download of a missing file adds
// nothing. Deleting 7 makes the second delete fail. After set-baud the module no longer answers at
// 230400. A case put in the middle can change what later ones expect.
TEST_F(OrvelctlTest, EveryCommandAgainstASimulatedModule) {
    Module module(folder.path(), "COM1");
    ASSERT_TRUE(module.Started());
    const QString wav = dir + "问候.wav";
    ASSERT_TRUE(fixtures::WriteFile(wav, fixtures::Wav(fixtures::SpeechPcm(30000))));
    const QString image = dir + "bin/问候.bin";
    const QString b = "--baud";
    const QString rate = "230400";

    // An empty output or json means that this part isn't checked. The exit status is compared in
    // each case.
    struct Case {
        QStringList arguments;
        int status;
        QString output;  // a line of standard output (success) or standard error (failure)
        QJsonObject json;  // fields the --json document must hold, when given
    };
    // A declined replacement or an unconfirmed format exits with 1, a usage error with 2, a port
    // that can't be opened with 3, a module that fails or doesn't answer with 4, and a file that
    // can't be read or written with 5. The cases on file 5 and on COM9 need nothing set up: slot 5
    // is left empty and no module is started under that name.
    const Case cases[] = {
        {{"convert", wav}, 0, wav + ": 成功导入WAV文件！", {}},
        {{"convert", wav}, 1, wav + ": " + image + " 已存在，未替换", {}},
        {{"convert", wav, "--yes", "--json"}, 0, {}, {{"outcome", "success"}, {"exitStatus", 0}}},
        {{"decode", image, dir + "play.wav"}, 0, "成功：已生成WAV文件：" + dir + "play.wav", {}},
        {{"decode", dir + "none.bin", dir + "x.wav"}, 5, "获取文件信息失败：" + dir + "none.bin", {}},
        {{"detect"}, 0, "230400", {}},
        {{"detect", "--json"}, 0, {}, {{"baud", 230400}, {"outcome", "success"}}},
        {{"download", b, rate, "--slot", "3", image, "--slot", "7", image, "--rapid", "--verify"}, 0,
         "快速下载全部文件成功！", {}},
        {{"download", b, rate, "--slot", "4", image, "--json"}, 0, {},
         {{"outcome", "success"}, {"messages", QJsonArray{"下载一个文件成功！"}}}},
        {{"download", b, rate, "--slot", "1", dir + "none.bin"}, 5, "获取文件信息失败：" + dir + "none.bin", {}},
        {{"dir", b, rate}, 0, "3\t问候.bin\t59", {}},
        {{"dir", "--baud", "auto", "--json"}, 0, {}, {{"count", 3}}},
        {{"play", b, rate, "3", "7", "--repeat", "10"}, 0, "串口播放多文件成功！", {}},
        {{"play", b, rate, "5"}, 4, "串口播放多文件失败：文件异常！", {}},
        {{"info", b, rate, "--json"}, 0, {}, {{"fileCount", 3}, {"freeBlocks", 251}}},
        {{"info", b, rate}, 0, "剩余：251个存储块", {}},
        {{"delete", b, rate, "7"}, 0, "串口删除文件成功！", {}},
        {{"delete", b, rate, "7"}, 1, "串口删除文件失败：模块内没有文件序号7", {}},
        {{"index", b, rate, "--out", dir + "table.bin"}, 0, "串口读索引表成功，请查看\"" + dir + "table.bin\"文件！", {}},
        {{"index", b, rate, "--out", dir + "no/such/table.bin"}, 5,
         "串口读索引表失败：创建输出文件" + dir + "no/such/table.bin异常！", {}},
        {{"format", b, rate}, 1, "串口格式化设备将删除所有已下载的音频文件，继续吗？（未确认：加 --yes 以确认）", {}},
        {{"set-baud", b, rate, "518400"}, 0, "通信速率设置成功！", {}},
        {{"info", b, rate}, 4, "提示：模块在230400波特率下没有应答，可用 --baud auto 查找其速率", {}},
        {{"format", "--baud", "auto", "--yes"}, 0, "串口格式化设备成功！", {}},
        {{"info", "--port", "COM9"}, 3, "串口读存储信息失败：无法访问计算机串口COM9", {}},
        {{"info", "--baud", "9600", "--json"}, 2, {}, {{"outcome", "usage"}, {"exitStatus", 2}, {"kind", "bad-rate"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CtlRun run = Ctl(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        if (!c.output.isEmpty()) {
            // Text is looked for on the stream that belongs to the outcome, and as a whole line. A
            // bare "230400" from detect must therefore stand on its own line, not inside a longer
            // message.
            const QString& stream = c.status == 0 ? run.out : run.err;
            EXPECT_TRUE(stream.split('\n').contains(c.output)) << stream.toStdString();
        }
        if (!c.json.isEmpty()) {
            // The document is read from standard output whatever the exit status: the bad-rate
            // case ends with 2 and still prints its JSON there. A field missing from the document
            // reads as undefined and so fails the comparison. Extra fields are ignored, which lets
            // a case name just the ones it is about.
            const QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8()).object();
            for (auto it = c.json.begin(); it != c.json.end(); ++it)
                EXPECT_EQ(document.value(it.key()), it.value()) << it.key().toStdString();
        }
    }
    // Left by the index case that succeeded; the failing one aimed at a folder that doesn't exist.
    EXPECT_EQ(fixtures::ReadFile(dir + "table.bin").size(), 512);
    // Data alone on standard output, for $(orvelctl ...).
    EXPECT_EQ(Ctl({"detect"}).out, "518400");
    // The format case emptied the module, so slot 3 has to be filled again before the listing, now
    // at the 518400 that set-baud left behind. The option is written with an equals sign here, to
    // cover that form beside the two-word one in the table.
    ASSERT_EQ(Ctl({"download", b, "518400", "--slot=3", image}).status, 0);
    const CtlRun listed = Ctl({"dir", b, "518400"});
    // The listing is compared whole, so the success message must stay on standard error, where a
    // script that captures the output won't pick it up.
    EXPECT_EQ(listed.out, "3\t问候.bin\t59");
    EXPECT_EQ(listed.err, "串口读文件目录成功！");
    // A WAV header of 44 bytes, then 30000 samples of two bytes: 60044 in all.
    EXPECT_EQ(fixtures::ReadFile(dir + "play.wav").size(), 44 + 30000 * 2);
}

// One module going silent must not stop the others. The run as a whole still reports the device
// failure, while the JSON gives an outcome for each port and the images on COM1 and COM3 are
// compared byte for byte.
TEST_F(OrvelctlTest, ThreeModulesAtOnceOneOfWhichFails) {
    Module one(folder.path(), "COM1");
    Module two(folder.path(), "COM2", {"--fault", "silent@40"});  // stops in the first file
    Module three(folder.path(), "COM3");
    ASSERT_TRUE(one.Started() && two.Started() && three.Started());
    const QString first = Image("一", 40000);
    const QString second = Image("二", 16000);
    const CtlRun run = Ctl({"download", "--baud", "230400", "--port", "COM1,COM2,COM3", "--slot", "1",
                         first, "--slot", "2", second, "--json"});
    // Two of three modules succeeded, yet the status is that of the failure: a script can't take a
    // partly done batch for a finished one.
    EXPECT_EQ(run.status, 4);
    const QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8()).object();
    const QJsonArray ports = document.value("ports").toArray();
    // An assertion, because the checks below index three entries. They also rely on the ports
    // standing in the order given to --port.
    ASSERT_EQ(ports.size(), 3);
    EXPECT_EQ(ports[0].toObject().value("outcome").toString(), "success");
    EXPECT_EQ(ports[1].toObject().value("outcome").toString(), "device-failure");
    EXPECT_EQ(ports[1].toObject().value("messages").toArray().first().toString(), "下载全部文件通信失败！");
    EXPECT_EQ(ports[2].toObject().value("outcome").toString(), "success");
    // COM2 is left out: it stopped partway, and what it holds then is no part of this test.
    for (const QString port : {"COM1", "COM3"}) {
        EXPECT_EQ(Stored(port, 1), fixtures::ReadFile(first)) << port.toStdString();
        EXPECT_EQ(Stored(port, 2), fixtures::ReadFile(second)) << port.toStdString();
    }
    // The same three modules again, now with text output and a single file, so the message speaks
    // of one file where the JSON run spoke of all files. Standard output carries the summary that
    // counts and names the modules; standard error carries the message with its port in front.
    const CtlRun text = Ctl({"download", "--baud", "230400", "--port", "COM1,COM2,COM3", "--slot", "1", first});
    EXPECT_EQ(text.out.split('\n'), QStringList({"3个模块中2个写入成功", "未写入COM2：下载一个文件通信失败！"}));
    EXPECT_TRUE(text.err.split('\n').contains("COM2: 下载一个文件通信失败！")) << text.err.toStdString();
}

// The transfer itself succeeds and the module then reports a wrong length, so the failure can come
// from nothing but the check after the download. The 20000 samples take two to a byte, 10000 in
// the image, and the simulator answers 10001.
TEST_F(OrvelctlTest, VerifyCatchesAFileStoredWithAnotherLength) {
    Module module(folder.path(), "COM1", {"--fault", "datalength:4=1"});
    ASSERT_TRUE(module.Started());
    const QString image = Image("hello", 20000);
    const CtlRun run = Ctl({"download", "--baud", "230400", "--slot", "6", image, "--verify"});
    EXPECT_EQ(run.status, 4);
    // No success line may appear before the check is done, although the pages were all accepted by
    // then.
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.split('\n').contains("校验模块文件失败：文件序号6的数据长度不一致（音频文件：10000，模块：10001）"))
        << run.err.toStdString();
    EXPECT_EQ(Stored("COM1", 6), fixtures::ReadFile(image));  // it did arrive; the module says otherwise

    // Among several modules, the failed one is named with what failed: the check.
    Module good(folder.path(), "COM2");
    // The faulty module on COM1 is still running, so this run has one module that passes the check
    // and one that doesn't.
    ASSERT_TRUE(good.Started());
    const CtlRun both = Ctl({"download", "--baud", "230400", "--port", "COM1,COM2", "--slot", "6", image, "--verify"});
    EXPECT_EQ(both.status, 4);
    // The first line of the summary is the count; the second names the port that failed.
    EXPECT_EQ(both.out.split('\n').value(1),
              "未写入COM1：校验模块文件失败：文件序号6的数据长度不一致（音频文件：10000，模块：10001）");
}

// Arguments that cannot mean what they say, refused before any port is opened (in English here,
// as the user's language is).
TEST_F(OrvelctlTest, UsageErrorsNameWhatIsWrong) {
    const QString image = Image("a", 4000);
    ASSERT_TRUE(QDir(dir).mkpath("ports"));
    // The port name is a link to a.wav, so COM7 and the path reach one file by two names. The
    // expected text uses canonicalFilePath, which follows links and is empty for a path that
    // doesn't exist. Nothing here writes a.wav directly: the case relies on Image having left it
    // beside the image.
    ASSERT_TRUE(QFile::link(dir + "a.wav", dir + "ports/COM7"));  // any file stands for the device
    // No module runs in this test: each of these must be settled from the arguments, or at most
    // from what a path points to. In the second case the blank after the comma doesn't make COM2 a
    // different port.
    const struct {
        QStringList arguments;
        QString error;
    } cases[] = {
        {{"download", "--slot", "4", image, "--slot", "4", image}, "slot 4 is given twice"},
        {{"download", "--port", "COM2, COM2", "--slot", "1", image}, "port COM2 is given twice"},
        {{"download", "--port", "COM7," + dir + "a.wav", "--slot", "1", image},
         "ports COM7 and " + dir + "a.wav are the same device " + QFileInfo(dir + "a.wav").canonicalFilePath()},
        {{"dir", "--port", "COM1", "--port", "COM2"}, "--port is given more than once (several modules: --port A,B)"},
        {{"dir", "--port", "COM1,COM2"}, "several ports work for download only"},
        {{"nonsense"}, "unknown command 'nonsense'"},
        {{"play", "300"}, "a file number runs from 1 to 240: 300"},
        {{"download", "--rapid"}, "download needs either --list or --slot"},
        {{"dir", "--port"}, "Missing value after '--port'."},
        {{"dir", "--json=yes"}, "Unexpected value after '--json'."},
        {{"dir", "extra"}, "dir takes no arguments: extra"},
        {{"plan"}, "plan needs one list file"},
        {{"export", "a.lst", "b.lst"}, "export needs one list file"},
        {{"decode", image}, "decode needs an image and the WAV file to write"},
        {{"pack", "a.lst", "out", "more"}, "pack needs a list file and a folder"},
        {{"delete", "--port", "COM7"}, "delete needs one file number"},
        {{"plan", "--baud", "7"}, "the rate must be 115200, 230400, 345600, 518400 or auto: 7"},  // options first
        {{"dir", "--yes"}, "Unknown option 'yes'."},
        {{"convert", "--port", "COM1", dir + "a.wav"}, "Unknown option 'port'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CtlRun run = CtlEnglish(c.arguments);
        EXPECT_EQ(run.status, 2);
        // The whole of standard error is compared, so a usage error is exactly two lines, the
        // reason and the hint. A further message, for instance from a port opened too early, would
        // fail the case.
        EXPECT_EQ(run.err.split('\n'), QStringList({"orvelctl: " + c.error, "Try 'orvelctl --help'."}))
            << run.err.toStdString();
    }
    EXPECT_EQ(Ctl({"--version"}).out, "orvelctl 1.0.0");
    // The help has to agree with the parser: the table above has dir refusing --yes as unknown.
    EXPECT_FALSE(Ctl({"dir", "--help"}).out.contains("--yes"));
}

// Two different refusals. Writing onto the input is a file failure, status 5, which --yes doesn't
// lift, because the image would be lost. An existing file of another kind is merely unconfirmed,
// status 1, and --yes replaces it.
TEST_F(OrvelctlTest, DecodeNeverWritesOverItsInputAndAsksBeforeReplacing) {
    const QString image = Image("hello", 4000);
    const QByteArray bytes = fixtures::ReadFile(image);
    // A link has a different path but leads to the same file, so comparing the two names as text
    // would let the image be overwritten.
    ASSERT_TRUE(QFile::link(image, dir + "link.bin"));
    const QString wav = dir + "out.wav";
    ASSERT_TRUE(fixtures::WriteFile(wav, "keep"));
    const struct {
        QStringList arguments;
        int status;
        QString message;
    } cases[] = {
        {{"decode", image, image}, 5, "写入WAV文件失败：输出文件就是音频文件本身：" + image},
        {{"decode", image, dir + "link.bin", "--yes"}, 5, "写入WAV文件失败：输出文件就是音频文件本身：" + dir + "link.bin"},
        {{"decode", image, wav}, 1, wav + " 已存在，未替换（加 --yes 以替换）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CtlRun run = Ctl(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, c.message);
    }
    // Checked after all the refusals: neither the image, reached directly or through the link, nor
    // the earlier WAV file may have changed.
    EXPECT_EQ(fixtures::ReadFile(image), bytes);
    EXPECT_EQ(fixtures::ReadFile(wav), "keep");
    EXPECT_EQ(Ctl({"decode", image, wav, "--yes"}).status, 0);
    // The four bytes of "keep" are gone and the file is a header of 44 bytes with 4000 samples of
    // two bytes, 8044 in all.
    EXPECT_EQ(fixtures::ReadFile(wav).size(), 44 + 4000 * 2);
}

// plot draws what the decoder gives: the burst dark, silence light, the clipped stretch red.
// A sentence as the module plays several files in a row: the images' samples end to end, a gap
// between them when asked, from the arguments or from a list's numbers as the multi-file play
// takes them.
TEST_F(OrvelctlTest, ListenWritesASentenceEndToEnd) {
    // Three different lengths, one of them odd, so that a swapped order, a lost sample or padding
    // between files shows up as a wrong size or shifted samples.
    const QStringList images{Image("one", 3000), Image("two", 5001), Image("three", 2000)};
    std::vector<int16_t> whole[3];
    for (int i = 0; i < 3; ++i) {
        // The reference samples come from the decoder called in this process. The test thus
        // doesn't assume how many samples an image gives back, just that listen strings together
        // the same ones.
        DecodedImage decoded;
        ASSERT_EQ(DecodeImage(images[i], decoded).outcome, CommandOutcome::kSuccess);
        whole[i] = decoded.samples;
    }
    SlotList slots;
    // In the list, slot 3 holds the first image, 7 the second and 9 the third. The numbers have
    // gaps so that a slot number can't be mistaken for a position.
    slots.Fill(3, images[0], 1);
    slots.Fill(7, images[1], 1);
    slots.Fill(9, images[2], 1);
    const QString list = dir + "sentence.lst";
    ASSERT_FALSE(SaveSlotList(slots, list).Failed());
    const QString wav = dir + "sentence.wav";
    struct Case {
        QStringList arguments;
        int gapMs;
        std::vector<int> order;  // of the images
    };
    // In the last case the numbers 9, 3, 7, 3 become images 2, 0, 1, 0: the order asked for
    // counts, not the order of the slots, and a file may come twice.
    const std::vector<Case> cases = {
        {images, 0, {0, 1, 2}},
        {QStringList{"--gap", "40"} + images, 40, {0, 1, 2}},
        {{"--list", list, "9", "3", "7", "3"}, 0, {2, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The cases share one output file, so from the second on --yes is needed to replace it.
        const CtlRun run = Ctl(QStringList{"listen", "--yes", "--out", wav} + c.arguments);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        std::vector<int16_t> expected;
        for (size_t i = 0; i < c.order.size(); ++i) {
            // The gap stands between two files, not before the first or after the last. At 16
            // samples to the millisecond a gap of 40 ms is 640 zeros, and three images have two of
            // them. A gap of 0 inserts nothing.
            if (i > 0) expected.insert(expected.end(), static_cast<size_t>(c.gapMs) * 16, 0);
            expected.insert(expected.end(), whole[c.order[i]].begin(), whole[c.order[i]].end());
        }
        const QByteArray bytes = fixtures::ReadFile(wav);
        // This has to stop the test on a mismatch: the copy below reads as many bytes as expected,
        // and a shorter file would be read past its end.
        ASSERT_EQ(bytes.size(), 44 + static_cast<qsizetype>(expected.size() * 2));
        std::vector<int16_t> written(expected.size());
        std::memcpy(written.data(), bytes.constData() + 44, written.size() * 2);
        EXPECT_EQ(written, expected);
    }
    // What the module's multi-file play would refuse is refused here too.
    EXPECT_EQ(Ctl({"listen", "--list", list, "1", "2", "3", "4", "5", "6", "7", "8", "9"}).status, 2);
    // File numbers end at 240. Slot 241 can't be in the list either, but the status is 2 and not
    // the 5 of an empty slot, so the range is checked before the list is looked up.
    EXPECT_EQ(Ctl({"listen", "--list", list, "241"}).status, 2);
    // Slot 3 is filled and slot 4 is not. The numbers are well formed, so this is a file failure,
    // not a usage error.
    const CtlRun empty = Ctl({"listen", "--list", list, "3", "4"});
    EXPECT_EQ(empty.status, 5);
    EXPECT_EQ(empty.err.trimmed(), "文件序号4没有音频文件：" + list);
    // And the picture of a sentence.
    EXPECT_EQ(Ctl({"plot", "--yes", images[0], images[1], dir + "sentence.png"}).status, 0);
}

// The picture is judged by counting pixels in the stretches where the sound is known, instead of
// comparing it with a stored image. The rest of the test covers replacing, the limits of --size
// and the choice of format by suffix.
TEST_F(OrvelctlTest, PlotDrawsTheWaveformAsAPicture) {
    ASSERT_TRUE(fixtures::WriteFile(dir + "shape.wav", fixtures::Wav(fixtures::ShapePcm())));
    ASSERT_EQ(Ctl({"convert", dir + "shape.wav"}).status, 0);
    const QString image = dir + "bin/shape.bin";
    const QString png = dir + "shape.png";
    CtlRun run = Ctl({"plot", image, png, "--size", "600x120"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "时长：1.50秒  存储页：48  峰值：0.0 dBFS\n成功：已生成波形图：" + png);
    const QImage picture(png);
    ASSERT_EQ(picture.size(), QSize(600, 120));
    int darkOutside = 0, darkInside = 0, redInside = 0;
    for (int x = 0; x < picture.width(); ++x) {
        // The first sample that the column stands for. A second and a half at 16 kHz over 600
        // columns is about 40 samples a column, so the 80 samples skipped after a sound are about
        // two columns.
        const int sample = x * fixtures::shape::kSamples / picture.width();
        const bool burst = sample >= fixtures::shape::kBurstStart && sample < fixtures::shape::kBurstEnd;
        const bool clip = sample >= fixtures::shape::kClipStart && sample < fixtures::shape::kClipEnd;
        // The decoder settles within a few milliseconds after a sound.
        const auto after = [sample](int end) { return sample >= end && sample < end + 80; };
        const bool settling = after(fixtures::shape::kBurstEnd) || after(fixtures::shape::kClipEnd);
        if (settling) continue;
        for (int y = 0; y < picture.height(); ++y) {
            const QColor pixel = picture.pixelColor(x, y);
            // Rows within 6 of the middle are left out of both counts, so a line drawn there
            // through silence doesn't count as dark. The clipped stretch falls under darkOutside:
            // its red has to be light enough not to pass for the burst's colour.
            const bool dark = pixel.lightness() < 100;
            (burst ? darkInside : darkOutside) += dark && std::abs(y - picture.height() / 2) > 6;
            redInside += clip && pixel.red() > pixel.green() + 30;
        }
    }
    // In a picture 120 high, half full scale is 30 rows each way. Without the 6 near the middle
    // that leaves about 24 above and 24 below, 48 a column; asking for 40 leaves room for the
    // edges of the wave.
    EXPECT_GT(darkInside, 200 * 40);  // the burst's 200 columns, half full scale each way
    EXPECT_EQ(darkOutside, 0);
    // The clipped stretch is 100 columns wide and reaches over the full height of 120. Nine tenths
    // of that, 10800 pixels, must be red.
    EXPECT_GT(redInside, 100 * 120 * 9 / 10);

    run = Ctl({"plot", image, png});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, png + " 已存在，未替换（加 --yes 以替换）");
    EXPECT_EQ(Ctl({"plot", image, png, "--yes"}).status, 0);
    // Without --size the picture is 1000 by 250. The file was 600 by 120 before, so this also
    // shows that --yes really replaced it.
    EXPECT_EQ(QImage(png).size(), QSize(1000, 250));
    EXPECT_EQ(Ctl({"plot", dir + "shape.wav", dir + "x.png"}).err, "发现文件数据异常：" + dir + "shape.wav");
    // The last three sizes are each one pixel outside a single limit: width 4096, height 2160,
    // width 16. The first is outside on both sides, with a height that must be refused before any
    // picture of that size is made.
    for (const char* size : {"10x5000000", "4097x250", "1000x2161", "15x250"}) {
        EXPECT_EQ(Ctl({"plot", image, dir + "x.png", "--size", size}).err.split('\n').value(0),
                  QStringLiteral("orvelctl: --size is WIDTHxHEIGHT, from 16x16 to 4096x2160 pixels: ") + size);
    }
    // The WAV file given as an image and the refused sizes were all aimed at this name.
    EXPECT_FALSE(QFile::exists(dir + "x.png"));

    // The name's suffix says the format; no other is written, nor anything at all.
    const struct {
        QString name;
        QString size;
        QByteArray format;  // as Qt reads the file back
    } formats[] = {{"x.jpg", "4096x2160", "jpeg"}, {"x.JPEG", "600x120", "jpeg"},
                   {"x.bmp", "600x120", "bmp"}, {"x.png", "600x120", "png"}};
    // The first entry is the largest size allowed, so the limits are tested from the inside too.
    // The suffix counts in capitals as well.
    for (const auto& f : formats) {
        run = Ctl({"plot", image, dir + f.name, "--size", f.size});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        QImageReader reader(dir + f.name);
        // Otherwise the reader would go by the suffix as well, and a PNG written under the name
        // x.bmp could pass.
        reader.setDecideFormatFromContent(true);
        EXPECT_EQ(reader.format(), f.format) << f.name.toStdString();
        EXPECT_EQ(QStringLiteral("%1x%2").arg(reader.size().width()).arg(reader.size().height()), f.size);
    }
    // The last name is the input image itself. With --yes given, the refusal of its suffix is what
    // keeps it from being replaced, and the check after the loop makes sure it is still there.
    for (const QString& name : {dir + "x.gif", dir + "x", image}) {
        run = Ctl({"plot", image, name, "--yes"});
        EXPECT_EQ(run.status, 2) << name.toStdString();
        EXPECT_EQ(run.err.split('\n').value(0),
                  "orvelctl: plot writes PNG, JPEG or BMP (.png, .jpg, .jpeg, .bmp): " + name);
    }
    EXPECT_FALSE(QFile::exists(dir + "x.gif") || QFile::exists(dir + "x"));
    EXPECT_TRUE(QFile::exists(image));
}

// The format takes 65,535 pages; an empty module 65,024.
TEST_F(OrvelctlTest, ConvertWarnsOfAnImageNoEmptyModuleHolds) {
    const QString wav = dir + "long.wav";
    // Two samples go to a byte, so 33292673 samples need over 16646336 bytes. The 65024 pages of
    // an empty module hold 65024 × 256 = 16646144, which makes this recording one page too long
    // for a module but still within the format.
    ASSERT_TRUE(fixtures::WriteFile(wav, fixtures::Wav(QByteArray(33292673 * 2, '\0'))));
    const CtlRun run = Ctl({"convert", wav});
    // A warning, not a failure: the image is written in full and the status stays 0.
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.split('\n').contains("警告：音频文件有65025页，空模块最多可容纳65024页，无法下载"))
        << run.out.toStdString();
    EXPECT_EQ(QFileInfo(dir + "bin/long.bin").size(), 65025 * 256);
}

// Any recording: converted with a report, unless it is what the window's import takes and no
// option asks for more; --strict refuses as the import does.
TEST_F(OrvelctlTest, ConvertTakesAnyRecordingAndReportsHow) {
    const QString plain = dir + "plain.wav";
    ASSERT_TRUE(fixtures::WriteFile(plain, fixtures::Wav(fixtures::SpeechPcm(16000))));
    const QString stereo = dir + "stereo.wav";
    const QString mp3 = dir + "memo.mp3";
    // The stereo file is the same speech at 44100 Hz and 18 dB quieter, with the one channel
    // copied to both. It gives the converter something to do on rate, channels and level, and
    // leaves room for gain when a loudness is asked for. The MP3 is made from it and keeps these
    // properties.
    ASSERT_TRUE(fixtures::Ffmpeg({"-i", plain, "-ar", "44100", "-af", "volume=-18dB,pan=stereo|c0=c0|c1=c0", stereo}));
    ASSERT_TRUE(fixtures::Ffmpeg({"-i", stereo, mp3}));

    CtlRun run = Ctl({"convert", plain, "--json"});
    QJsonObject file = QJsonDocument::fromJson(run.out.toUtf8())["files"][0].toObject();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(file["conversion"], "exact");
    EXPECT_EQ(file["message"], "成功导入WAV文件！");
    const QByteArray exact = fixtures::ReadFile(dir + "bin/plain.bin");
    // Naming the standard encoder asks for nothing beyond the import, so the bytes must be the
    // same. A separate folder avoids the question about the existing image.
    EXPECT_EQ(Ctl({"convert", plain, "--encoder", "standard", "--out", dir + "again"}).status, 0);
    EXPECT_EQ(fixtures::ReadFile(dir + "again/plain.bin"), exact);

    run = Ctl({"convert", stereo});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.contains("格式：pcm_s16le，44100Hz，立体声，1.0秒 → 16000Hz单声道")) << run.out.toStdString();
    // Although the source is 18 dB down, its level is left alone unless an option asks for more.
    EXPECT_TRUE(run.out.contains("增益：+0.0dB")) << run.out.toStdString();

    run = Ctl({"convert", mp3, "--loudness", "-16", "--encoder", "search", "--json"});
    EXPECT_EQ(run.status, 0) << run.out.toStdString();
    file = QJsonDocument::fromJson(run.out.toUtf8())["files"][0].toObject();
    const QJsonObject report = file["report"].toObject();
    EXPECT_EQ(file["conversion"], "converted");
    EXPECT_EQ(report["codec"], "mp3");
    EXPECT_EQ(report["channels"], 2);
    EXPECT_EQ(report["rate"], 44100);
    EXPECT_EQ(report["encoder"], "search");
    EXPECT_NEAR(report["loudnessLufs"].toDouble(), -16, 0.5);
    // No --peak was given, so the ceiling of -1 dBFS is what applies by default; the 0.01 allows
    // for rounding.
    EXPECT_LE(report["peakDbfs"].toDouble(), -1 + 0.01);
    EXPECT_GT(report["gainDb"].toDouble(), 0);
    EXPECT_EQ(report["clippedSamples"], 0);
    // A missing field would read as 0 in the next line and could agree with another missing one,
    // so its presence is checked first.
    EXPECT_TRUE(report["peaksHeld"].isDouble());
    // The count of peaks held and the amount they were held by must tell the same story: both zero
    // or both above it.
    EXPECT_EQ(report["peaksHeld"].toInt() > 0, report["peaksHeldDb"].toDouble() > 0);

    // A 16 kHz WAV with silence at both ends is converted, not imported, when trimmed.
    const QString padded = dir + "padded.wav";
    // 8000 zero samples are 0.5 s at the start and 12000 are 0.75 s at the end. Less the 30 ms
    // kept as a margin, 0.47 s and 0.72 s are trimmed. The text check stops after the first
    // decimal of the end, and the JSON run below checks both numbers with a tolerance.
    ASSERT_TRUE(fixtures::WriteFile(
        padded, fixtures::Wav(QByteArray(8000 * 2, '\0') + fixtures::SpeechPcm(16000) + QByteArray(12000 * 2, '\0'))));
    run = Ctl({"convert", padded, "--trim"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.contains("裁剪：开头0.47秒，结尾0.7")) << run.out.toStdString();
    // The run before wrote padded.bin, hence --yes.
    run = Ctl({"convert", padded, "--trim", "--yes", "--json"});
    file = QJsonDocument::fromJson(run.out.toUtf8())["files"][0].toObject();
    EXPECT_EQ(file["conversion"], "converted");
    // The margin of 30 ms at each end, within 20 ms.
    EXPECT_NEAR(file["report"].toObject()["trimmedStart"].toDouble(), 0.47, 0.02);
    EXPECT_NEAR(file["report"].toObject()["trimmedEnd"].toDouble(), 0.72, 0.02);

    // Recordings that can't be taken end with 5 and name the file; options that can't be met end
    // with 2. The cases with --strict and plain.wav show that the combination is refused even for
    // a file the import would take.
    const struct {
        QStringList arguments;
        int status;
        QString error;  // the first line of standard error
    } cases[] = {
        {{"convert", "--strict", stereo}, 5, stereo + ": 不是单声道的WAV文件！"},
        {{"convert", "--strict", mp3}, 5, mp3 + ": 不是有效的WAV文件！"},
        {{"convert", dir + "none.mp3"}, 5, dir + "none.mp3: 打开录音文件失败，文件不存在：" + dir + "none.mp3"},
        {{"convert", "--encoder", "fast", mp3}, 2, "orvelctl: --encoder is standard or search: fast"},
        {{"convert", "--loudness", "loud", mp3}, 2, "orvelctl: --loudness runs from -70 to 0: loud"},
        {{"convert", "--peak", "3", mp3}, 2, "orvelctl: --peak runs from -60 to 0: 3"},
        {{"convert", "--strict", "--loudness", "-16", mp3}, 2,
         "orvelctl: --strict converts as the window's import does: no --loudness, --peak, --trim or --encoder search"},
        {{"convert", "--strict", "--trim", plain}, 2,
         "orvelctl: --strict converts as the window's import does: no --loudness, --peak, --trim or --encoder search"},
        {{"convert", "--max-gain", "-3", mp3}, 2, "orvelctl: --max-gain runs from 0 to 120: -3"},
        {{"convert", "--dehum", "55", mp3}, 2, "orvelctl: --dehum is 50 or 60: 55"},
        {{"convert", "--strict", "--denoise", plain}, 2,
         "orvelctl: --strict converts as the window's import does: no --dehum or --denoise"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        run = Ctl(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err.split('\n').value(0), c.error) << run.err.toStdString();
    }
}

// A phone's pause becomes silence without a word; damaged packets become silence too, with a
// warning that says where, and its kind beside the seconds in JSON.
TEST_F(OrvelctlTest, ConvertFillsPausesAndDamageWithSilence) {
    const QString amr = dir + "call.amr";
    // AMR frames last 20 ms. The 50 frames of the call and the inserted 1, 9 and 3 make 63, or
    // 1.26 s. The last three are the damaged ones: they start at 0.7 s, after 35 frames (25 of the
    // call, 1 and 9), and end at 0.76 s.
    ASSERT_TRUE(fixtures::WriteFile(amr, fixtures::Amr(false, 50, fixtures::AmrFrames(8, 5) + fixtures::AmrFrames(15, 0, 9) +
                                                             fixtures::AmrFrames(14, 0, 3))));
    const CtlRun run = Ctl({"convert", amr, "--json"});
    ASSERT_EQ(run.status, 0) << run.out.toStdString();
    const QJsonDocument json = QJsonDocument::fromJson(run.out.toUtf8());
    const QJsonObject report = json["files"][0]["report"].toObject();
    EXPECT_DOUBLE_EQ(report["sourceSeconds"].toDouble(), 1.26);
    // The nine frames of the pause are not counted as skipped, just the three damaged ones.
    EXPECT_EQ(report["skippedPackets"], 3);
    // The text rounds to a tenth, so 0.76 shows as 0.8; the JSON below keeps 0.7 and 0.76.
    const QString warning = "警告：第0.7–0.8秒无法解码，已以静音填充";
    // The array is compared whole: the pause must not add a warning of its own, and the three
    // damaged frames in a row make one stretch of 0.06 s, not three.
    EXPECT_EQ(report["warnings"].toArray(),
              (QJsonArray{QJsonObject{{"kind", "undecodable-audio-filled"},
                                      {"message", warning},
                                      {"seconds", 0.06},
                                      {"stretches", QJsonArray{QJsonObject{{"from", 0.7}, {"to", 0.76}}}}}}));
    EXPECT_TRUE(json["messages"].toArray().contains(warning)) << run.out.toStdString();
}

// convert writes nothing it cannot stand by: two recordings of one name are refused before
// anything is written, a failure names no image, and a folder made for it goes again. Every
// --json run prints one document, also when its options are wrong.
TEST_F(OrvelctlTest, ConvertWritesOnlyWhatItReports) {
    ASSERT_TRUE(QDir(dir).mkpath("a") && QDir(dir).mkpath("b"));
    const QByteArray wav = fixtures::Wav(fixtures::SpeechPcm(4000));
    ASSERT_TRUE(fixtures::WriteFile(dir + "a/zh.wav", wav) && fixtures::WriteFile(dir + "b/zh.wav", wav));
    CtlRun run = Ctl({"convert", dir + "a/zh.wav", dir + "b/zh.wav"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.split('\n').value(0), "orvelctl: " + dir + "a/zh.wav and " + dir +
                                                  "b/zh.wav would both become zh.bin: convert them into "
                                                  "different folders (--out)");
    // The clash of names is found before the output folder is made.
    EXPECT_FALSE(QFileInfo::exists(dir + "bin"));

    const QString garbage = dir + "garbage.mp3";
    ASSERT_TRUE(fixtures::WriteFile(garbage, QByteArray(4096, 'x')));
    // Two levels of folder that don't exist yet. Both are made for this run, so the failure has to
    // take away out as well as deep, which is why the check below is on the upper one.
    run = Ctl({"convert", "--json", "--out", dir + "out/deep", garbage});
    EXPECT_EQ(run.status, 5);
    const QJsonObject file = QJsonDocument::fromJson(run.out.toUtf8())["files"][0].toObject();
    EXPECT_EQ(file["outcome"], "file-failure");
    // The reason in the user's words, FFmpeg's beside it.
    EXPECT_EQ(file["message"], "无法读取录音文件：" + garbage + "（不是可识别的录音文件）");
    EXPECT_EQ(file["detail"], "Invalid argument");
    // isNull is false for a field that isn't there, so image and conversion must be present and
    // null.
    EXPECT_TRUE(file["image"].isNull());
    EXPECT_TRUE(file["conversion"].isNull());
    EXPECT_FALSE(QFileInfo::exists(dir + "out"));

    // Three ways to go wrong at different points: an unknown option, a clash between file names
    // and an unknown command. The --json must be honoured in each, even where it comes after the
    // wrong word.
    for (const QStringList& arguments : {QStringList{"convert", "--json", "--bogus", garbage},
                                         QStringList{"convert", "--json", dir + "a/zh.wav", dir + "b/zh.wav"},
                                         QStringList{"bogus", "--json"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        run = Ctl(arguments);
        QJsonParseError error{};
        const QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8(), &error).object();
        // The parser also reports text after the end of a document, so a second document or a
        // stray line on standard output fails here.
        EXPECT_EQ(error.error, QJsonParseError::NoError) << run.out.toStdString();
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(document["outcome"], "usage");
        EXPECT_EQ(document["exitStatus"], 2);
        EXPECT_FALSE(document["error"].toString().isEmpty());
        // With --json the error is in the document and isn't repeated on standard error.
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
}

// A conversion that cannot have the threads it needs fails with its message and kind, writes
// nothing, and orvelctl ends as it always does. No thread's stack fits in the address space
// under this stack limit: a thread is refused as it would be when the system runs out.
TEST_F(OrvelctlTest, AConversionWithoutThreadsFailsWithItsKind) {
    // 2 to the power 50 bytes, a pebibyte. On Linux the C library takes the soft stack limit as
    // the default stack size of a new thread, so creating one fails.
    constexpr rlim_t kNoThreadFits = rlim_t{1} << 50;
    rlimit stack{};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &stack), 0);
    // A process may raise its soft limit no further than the hard one. With a lower hard limit the
    // call in the child would fail, threads would start as usual and the test would prove nothing,
    // so it is skipped.
    if (stack.rlim_max != RLIM_INFINITY && stack.rlim_max < kNoThreadFits) GTEST_SKIP() << "stack limit held low";
    const QString wav = dir + "speech.wav";
    ASSERT_TRUE(fixtures::WriteFile(wav, fixtures::Wav(fixtures::SpeechPcm(16000))));
    QProcess ctl;
    ctl.setWorkingDirectory(folder.path());
    // This runs in the child before orvelctl is loaded, and the limit carries over into it. The
    // test process keeps its own limit and can go on making threads.
    ctl.setChildProcessModifier([stack] {
        const rlimit huge{kNoThreadFits, stack.rlim_max};
        setrlimit(RLIMIT_STACK, &huge);
    });
    // The recording is one the plain import takes; asking for the search encoder makes it a real
    // conversion.
    ctl.start(QStringLiteral(ORVELCTL), {"convert", "--encoder", "search", "--json", wav});
    const CtlRun run = Finish(ctl);
    EXPECT_EQ(run.status, 5) << run.err.toStdString();
    const QJsonObject file = QJsonDocument::fromJson(run.out.toUtf8())["files"][0].toObject();
    EXPECT_EQ(file["outcome"], "file-failure");
    EXPECT_EQ(file["kind"], "conversion-failed");
    EXPECT_EQ(file["message"], "转换失败，未生成输出文件：" + wav);
    // The detail's wording is the system's, so it is merely required to be there.
    EXPECT_FALSE(file["detail"].toString().isEmpty());
    EXPECT_TRUE(file["image"].isNull());
    // Hidden files are listed too, so a temporary file under a dotted name would be noticed. A
    // folder that doesn't exist lists as empty, so it may be there or not.
    EXPECT_TRUE(QDir(dir + "bin").entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// What the libraries say to themselves (Qt's sound back end finding no sound server) stays off
// the terminal: standard error carries the command's own message alone.
TEST_F(OrvelctlTest, LibrariesKeepQuietOnTheTerminal) {
    QProcess ctl;
    ctl.setWorkingDirectory(folder.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A socket path in the test's own folder where nothing listens: the connection fails even on a
    // machine that has a sound server running.
    environment.insert("PULSE_SERVER", "unix:" + dir + "no-sound-server");
    ctl.setProcessEnvironment(environment);
    ctl.start(QStringLiteral(ORVELCTL), {"listen", "--list-devices"});
    const CtlRun run = Finish(ctl);
    EXPECT_EQ(run.status, 4);
    EXPECT_EQ(run.err.split('\n').size(), 1) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("PulseAudio")) << run.err.toStdString();
}

// Without its plug-ins orvelctl still starts and talks to modules; the commands that need one
// say so and write nothing.
TEST_F(OrvelctlTest, ACommandWhosePluginIsMissingSaysSo) {
    ASSERT_TRUE(QDir(dir).mkpath("wave"));
    // A FLAC file at 22050 Hz is nothing the WAV import could take, so convert needs its plug-in.
    // This needs sox on the machine; without it the test stops here.
    ASSERT_EQ(QProcess::execute("sox", {"-n", "-r", "22050", dir + "wave/tone.flac", "synth", "0.2", "sine", "440"}), 0);
    struct Case {
        QStringList arguments;
        const char* message;
    };
    // The image given to plot doesn't exist, and the message is still about the plug-in: loading
    // it comes before the file is opened.
    for (const Case& c : {Case{{"convert", dir + "wave/tone.flac"}, "无法加载录音转换组件，未生成输出文件："},
                          Case{{"plot", dir + "bin/none.bin", dir + "none.png"}, "无法加载声音组件："}}) {
        QProcess ctl;
        ctl.setWorkingDirectory(folder.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("ORVEL_PLUGIN_DIR", dir + "no-plugins");
        ctl.setProcessEnvironment(environment);
        ctl.start(QStringLiteral(ORVELCTL), c.arguments);
        const CtlRun run = Finish(ctl);
        EXPECT_EQ(run.status, 5) << c.arguments.join(' ').toStdString();
        // The two streams are joined, so the test doesn't fix which of them carries the message.
        EXPECT_TRUE((run.out + run.err).contains(QString::fromUtf8(c.message))) << (run.out + run.err).toStdString();
    }
    EXPECT_TRUE(QDir(dir + "bin").entryList(QDir::Files).isEmpty());
    EXPECT_EQ(Ctl({"--version"}).status, 0);
}

// COM1 is a link to the simulator's pseudo-terminal: held under one name, the device is busy
// under the other.
TEST_F(OrvelctlTest, ADeviceHeldUnderOneNameIsBusyUnderAnother) {
    Module module(folder.path(), "COM1");
    ASSERT_TRUE(module.Started());
    // The path with links followed, the terminal device itself. Both names are used below in both
    // roles.
    const QString device = QFileInfo(dir + "ports/COM1").canonicalFilePath();
    ASSERT_TRUE(device.startsWith("/dev/"));
    for (const auto& [held, asked] : {std::pair<QString, QString>{"COM1", device}, {device, "COM1"}}) {
        SCOPED_TRACE(held.toStdString());
        // Declared inside the loop so that the port is given up at the end of each pass. The
        // second pass opens the same device again, and the last check needs it free.
        QtSerialPort holder(dir);
        ASSERT_TRUE(holder.Open(held, 230400));
        const CtlRun run = Ctl({"info", "--baud", "230400", "--port", asked});
        EXPECT_EQ(run.status, 3);
        // A COM name is followed by the path it stands for in brackets; a path given directly is
        // shown as it is.
        const QString where = asked == device ? device : "COM1（" + dir + "ports/COM1）";
        EXPECT_EQ(run.err.split('\n'), QStringList({"串口读存储信息失败：无法访问计算机串口" + asked,
                                                    where + "：串口正被其他程序使用"}));
    }
    // The same command now succeeds, so the refusals came from the holder and not from the device
    // path.
    EXPECT_EQ(Ctl({"info", "--baud", "230400", "--port", device}).status, 0);
}

// A port that cannot be opened says why in its line, in our words; Qt's own go to JSON only.
TEST_F(OrvelctlTest, APortThatDoesNotOpenGivesQtsWordsAsDetail) {
    // /dev/null exists and can be opened as a file, but isn't a terminal, so the refusal is about
    // its kind and not about a missing port or access.
    const CtlRun info = Ctl({"info", "--baud", "230400", "--port", "/dev/null", "--json"});
    EXPECT_EQ(info.status, 3);
    const QJsonObject document = QJsonDocument::fromJson(info.out.toUtf8()).object();
    EXPECT_EQ(document["messages"].toArray().toVariantList(),
              QVariantList({"串口读存储信息失败：无法访问计算机串口/dev/null", "/dev/null：不是串口设备"}));
    EXPECT_FALSE(document["detail"].toString().isEmpty()) << info.out.toStdString();

    const CtlRun download = Ctl({"download", "--slot", "1", Image("hello", 3000), "--baud", "230400",
                                 "--port", "/dev/null", "--json"});
    EXPECT_EQ(download.status, 3);
    const QJsonObject port = QJsonDocument::fromJson(download.out.toUtf8())["ports"][0].toObject();
    EXPECT_EQ(port["messages"].toArray().last(), "/dev/null：不是串口设备");
    // For download the detail sits with its port, for info at the top of the document. The cause
    // is the same, so the text must be too.
    EXPECT_EQ(port["detail"], document["detail"]);
}

// A write that fails after its begin was accepted leaves no file the directory calls whole; a
// refused begin says that the earlier file is gone.
TEST_F(OrvelctlTest, AFailedDownloadLeavesNoFileThatLooksWhole) {
    const QString image = Image("hello", 40000);  // 79 pages
    // In the first case a page is refused and the partial file can be deleted. In the second the
    // begin is refused, so nothing new was stored, but the earlier file is gone. In the third the
    // module is no longer there to delete anything, and the message has to say that the incomplete
    // file stays.
    const struct {
        QStringList fault;
        int status;
        QStringList messages;  // after the first
    } cases[] = {
        {{"--fault", "checksum:0x06@30"}, 4, {"模块中原有的文件序号5已删除", "文件序号5写入不完整，已从模块删除"}},
        {{"--fault", "status:0x05=2"}, 4,
         {"模块中原有的文件序号5已删除", "文件序号5的音频文件有79页（空模块可容纳65024页）"}},
        {{"--fault", "disconnect:0x06@30"}, 4,
         {"模块中原有的文件序号5已删除", "模块中的文件序号5写入不完整（模块未应答，未能删除）"}},
    };
    int port = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault.join(' ').toStdString());
        // A new port for each case, COM1 to COM3, and with it a new module folder, so no case sees
        // what another left.
        const QString name = QStringLiteral("COM%1").arg(port++);
        ASSERT_TRUE(QDir(dir).mkpath("module-" + name));
        // Written before the module starts, so slot 5 is taken when the download begins. Without
        // an earlier file there would be no message about its deletion.
        ASSERT_TRUE(fixtures::WriteFile(dir + "module-" + name + "/005.bin", fixtures::ReadFile(image)));
        Module module(folder.path(), name, c.fault);
        ASSERT_TRUE(module.Started());
        const CtlRun run = Ctl({"download", "--port", name, "--baud", "230400", "--slot", "5", image});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err.split('\n').mid(1), c.messages) << run.err.toStdString();
        // After the disconnect the module can't answer dir, so there is no listing to check.
        if (!c.fault.join(' ').startsWith("--fault disconnect")) {
            const CtlRun listed = Ctl({"dir", "--port", name, "--baud", "230400"});
            EXPECT_EQ(listed.status, 0);
            // Empty means that neither the earlier file nor part of the new one is listed.
            EXPECT_TRUE(listed.out.isEmpty()) << listed.out.toStdString();
        }
    }
}

// An interrupt in the middle of a download has to end in an orderly way: the partial file is
// deleted from the module, the JSON document is still printed, and the port can be used again at
// once.
TEST_F(OrvelctlTest, CtrlCStopsADownloadCleansUpAndSaysSo) {
    // --verbose makes the simulator print the frames that the wait below looks for. The delay
    // slows it down, so the 79 pages aren't through before the signal arrives.
    Module module(folder.path(), "COM1", {"--verbose", "--fault", "delay:0x06=3"});
    ASSERT_TRUE(module.Started());
    const QString image = Image("hello", 40000);
    QProcess ctl;
    ctl.setWorkingDirectory(folder.path());
    ctl.start(QStringLiteral(ORVELCTL), {"download", "--baud", "230400", "--slot", "5", image, "--json"});
    // The signal must come after page data has been sent. Earlier there would be no incomplete
    // file, and so no deletion to report.
    ASSERT_TRUE(module.WaitForOutput("<- PAGE_DATA"));
    ::kill(static_cast<pid_t>(ctl.processId()), SIGINT);
    const CtlRun run = Finish(ctl);
    // The shell's convention for a process ended by a signal: 128 plus 2, the number of SIGINT.
    EXPECT_EQ(run.status, 130);
    const QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8()).object();
    EXPECT_EQ(document.value("outcome").toString(), "interrupted");
    EXPECT_EQ(document.value("exitStatus").toInt(), 130);
    const QJsonArray messages = document.value("ports").toArray().first().toObject().value("messages").toArray();
    EXPECT_EQ(messages, QJsonArray({"下载一个文件已中断！", "文件序号5写入不完整，已从模块删除"}));
    // The port and its lock are free again, and the module holds no file 5.
    const CtlRun listed = Ctl({"dir", "--baud", "230400"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_TRUE(listed.out.isEmpty()) << listed.out.toStdString();
}

}  // namespace
