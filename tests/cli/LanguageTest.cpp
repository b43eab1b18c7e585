// orvelctl and orvel-module-sim in the user's language: English under an English locale, with
// no Chinese left in anything of theirs; Chinese under a Chinese or the C locale; and in JSON the
// same kind whichever language says the message.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include "CliFixtures.h"
#include "HelpLayout.h"
#include "SlotList.h"
#include "SlotListFile.h"

namespace {

const QStringList kEnglish{"LC_ALL=", "LC_MESSAGES=", "LANGUAGE=", "LANG=en_US.UTF-8"};
const QStringList kChinese{"LC_ALL=", "LC_MESSAGES=", "LANGUAGE=", "LANG=zh_CN.UTF-8"};
const QStringList kC{"LC_ALL=C.UTF-8", "LANGUAGE="};


// The commands the top-level help lists, as the manual page's test reads them.
QStringList CommandsOf(const QString& help) {
    QStringList commands;
    const QStringList lines = help.split('\n');
    for (qsizetype i = lines.indexOf("Commands:") + 1; i > 0 && i < lines.size() && !lines[i].isEmpty(); ++i) {
        const QString& line = lines[i];
        if (line.startsWith("   ")) continue;
        QStringList words;
        for (const QString& word : line.trimmed().split(' '))
            if (QRegularExpression("^[a-z][a-z0-9-]*$").match(word).hasMatch()) words << word;
            else break;
        commands << words.join(' ');
    }
    return commands;
}

class LanguageTest : public CliTest {
protected:
    // orvel-module-sim in a locale, as CtlIn runs orvelctl.
    CtlRun Sim(const QStringList& variables, const QStringList& arguments) {
        QProcess sim;
        sim.setProcessEnvironment(EnvironmentWith(variables));
        sim.start(QStringLiteral(ORVEL_MODULE_SIM), arguments);
        return Finish(sim);
    }
};

// Under an English locale nothing orvelctl says is Chinese: every command's help, usage errors,
// refusals and a success (the files here have ASCII names).
TEST_F(LanguageTest, EnglishLeavesNoChinese) {
    const CtlRun help = CtlEnglish({"--help"});
    EXPECT_TRUE(help.out.startsWith("Usage: orvelctl COMMAND")) << help.out.toStdString();
    const QStringList commands = CommandsOf(help.out);
    ASSERT_GE(commands.size(), 17) << help.out.toStdString();
    std::vector<QStringList> runs;
    for (const QString& command : commands) runs.push_back(command.split(' ') + QStringList{"--help"});

    const QString image = Image("hello", 8000);
    SlotList slots;
    slots.Fill(1, image, 16);
    ASSERT_FALSE(SaveSlotList(slots, dir + "set.lst").Failed());
    ASSERT_TRUE(fixtures::WriteFile(dir + "out.csv", "keep"));
    ASSERT_TRUE(QDir(dir).mkpath("full/x"));
    runs.insert(runs.end(), {
        {"dir", "--port", "COM1,COM2"},                // usage error
        {"frame", "play", "1", "2", "--volume", "9"},  // usage error from a command
        {"export", "set.lst", "--out", "out.csv"},     // refused: exists
        {"pack", "set.lst", "full"},                   // refused: not empty
        {"plan", "set.lst"},                           // success
        {"export", "set.lst", "--format", "c"},        // success
        {"info", "--port", "/dev/null", "--baud", "115200"},  // the port's line
    });
    for (const QStringList& arguments : runs) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const CtlRun run = CtlEnglish(arguments);
        EXPECT_GE(run.status, 0);
        // The port's own failure line is orvelctl's; the caption's line before it is the core's.
        const QString said =
            arguments.contains("/dev/null") ? run.err.split('\n').mid(1).join('\n') : run.out + run.err;
        EXPECT_FALSE(said.isEmpty());
        EXPECT_FALSE(HasCjk(said)) << said.toStdString();
    }
    EXPECT_FALSE(HasCjk(Sim(kEnglish, {"--help"}).out));
    EXPECT_FALSE(HasCjk(Sim(kEnglish, {"--port", "X1"}).err));
}

// A Chinese locale and the C locale get Chinese: the help of orvelctl, of its commands and of
// the simulator, and the usage errors.
TEST_F(LanguageTest, ChineseAndTheCLocaleGetChinese) {
    for (const QStringList& locale : {kChinese, kC}) {
        SCOPED_TRACE(locale.join(' ').toStdString());
        EXPECT_TRUE(CtlIn(locale, {"--help"}).out.startsWith("用法：orvelctl 命令"));
        EXPECT_TRUE(CtlIn(locale, {"frame", "--help"}).out.startsWith("用法：orvelctl frame play [选项] N..."));
        EXPECT_TRUE(CtlIn(locale, {"download", "--help"}).out.contains("快速下载：每64页应答一次。"));
        EXPECT_EQ(CtlIn(locale, {"dir", "--bogus"}).err.split('\n'),
                  QStringList({"orvelctl: 未知选项'bogus'。", "请运行'orvelctl --help'查看用法。"}));
        EXPECT_TRUE(Sim(locale, {"--help"}).out.startsWith("用法：orvel-module-sim [选项]"));
        EXPECT_EQ(Sim(locale, {"--port", "X1"}).err, "orvel-module-sim: 串口名称必须为COMn");
    }
}

// Help wraps by the columns a terminal gives: two for a Chinese character, never inside an
// ASCII word, never with a closing mark at the start of a line.
TEST(HelpLayoutTest, WrapsByTerminalColumns) {
    const struct {
        QString text;
        int columns;
        QStringList lines;
    } cases[] = {
        {"Read each written file back and compare it.", 20, {"Read each written", "file back and", "compare it."}},
        {"计算机串口：默认COM1。", 10, {"计算机串", "口：默认", "COM1。"}},
        {"计算机串口，默认COM1。", 12, {"计算机串口，", "默认COM1。"}},
        {"（默认0）。", 6, {"（默认", "0）。"}},
        {"a-very-long-word", 4, {"a-very-long-word"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(WrapColumns(c.text, c.columns), c.lines);
    }
}

// Each kind in both languages: the same kind, a message in each, and the two not the same.
TEST_F(LanguageTest, JsonCarriesTheKindInBothLanguages) {
    const QString image = Image("hello", 8000);
    SlotList slots;
    slots.Fill(1, image, 16);
    ASSERT_FALSE(SaveSlotList(slots, dir + "set.lst").Failed());
    ASSERT_TRUE(QDir(dir).mkpath("full/x"));
    const struct {
        QStringList arguments;
        const char* kind;
        const char* field;  // where the message is
    } cases[] = {
        {{"info", "--baud", "9600"}, "bad-rate", "error"},
        {{"set-baud", "9600"}, "bad-rate", "error"},
        {{"nonsense"}, "unknown-command", "error"},
        {{"dir", "--bogus"}, "unknown-option", "error"},
        {{"dir", "--port"}, "missing-value", "error"},
        {{"dir", "extra"}, "wrong-arguments", "error"},
        {{"play", "300"}, "out-of-range", "error"},
        {{"dir", "--port", "COM1,COM2"}, "several-ports", "error"},
        {{"download", "--port", "COM2,COM2", "--slot", "1", image}, "port-twice", "error"},
        {{"download", "--slot", "1", image, "--slot", "1", image}, "slot-twice", "error"},
        {{"pack", "set.lst", "full"}, "folder-not-empty", "messages"},
        {{"pack", "set.lst", "set.lst"}, "not-a-folder", "messages"},
        {{"info", "--baud", "115200", "--port", "/dev/null"}, "not-a-serial-port", "messages"},
        {{"info", "--baud", "115200", "--port", dir + "none"}, "port-missing", "messages"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QJsonObject said[2];
        for (int english = 0; english < 2; ++english) {
            const CtlRun run = CtlIn(english ? kEnglish : kC,
                                     QStringList{c.arguments.first(), "--json"} + c.arguments.mid(1));
            said[english] = QJsonDocument::fromJson(run.out.toUtf8()).object();
            EXPECT_EQ(said[english]["kind"], c.kind) << run.out.toStdString();
        }
        // Of the messages, the last: a port's trouble follows the command's own failure.
        const auto message = [&c](const QJsonObject& document) {
            const QJsonValue value = document[c.field];
            return value.isArray() ? value.toArray().last() : value;
        };
        const QJsonValue chinese = message(said[0]);
        const QJsonValue english = message(said[1]);
        EXPECT_NE(chinese, english);
        EXPECT_TRUE(HasCjk(QJsonDocument(QJsonObject{{"m", chinese}}).toJson()));
        EXPECT_FALSE(HasCjk(QJsonDocument(QJsonObject{{"m", english}}).toJson().replace(dir.toUtf8(), "")));
    }
}

}  // namespace
