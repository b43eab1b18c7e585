// orvelctl convert --list --slot: recordings into consecutive slots of a list file; and the
// conversion's commands in the user's language.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include "AudioFixtures.h"
#include "CliFixtures.h"
#include "SlotList.h"
#include "SlotListFile.h"

namespace {

class ConvertListTest : public CliTest {
protected:
    QString Recording(const QString& name) {
        const QString wav = dir + name;
        EXPECT_TRUE(fixtures::WriteFile(wav, fixtures::Wav(fixtures::SpeechPcm(4000))));
        return wav;
    }
    // orvelctl in `language` (LANGUAGE=en), or in the tests' own when null.
    CtlRun CtlIn(const char* language, const QStringList& arguments) {
        QProcess ctl;
        ctl.setWorkingDirectory(folder.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (language) environment.insert("LANGUAGE", language);
        ctl.setProcessEnvironment(environment);
        ctl.start(QStringLiteral(ORVELCTL), arguments);
        return Finish(ctl);
    }
    SlotList Slots(const QString& list) {
        SlotList slots;
        EXPECT_FALSE(ReadSlotPaths(slots, list).Failed());
        return slots;
    }
};

TEST_F(ConvertListTest, ARunPastSlot240IsRefusedBeforeAnythingIsWritten) {
    const QString list = dir + "set.lst";
    const CtlRun run = Ctl({"convert", Recording("a.wav"), Recording("b.wav"), Recording("c.wav"),
                            "--list", list, "--slot", "239"});
    EXPECT_EQ(run.status, 5);
    EXPECT_EQ(run.err, "3个文件从文件序号239起将超出文件序号240，未转换任何文件");
    EXPECT_FALSE(QFile::exists(list));
    EXPECT_TRUE(QDir(dir + "bin").entryList(QDir::Files).isEmpty());
}

// In name order, a bad recording among them leaves its slot as it was; the other slots stay.
TEST_F(ConvertListTest, SortedRunSetsTheSlotsItConverted) {
    const QString list = dir + "set.lst";
    SlotList before;
    before.Fill(1, "/prompts/kept.bin", 0);
    before.Fill(3, "/prompts/old3.bin", 0);
    before.Fill(4, "/prompts/old4.bin", 0);
    ASSERT_FALSE(SaveSlotList(before, list).Failed());
    ASSERT_TRUE(fixtures::WriteFile(dir + "p1b.wav", "not a recording"));
    const CtlRun run = Ctl({"convert", Recording("p10.wav"), dir + "p1b.wav", Recording("P2.wav"),
                            "--sort", "--list", list, "--slot", "3"});
    EXPECT_EQ(run.status, 5) << run.err.toStdString();
    const SlotList after = Slots(list);
    const QString bin = dir + "bin/";
    const QStringList expected = {"/prompts/kept.bin", "", "/prompts/old3.bin", bin + "P2.bin", bin + "p10.bin", ""};
    for (int slot = 1; slot <= expected.size(); ++slot)
        EXPECT_EQ(after.Slot(slot).path, expected[slot - 1]) << slot;
    EXPECT_TRUE(run.err.contains("文件序号4：" + bin + "P2.bin")) << run.err.toStdString();

    // A list that is not there is made, and the run may end at slot 240; a relative --out
    // still gives the list full paths.
    const QString made = dir + "new.lst";
    EXPECT_EQ(Ctl({"convert", dir + "P2.wav", "--out", "out", "--list", made, "--slot", "240"}).status, 0);
    EXPECT_EQ(Slots(made).Slot(240).path, dir + "out/P2.bin");
    EXPECT_TRUE(fixtures::ReadFile(made).contains("File1=\r\n"));  // every key, as the window writes
}

// convert speaks the user's language, English here, with nothing Chinese but a file's name; a
// script reads the same kinds whatever the language.
TEST_F(ConvertListTest, ConvertSpeaksTheUsersLanguageWithTheSameKinds) {
    const QString speech = Recording("speech.wav");
    const QString name = "问候";  // a name in the module's own characters
    const QString named = Recording(name + ".wav");
    const QString garbage = dir + "garbage.mp3";
    ASSERT_TRUE(fixtures::WriteFile(garbage, QByteArray(4096, 'x')));
    const QStringList arguments = {"convert", "--yes", "--peak", "-1", "--max-gain", "0", speech, named, garbage};
    const auto run = [&](const char* language, bool json) {
        return CtlIn(language, json ? arguments + QStringList{"--json"} : arguments);
    };
    // The kinds of the files and of their warnings, in order.
    const auto kinds = [](const CtlRun& run) {
        const QJsonObject document = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QStringList found{document["kind"].toString()};
        for (const QJsonValue file : document["files"].toArray()) {
            found << file["kind"].toString();
            if (file.toObject().contains("reason")) found << file["reason"].toString();
            for (const QJsonValue warning : file["warnings"].toArray()) found << warning["kind"].toString();
        }
        return found;
    };
    static const QRegularExpression cjk(QStringLiteral("[\\x{2E80}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));

    const CtlRun english = run("en", false);
    EXPECT_EQ(english.status, 5);
    const QString said = QString(english.out + "\n" + english.err).remove(name);
    EXPECT_FALSE(said.contains(cjk)) << said.toStdString();
    EXPECT_TRUE(english.err.contains("garbage.mp3: Cannot read the recording: " + garbage + " (not a recognised recording)"))
        << english.err.toStdString();
    EXPECT_TRUE(said.contains("Gain: +0.0 dB")) << said.toStdString();

    const CtlRun englishJson = run("en", true);
    const CtlRun chineseJson = run(nullptr, true);
    EXPECT_FALSE(QString(englishJson.out).remove(name).contains(cjk)) << englishJson.out.toStdString();
    EXPECT_TRUE(chineseJson.out.contains("无法读取录音文件：")) << chineseJson.out.toStdString();
    const QStringList found = kinds(chineseJson);
    EXPECT_EQ(kinds(englishJson), found);
    // The document's (its first message's), then each file's and its warnings'.
    EXPECT_EQ(found, (QStringList{"gain-capped", "", "gain-capped", "", "gain-capped", "recording-unreadable",
                                  "not-a-recording"}));
}

// listen and plot run in a plug-in of their own, which speaks the program's language too.
TEST_F(ConvertListTest, ThePlugInOfListenAndPlotSpeaksTheProgramsLanguage) {
    const QString image = Image("hello", 4000);
    const struct {
        const char* language;
        QStringList arguments;
        QString out;
    } cases[] = {
        {"en", {"listen", "--out", dir + "two.wav", image, image}, "Files: 2, length: 0.50 s"},
        {nullptr, {"listen", "--out", dir + "two.wav", "--yes", image, image}, "2个文件，时长：0.50秒"},
        {"en", {"plot", image, dir + "hello.png"}, "Length: 0.25 s  pages: 9  peak: "},
        {nullptr, {"plot", "--yes", image, dir + "hello.png"}, "时长：0.25秒  存储页：9  峰值："},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const CtlRun run = CtlIn(c.language, c.arguments);
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        EXPECT_TRUE(run.out.startsWith(c.out)) << run.out.toStdString();
    }
}

}  // namespace
