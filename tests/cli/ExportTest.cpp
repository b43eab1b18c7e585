// orvelctl export (a set described for firmware) and frame play (the bytes the module receives).
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <vector>

#include "AudioFixtures.h"
#include "CliFixtures.h"
#include "CliUi.h"
#include "Playback.h"
#include "SimulatedPort.h"
#include "SlotList.h"
#include "SlotListFile.h"

namespace {

// Checks the descriptions that export writes for a set of images (CSV, JSON and a C header) and
// the playback frame that frame play prints. One table of slots, names and page counts drives the
// export tests: the fixture writes the images and the list, and the expected hashes and lengths
// are worked out from the files and page counts. The C header is checked by giving a real compiler
// a source that compiles only if its values are right. The frame tests need no files; they send
// the same request through PlayCommand to a simulated module and compare the bytes it received
// with the printed ones.
struct Listed {
    int slot;
    QString base;        // the image is <base>.bin
    int pages;
    QString identifier;  // what the C header calls it
};

// Names that each test a rule of the C names; pages that test the blocks' rounding.
const std::vector<Listed> kSet{
    {1, "hello", 1, "HELLO"},
    {2, QStringLiteral("你好"), 256, "VOICE_FILE_2"},
    {3, "3rd-chime", 257, "VOICE_3RD_CHIME"},
    {4, "a-b", 2, "A_B"},
    {5, "a_b", 3, "A_B_5"},
    {6, "door open, \"now\"", 4, "DOOR_OPEN___NOW_"},
    {7, "hello_ms", 6, "HELLO_MS_7"},  // HELLO_MS is hello's length
    {240, "voice_file_2", 5, "VOICE_FILE_2_240"},
};

// List must run before Sha or SetSha, because these hash the images that List has written into the
// test's folder.
class ExportTest : public CliTest {
protected:
    QString List() {
        SlotList slots;
        for (const Listed& file : kSet) {
            const QString image = dir + file.base + ".bin";
            EXPECT_TRUE(fixtures::WriteValidImage(image, file.pages));
            slots.Fill(file.slot, image, file.pages);
        }
        const QString path = dir + "set.lst";
        EXPECT_FALSE(SaveSlotList(slots, path).Failed());
        return path;
    }
    QByteArray Sha(const QString& base) {
        return QCryptographicHash::hash(fixtures::ReadFile(dir + base + ".bin"), QCryptographicHash::Sha256).toHex();
    }
    // Worked out here, not by the program's SetSha256: "number sha256\n" per file.
    QString SetSha() {
        QByteArray lines;
        // The order of the lines counts in the hash, so kSet has to stay sorted by slot. The last
        // line ends with a newline as well.
        for (const Listed& file : kSet) lines += QByteArray::number(file.slot) + ' ' + Sha(file.base) + '\n';
        return QString::fromLatin1(QCryptographicHash::hash(lines, QCryptographicHash::Sha256).toHex());
    }
    // 1 page gives (256 - 64) * 2 / 16000 = 0.024 seconds, 257 pages 8.216.
    static double Seconds(int pages) { return (pages * 256 - 64) * 2 / 16000.0; }
};

TEST_F(ExportTest, CsvAndJsonDescribeEveryFileAndTheSet) {
    const QString list = List();
    const CtlRun csv = Ctl({"export", list});
    ASSERT_EQ(csv.status, 0) << csv.err.toStdString();
    QStringList expected{"number,name,pages,blocks,seconds,sha256"};
    for (const Listed& file : kSet) {
        // One name in the set holds a comma, and quotes too: CSV puts the whole field in quotes
        // and doubles those inside it.
        const QString name = file.base.contains(',') ? "\"door open, \"\"now\"\".bin\"" : file.base + ".bin";
        // A block holds 256 pages and a started one counts as whole: 256 pages are 1 block, 257
        // are 2. The set has nothing longer, so the choice between 1 and 2 is enough.
        expected << QStringLiteral("%1,%2,%3,%4,%5,%6")
                        .arg(file.slot)
                        .arg(name)
                        .arg(file.pages)
                        .arg(file.pages > 256 ? 2 : 1)
                        .arg(Seconds(file.pages))
                        .arg(QString::fromLatin1(Sha(file.base)));
    }
    // The closing row has "set" in the number column, leaves name, pages, blocks and seconds
    // empty, and puts the hash of the set in the sixth column.
    expected << "set,,,,," + SetSha();
    EXPECT_EQ(csv.out.split('\n'), expected);

    const CtlRun json = Ctl({"export", list, "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    const QJsonObject document = QJsonDocument::fromJson(json.out.toUtf8()).object();
    EXPECT_EQ(document.value("set").toString(), SetSha());
    const QJsonArray files = document.value("files").toArray();
    ASSERT_EQ(files.size(), static_cast<int>(kSet.size()));
    for (size_t i = 0; i < kSet.size(); ++i) {
        const QJsonObject file = files[static_cast<int>(i)].toObject();
        EXPECT_EQ(file.value("number").toInt(), kSet[i].slot);
        EXPECT_EQ(file.value("name").toString(), kSet[i].base + ".bin");
        EXPECT_EQ(file.value("blocks").toInt(), kSet[i].pages > 256 ? 2 : 1);
        EXPECT_DOUBLE_EQ(file.value("seconds").toDouble(), Seconds(kSet[i].pages));
        EXPECT_EQ(file.value("sha256").toString(), QString::fromLatin1(Sha(kSet[i].base)));
    }
}

// The header compiles as strict C99 and as C++, included twice, and each name stands for its
// number, length and pages; with a script, a name that is not ASCII takes its row's id.
TEST_F(ExportTest, TheCHeaderCompilesWithAUniqueNamePerFile) {
    const QString list = List();
    const QString script = dir + "script.csv";
    // Row 1 has an id that must be ignored, because hello is already usable as a C name. Row 2
    // supplies the id for a name that is not ASCII, and row 3 leaves its id empty, so file 3 keeps
    // VOICE_3RD_CHIME.
    ASSERT_TRUE(fixtures::WriteFile(script, QStringLiteral("number,name,text,id\n"
                                                           "1,hello,hello,IGNORED_FOR_ASCII\n"
                                                           "2,你好,你好,GREETING\n"
                                                           "3,3rd-chime,chime,\n")
                                                .toUtf8()));
    // The script changes the name of file 240 as well. Without it, file 2 takes VOICE_FILE_2 and
    // voice_file_2 has to add its number; once file 2 is GREETING, VOICE_FILE_2 is free for file
    // 240.
    const struct {
        std::vector<QString> extra;
        QString second;  // what file 2 is called
        QString last;    // and file 240, named voice_file_2
    } runs[] = {{{}, "VOICE_FILE_2", "VOICE_FILE_2_240"}, {{"--script", script}, "GREETING", "VOICE_FILE_2"}};
    for (const auto& r : runs) {
        const QString header = dir + "voices.h";
        // Both runs write the same voices.h, so the second needs --yes to replace the header of
        // the first.
        QStringList arguments{"export", list, "--format", "c", "--out", header, "--yes"};
        for (const QString& extra : r.extra) arguments << extra;
        const CtlRun run = Ctl(arguments);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QString text = QString::fromUtf8(fixtures::ReadFile(header));
        EXPECT_TRUE(text.contains("#define ORVEL_VOICE_SET_SHA256 \"" + SetSha() + "\"\n")) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("#define %1 2 /* 你好.bin */").arg(r.second))) << text.toStdString();
        // Each check is a typedef of an array whose size is 1 when the condition holds and -1 when
        // it does not, and a negative size does not compile. The hash macro must have size 65: 64
        // hex digits and the closing zero.
        QByteArray source = "#include \"voices.h\"\n#include \"voices.h\"\n"
                            "typedef char set_is_a_string[sizeof(ORVEL_VOICE_SET_SHA256) == 65 ? 1 : -1];\n";
        for (const Listed& file : kSet) {
            const QString identifier = file.slot == 2 ? r.second : file.slot == 240 ? r.last : file.identifier;
            // Lengths in the header are whole milliseconds, rounded up.
            const auto ms = static_cast<qint64>(std::ceil(Seconds(file.pages) * 1000));
            // For file 1 this becomes is_HELLO[HELLO == 1 && HELLO_MS == ... && HELLO_PAGES == 1 ?
            // 1 : -1]. The first arg fills every %1 at once, so the name is passed a single time.
            source += QStringLiteral("typedef char is_%1[%1 == %2 && %1_MS == %3 && %1_PAGES == %4 ? 1 : -1];\n")
                          .arg(identifier)
                          .arg(file.slot)
                          .arg(ms)
                          .arg(file.pages)
                          .toUtf8();
        }
        ASSERT_TRUE(fixtures::WriteFile(dir + "use.c", source));
        const struct {
            const char* compiler;
            QStringList options;
        } compilers[] = {{"cc", {"-std=c99"}}, {"g++", {"-x", "c++"}}};
        for (const auto& c : compilers) {
            // A compiler that is not installed is passed over, so on a machine with neither of
            // them the header is checked only by its text.
            if (QStandardPaths::findExecutable(c.compiler).isEmpty()) continue;
            QProcess cc;
            cc.setWorkingDirectory(dir);
            // Nothing is built, only checked. With -Werror a mere warning, such as one for a macro
            // redefined with another value, fails the test too.
            cc.start(c.compiler, c.options + QStringList{"-fsyntax-only", "-Wall", "-Wextra", "-pedantic", "-Werror", "use.c"});
            ASSERT_TRUE(cc.waitForFinished(kWaitMs));
            EXPECT_EQ(cc.exitCode(), 0) << c.compiler << ": " << cc.readAllStandardError().toStdString()
                                        << text.toStdString();
        }
    }
}

// A script with faults names each with its row and column, and nothing is written.
TEST_F(ExportTest, AFaultyScriptWritesNothing) {
    const QString list = List();
    const QString script = dir + "script.csv";
    // Two faults: the second row uses number 1 again and the third has a slash in its name. With
    // the line naming the script, that makes the three lines counted below.
    ASSERT_TRUE(fixtures::WriteFile(script, "1,hello,hello\n1,again,again\n2,a/b,x\n"));
    const QString header = dir + "voices.h";
    const CtlRun run = Ctl({"export", list, "--format", "c", "--out", header, "--script", script});
    EXPECT_EQ(run.status, 5);
    EXPECT_FALSE(QFile::exists(header));
    EXPECT_TRUE(run.err.contains(script)) << run.err.toStdString();
    EXPECT_EQ(run.err.split('\n').size(), 3) << run.err.toStdString();  // the file, then each fault
    // A script that cannot be read stops a CSV export as well, not just one of a C header.
    EXPECT_EQ(Ctl({"export", list, "--script", dir + "missing.csv"}).status, 5);
}

TEST_F(ExportTest, FileFailuresAndTheOutputFile) {
    const QString list = List();
    // An image gone since the list was saved, a list that is not there.
    QFile::remove(dir + "a-b.bin");
    // One missing image fails the whole export: the error names it, and no rows for the other
    // files are printed.
    CtlRun run = Ctl({"export", list});
    EXPECT_EQ(run.status, 5);
    EXPECT_TRUE(run.err.contains("a-b.bin")) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_EQ(Ctl({"export", dir + "missing.lst"}).status, 5);
    EXPECT_EQ(Ctl({"export", list, "--format", "xml"}).status, 2);
    EXPECT_EQ(Ctl({"export"}).status, 2);

    // The image is put back, since the exports below need the complete set.
    ASSERT_TRUE(fixtures::WriteValidImage(dir + "a-b.bin", 2));
    // An existing file is replaced only with a yes; the list is never written over.
    const QString out = dir + "set.csv";
    ASSERT_TRUE(fixtures::WriteFile(out, "mine"));
    run = Ctl({"export", list, "--out", out});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(fixtures::ReadFile(out), QByteArray("mine"));
    run = Ctl({"export", list, "--out", out, "--yes"});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    // Ctl returns its output trimmed, so the file is trimmed as well before the two are compared.
    EXPECT_EQ(QString::fromUtf8(fixtures::ReadFile(out)).trimmed(), Ctl({"export", list}).out);
    const QByteArray listBytes = fixtures::ReadFile(list);
    // Here --yes does not help: the list being exported and an image it refers to are both refused
    // as the output, with status 5 and not the 1 of a missing yes.
    for (const QString& own : {list, dir + "hello.bin"}) {
        EXPECT_EQ(Ctl({"export", list, "--out", own, "--yes"}).status, 5);
    }
    EXPECT_EQ(fixtures::ReadFile(list), listBytes);
}

// The hex line of `frame play` as bytes.
std::vector<uint8_t> HexBytes(const QString& line) {
    std::vector<uint8_t> bytes;
    // toUInt gives 0 for anything that is not a hex number, so a stray word in the line shows up
    // as a wrong byte in the comparison.
    for (const QString& hex : line.split(' ')) bytes.push_back(static_cast<uint8_t>(hex.toUInt(nullptr, 16)));
    return bytes;
}

TEST_F(CliTest, FramePlayPrintsTheBytesTheModuleReceivesAndAccepts) {
    // Each request is written as volume, repeat, interval and eight slots. The first case shows
    // the defaults 0, 1 and 20; places without a file hold 241, one past the last slot.
    const struct {
        QStringList arguments;
        PlayRequest request;
    } cases[] = {
        {{"1"}, {0, 1, 20, {1, 241, 241, 241, 241, 241, 241, 241}}},
        {{"--volume", "3", "--repeat", "10", "--interval", "255", "240", "1", "2", "3", "4", "5", "6", "7"},
         {3, 10, 255, {240, 1, 2, 3, 4, 5, 6, 7}}},
        {{"--repeat", "0", "--interval", "0", "17", "17"}, {0, 0, 0, {17, 17, 241, 241, 241, 241, 241, 241}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CtlRun run = Ctl(QStringList{"frame", "play"} + c.arguments);
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QStringList lines = run.out.split('\n');
        ASSERT_EQ(lines.size(), 2);

        // A new port for each case, so that the frames received are those of this case alone.
        // Every slot is filled first, so that whichever numbers a case plays have a file in the
        // module.
        SimulatedPort port(230400);
        for (int number = 1; number <= kSlotCount; ++number)
            ASSERT_TRUE(port.module.Store().Put(number, std::vector<uint8_t>(256, 1)));
        Uart uart(port);
        CliUi ui(false);
        EXPECT_EQ(PlayCommand(ui, uart, c.request, {QStringLiteral("串口播放多文件"), {"COM1", 230400}}).outcome,
                  CommandOutcome::kSuccess);
        // Exactly one frame may have arrived; the ASSERT also keeps front() from being called on
        // an empty vector.
        ASSERT_EQ(port.module.ReceivedFrames().size(), 1u);
        const std::vector<uint8_t> sent = port.module.ReceivedFrames().front();
        EXPECT_EQ(HexBytes(lines[0]), sent);

        QStringList array;
        // toUpper turns the prefix into 0X along with the digits, and the replace puts it back: AA
        // becomes 0xAA.
        for (const uint8_t byte : sent) array << QStringLiteral("0x%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper().replace("0X", "0x");
        // The 16 bytes are 55 AA 03 0B, then volume, repeat and interval, the eight slots, and the
        // low byte of the sum: 4 + 3 + 8 + 1.
        EXPECT_EQ(lines[1], QStringLiteral("const unsigned char play_frame[16] = {%1};").arg(array.join(", ")));
    }
    // Worked out by hand: 03+0B+00+01+14+01+7*F1 = 0x6BB.
    EXPECT_EQ(Ctl({"frame", "play", "1"}).out.split('\n').first(),
              "55 AA 03 0B 00 01 14 01 F1 F1 F1 F1 F1 F1 F1 BB");
}

// The numeric cases lie just outside the limits: the test above accepts volume 3, repeat 10,
// interval 255, file 240 and eight files, and here 4, 11, 256, 241 and nine are refused. Standard
// output must stay empty, so that a script reading it never gets part of a frame.
TEST_F(CliTest, FramePlayRefusesWhatPlayRefuses) {
    for (const QStringList& arguments : std::vector<QStringList>{
             {"frame"}, {"frame", "stop", "1"}, {"frame", "play"}, {"frame", "play", "0"},
             {"frame", "play", "241"}, {"frame", "play", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
             {"frame", "play", "--volume", "4", "1"}, {"frame", "play", "--repeat", "11", "1"},
             {"frame", "play", "--interval", "256", "1"}}) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const CtlRun run = Ctl(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.out.isEmpty());
    }
}

}  // namespace
