// orvelctl say, and the placeholder mark its images carry through plan, export, pack and the
// station.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include "AudioFixtures.h"
#include "CliFixtures.h"
#include "SlotList.h"
#include "SlotListFile.h"

namespace {

// Speaks texts with orvelctl say and follows the mark left beside a .bin image, a file of the same
// name plus .placeholder, through plan, export, pack, station and convert. A test makes its sounds
// first, saves or generates a list that names them, then runs other commands on that list and
// reads their JSON. JsonOf turns output that is not a JSON object into an empty one, where a
// missing key reads as false, 0 or an empty string, so statuses and sizes are checked beside the
// values.
QJsonObject JsonOf(const CtlRun& run) {
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

// A file that can't be opened reads as empty, so two missing files would compare equal; a
// command's status or the file's existence has to be checked as well.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SayTest : public CliTest {
protected:
    // A list of a spoken placeholder in 1 and an ordinary image in 2.
    QString SetWithPlaceholder() {
        const CtlRun said = Ctl({"say", "欢迎使用", "--out", dir + "bin/welcome.bin"});
        EXPECT_EQ(said.status, 0) << said.err.toStdString();
        SlotList slots;
        // The length of speech is not known beforehand, so the pages come from the file's size at
        // 256 bytes a page.
        slots.Fill(1, dir + "bin/welcome.bin", Bytes(dir + "bin/welcome.bin").size() / 256);
        EXPECT_TRUE(fixtures::WriteValidImage(dir + "bin/recorded.bin", 4));
        slots.Fill(2, dir + "bin/recorded.bin", 4);
        const QString list = dir + "set.lst";
        EXPECT_FALSE(SaveSlotList(slots, list).Failed());
        return list;
    }
};

TEST_F(SayTest, SpeechOfAPlausibleLengthTheSameEachTime) {
    const struct {
        const char* text;
        const char* voice;  // the one the text's letters call for
        int characters;  // or words, for English
    } cases[] = {
        {"欢迎使用本产品", "cmn", 7},
        {"Battery low", "en-us", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // No voice is given, so say has to pick one from the text, and it has to make the folder
        // first/ itself.
        const CtlRun first = Ctl({"say", c.text, "--out", dir + "first/take.bin", "--json", "--yes"});
        ASSERT_EQ(first.status, 0) << first.err.toStdString();
        const QJsonObject json = JsonOf(first);
        EXPECT_EQ(json.value("voice").toString(), c.voice);
        EXPECT_TRUE(json.value("placeholder").toBool());
        const double seconds = json.value("seconds").toDouble();
        // From 0.3 to 1 second for each character or word: 2.1 to 7 seconds for the seven
        // characters, 0.6 to 2 for the two words.
        EXPECT_GT(seconds, 0.3 * c.characters);
        EXPECT_LT(seconds, 1.0 * c.characters);
        // The same text into another folder: the bytes must match, so neither speech nor encoding
        // may vary from run to run.
        ASSERT_EQ(Ctl({"say", c.text, "--out", dir + "second/take.bin", "--yes"}).status, 0);
        EXPECT_EQ(Bytes(dir + "first/take.bin"), Bytes(dir + "second/take.bin"));
        EXPECT_TRUE(QFile::exists(dir + "first/take.bin.placeholder"));
    }
    // Heard above the noise and under the ceiling, in what the module plays.
    const QString list = SetWithPlaceholder();
    const QJsonArray files = JsonOf(Ctl({"plan", list, "--json"})).value("files").toArray();
    ASSERT_EQ(files.size(), 2);
    const QJsonObject spoken = files[0].toObject();
    EXPECT_GT(spoken.value("loudnessLufs").toDouble(), -30);
    // A missing peak would read as 0 and fail here too.
    EXPECT_LT(spoken.value("peakDbfs").toDouble(), 0);
}

TEST_F(SayTest, IntoAWavOfWhatTheModulePlaysWithNoMark) {
    const CtlRun run = Ctl({"say", "Hello", "--out", dir + "hello.wav", "--trim", "--loudness", "-16"});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QByteArray wav = Bytes(dir + "hello.wav");
    // A plain WAV header is 44 bytes, so more means there are samples; it also keeps the read at
    // offset 24, the sample rate, inside the data.
    ASSERT_GT(wav.size(), 44);
    EXPECT_TRUE(wav.startsWith("RIFF"));
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 24), 16000u);
    EXPECT_FALSE(QFile::exists(dir + "hello.wav.placeholder"));
    EXPECT_FALSE(QFile::exists(dir + "hello.bin"));
}

TEST_F(SayTest, Refusals) {
    const struct {
        QStringList arguments;
        int status;
        const char* kind;
    } cases[] = {
        {{"say", "你好", "--out", "x.txt"}, 2, "wrong-output"},
        {{"say", "你好", "--out", "x.bin", "--voice", "fr"}, 2, "unknown-voice"},
        {{"say", "  ", "--out", "x.bin"}, 2, "empty-text"},
        {{"say", "你好", "--out", "x.bin", "--encoder", "fast"}, 2, "usage"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CtlRun run = Ctl(c.arguments + QStringList{"--json"});
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(JsonOf(run).value("kind").toString(), c.kind) << run.out.toStdString();
    }
    // Without the speech plug-in: a refusal naming it, and nothing written.
    const CtlRun none = CtlIn({"ORVEL_PLUGIN_DIR=" + dir + "none"}, {"say", "你好", "--out", "x.bin", "--json"});
    // Status 5 and not 2: the arguments are in order, but there is nothing to speak with.
    EXPECT_EQ(none.status, 5);
    EXPECT_EQ(JsonOf(none).value("kind").toString(), "no-speech") << none.out.toStdString();
    EXPECT_FALSE(QFile::exists(dir + "x.bin"));
}

TEST_F(SayTest, APlaceholderIsKnownWhereverTheSetIsLookedAt) {
    const QString list = SetWithPlaceholder();
    const CtlRun plan = Ctl({"plan", list});
    ASSERT_EQ(plan.status, 0) << plan.err.toStdString();
    const QStringList rows = plan.out.split('\n');
    // The mark is the last column of its row, and rows follow the slots: row 0 is slot 1.
    EXPECT_TRUE(rows[0].endsWith("\t占位：文字合成，尚未录音")) << rows[0].toStdString();
    EXPECT_FALSE(rows[1].contains("占位"));
    const QJsonArray planned = JsonOf(Ctl({"plan", list, "--json"})).value("files").toArray();
    const QJsonArray exported =
        QJsonDocument::fromJson(Ctl({"export", list, "--format", "json"}).out.toUtf8()).object().value("files").toArray();
    for (const QJsonArray& files : {planned, exported}) {
        ASSERT_EQ(files.size(), 2);
        EXPECT_TRUE(files[0].toObject().value("placeholder").toBool());
        EXPECT_FALSE(files[1].toObject().value("placeholder").toBool());
    }
    // pack carries the mark, and says it in the manifest.
    ASSERT_EQ(Ctl({"pack", list, dir + "packed"}).status, 0);
    EXPECT_TRUE(QFile::exists(dir + "packed/bin/welcome.bin.placeholder"));
    EXPECT_FALSE(QFile::exists(dir + "packed/bin/recorded.bin.placeholder"));
    const QJsonArray manifest =
        QJsonDocument::fromJson(Bytes(dir + "packed/manifest.json")).object().value("files").toArray();
    EXPECT_TRUE(manifest[0].toObject().value("placeholder").toBool());
    EXPECT_FALSE(manifest[1].toObject().value("placeholder").toBool());
    // The station refuses the set before it watches a port, naming the numbers.
    const CtlRun station = Ctl({"station", "--list", list, "--port", dir + "ports/none", "--json"});
    EXPECT_EQ(station.status, 5);
    const QJsonObject refusal = JsonOf(station);
    EXPECT_EQ(refusal.value("kind").toString(), "placeholder-in-set");
    EXPECT_EQ(refusal.value("placeholders").toArray(), QJsonArray{1});
    // A recording converted over it makes it one no more, by either import.
    ASSERT_EQ(Ctl({"say", "欢迎", "--out", dir + "wave/welcome.wav"}).status, 0);
    // The name welcome.wav with --out bin gives bin/welcome.bin, the image already in slot 1, so
    // its mark has to go.
    ASSERT_EQ(Ctl({"convert", dir + "wave/welcome.wav", "--out", dir + "bin", "--yes"}).status, 0);
    EXPECT_FALSE(QFile::exists(dir + "bin/welcome.bin.placeholder"));
    // The list was not saved again, so the change plan sees must come from the files in bin.
    EXPECT_FALSE(JsonOf(Ctl({"plan", list, "--json"})).value("files").toArray()[0].toObject().value("placeholder").toBool());
}

TEST_F(SayTest, PlaceholdersOfAScriptIntoTheirNumbers) {
    QFile script(dir + "prompts.csv");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The header row is not taken as a prompt: two files are planned, in numbers 3 and 7.
    script.write("number,name,text\n3,欢迎,欢迎使用\n7,low,Battery low\n");
    script.close();
    const CtlRun run = Ctl({"placeholders", dir + "prompts.csv", "--dir", dir + "set", "--json"});
    ASSERT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    // The list takes the script's base name, prompts.csv giving prompts.lst in the --dir folder.
    const QJsonArray planned = JsonOf(Ctl({"plan", dir + "set/prompts.lst", "--json"})).value("files").toArray();
    ASSERT_EQ(planned.size(), 2);
    const int numbers[] = {3, 7};
    for (int i = 0; i < 2; ++i) {
        const QJsonObject file = planned[i].toObject();
        EXPECT_EQ(file.value("number").toInt(), numbers[i]);
        EXPECT_TRUE(file.value("placeholder").toBool());
    }
    EXPECT_EQ(JsonOf(run).value("files").toArray()[1].toObject().value("voice").toString(), "en-us");
    // A script with a fault: refused with its row and column, nothing written.
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // Opening with WriteOnly truncates, so only these rows remain. The number 1 comes twice, and
    // there is no header this time.
    script.write("1,a,hello\n1,b,again\n");
    script.close();
    const CtlRun refused = Ctl({"placeholders", dir + "prompts.csv", "--dir", dir + "other", "--json"});
    EXPECT_EQ(refused.status, 5);
    EXPECT_EQ(JsonOf(refused).value("kind").toString(), "script-number-twice");
    // Not even the --dir folder is made.
    EXPECT_FALSE(QFile::exists(dir + "other"));
}

}  // namespace
