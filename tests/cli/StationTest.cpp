// orvelctl station against simulated modules that are plugged in and taken away while it runs:
// every module programmed once and recorded, failures recorded with the window's message,
// a bad list refused before any module is touched, Ctrl-C during a write.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "CliFixtures.h"
#include "FileFaults.h"

namespace {

QProcessEnvironment InLanguage(const QString& language) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LANGUAGE", language);
    return environment;
}


// A running station with --json: its events, read as they come.
class StationRun {
public:
    // `language`: the operator's (LANGUAGE), or the tests' own when empty.
    StationRun(const QString& folder, const QStringList& arguments, const QString& language = {}) {
        process_.setWorkingDirectory(folder);
        if (!language.isEmpty()) process_.setProcessEnvironment(InLanguage(language));
        process_.start(QStringLiteral(ORVELCTL), QStringList{"station"} + arguments);
    }
    ~StationRun() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(kWaitMs);
    }
    // The next `event` of `port` (empty: of none) after the last one returned for that port;
    // empty when the station ends or stays silent.
    QJsonObject WaitFor(const QString& event, const QString& port) {
        for (size_t& i = cursor_[port];; ++i) {
            while (i >= events_.size())
                if (!ReadEvents(true)) return {};
            const QJsonObject& e = events_[i];
            if (e.value("event") == event && e.value("port").toString() == port) return events_[i++];
        }
    }
    // Ctrl-C: the station ends on its own.
    CtlRun Stop() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGINT);
        CtlRun run;
        if (!process_.waitForFinished(kWaitMs)) return run;
        ReadEvents(false);
        run.status = process_.exitCode();
        run.err = QString::fromLocal8Bit(process_.readAllStandardError()).trimmed();
        return run;
    }
    const std::vector<QJsonObject>& Events() const { return events_; }
    qint64 Pid() const { return process_.processId(); }

private:
    bool ReadEvents(bool wait) {
        if (wait && !process_.canReadLine() && !process_.waitForReadyRead(kWaitMs)) return false;
        while (process_.canReadLine())
            events_.push_back(QJsonDocument::fromJson(process_.readLine()).object());
        return true;
    }

    QProcess process_;
    std::vector<QJsonObject> events_;
    std::map<QString, size_t> cursor_;
};

class StationTest : public CliTest {
protected:
    // A list file with the images in slots 1, 2, ... (an empty path leaves its slot empty).
    QString List(const QStringList& images, const QString& name = "prompts.lst") {
        QByteArray text = "[Files]\r\n";
        for (int i = 0; i < images.size(); ++i)
            text += QStringLiteral("File%1=%2\r\n").arg(i + 1).arg(images[i]).toLocal8Bit();
        const QString path = dir + name;
        EXPECT_TRUE(fixtures::WriteFile(path, text));
        return path;
    }
    std::vector<QJsonObject> LogLines() const {
        std::vector<QJsonObject> lines;
        for (const QByteArray& line : fixtures::ReadFile(dir + "log.jsonl").split('\n')) {
            if (line.isEmpty()) continue;
            QJsonParseError error{};
            lines.push_back(QJsonDocument::fromJson(line, &error).object());
            EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
        }
        return lines;
    }
    QByteArray StoredIn(const QString& store, int number) const {
        return fixtures::ReadFile(dir + store + QStringLiteral("/%1.bin").arg(number, 3, 10, QLatin1Char('0')));
    }
    static QJsonObject File(int number, const QString& name, const QString& image) {
        const QByteArray bytes = fixtures::ReadFile(image);
        return {{"number", number},
                {"name", name},
                {"pages", bytes.size() / 256},
                {"sha256", QString(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex())}};
    }
};

TEST_F(StationTest, TwoPortsFiveModulesInTurnEachWrittenOnceAndRecorded) {
    const QString one = Image("one", 20000);
    const QString two = Image("two", 8000);
    const QString list = List({one, two});
    Module first(folder.path(), "COM1", {"--verbose"}, "m1");  // there before the station starts
    ASSERT_TRUE(first.Started());
    StationRun station(folder.path(), {"--list", list, "--port", "COM1", "--port", "COM2", "--baud",
                                       "230400", "--log", dir + "log.jsonl", "--json"});
    EXPECT_FALSE(station.WaitFor("pass", "COM1").isEmpty());
    Module silent(folder.path(), "COM2", {"--fault", "silent@50"}, "m2");  // stops in file 1
    ASSERT_TRUE(silent.Started());
    EXPECT_EQ(station.WaitFor("fail", "COM2").value("message").toString(), "下载全部文件通信失败！");
    first.Unplug();
    silent.Unplug();
    EXPECT_FALSE(station.WaitFor("waiting", "COM1").isEmpty());

    Module third(folder.path(), "COM1", {"--verbose"}, "m3");
    Module unplugged(folder.path(), "COM2", {"--fault", "disconnect:0x06@30"}, "m4");
    ASSERT_TRUE(third.Started() && unplugged.Started());
    EXPECT_FALSE(station.WaitFor("pass", "COM1").isEmpty());
    const QJsonObject gone = station.WaitFor("fail", "COM2");
    EXPECT_EQ(gone.value("messages").toArray(),
              QJsonArray({"下载全部文件通信失败！", "模块中的文件序号1写入不完整（模块未应答，未能删除）"}));
    EXPECT_FALSE(station.WaitFor("waiting", "COM2").isEmpty());
    // The third module stays plugged in, probed, while the fifth is written. The fifth stays
    // too but answers no probe (0x01) after the first: gone for the station, not written again.
    Module fifth(folder.path(), "COM2", {"--verbose", "--fault", "silent:0x01@2"}, "m5");
    ASSERT_TRUE(fifth.Started());
    EXPECT_FALSE(station.WaitFor("pass", "COM2").isEmpty());
    EXPECT_FALSE(station.WaitFor("waiting", "COM2").isEmpty());

    const CtlRun run = station.Stop();
    EXPECT_EQ(run.status, 4) << run.err.toStdString();
    ASSERT_FALSE(station.Events().empty());
    const QJsonObject end = station.Events().back();
    EXPECT_EQ(end.value("passed").toInt(), 3);
    EXPECT_EQ(end.value("failed").toInt(), 2);
    EXPECT_EQ(end.value("exitStatus").toInt(), 4);

    const QJsonArray both{File(1, "one.bin", one), File(2, "two.bin", two)};
    EXPECT_EQ(station.Events().front().value("files").toArray(), both);  // the start names them too
    std::map<QString, std::vector<QJsonObject>> byPort;
    for (const QJsonObject& line : LogLines()) byPort[line.value("port").toString()].push_back(line);
    ASSERT_EQ(byPort["COM1"].size(), 2u);
    ASSERT_EQ(byPort["COM2"].size(), 3u);
    const struct {
        QJsonObject line;
        QString outcome;
        int exitStatus;
        QJsonArray files;
    } expected[] = {
        {byPort["COM1"][0], "pass", 0, both}, {byPort["COM2"][0], "fail", 4, {}},
        {byPort["COM1"][1], "pass", 0, both}, {byPort["COM2"][1], "fail", 4, {}},
        {byPort["COM2"][2], "pass", 0, both},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(QJsonDocument(e.line).toJson().toStdString());
        EXPECT_EQ(e.line.value("outcome").toString(), e.outcome);
        EXPECT_EQ(e.line.value("exitStatus").toInt(), e.exitStatus);
        EXPECT_EQ(e.line.value("files").toArray(), e.files);
        const QDateTime start = QDateTime::fromString(e.line.value("start").toString(), Qt::ISODateWithMs);
        const QDateTime end = QDateTime::fromString(e.line.value("end").toString(), Qt::ISODateWithMs);
        EXPECT_TRUE(start.isValid() && end.isValid() && start <= end);
        EXPECT_NEAR(start.msecsTo(end) / 1000.0, e.line.value("seconds").toDouble(), 0.02);
    }
    EXPECT_EQ(byPort["COM1"][0].value("message").toString(), "下载全部文件成功！");
    EXPECT_EQ(byPort["COM1"][0].value("station").toString(), QSysInfo::machineHostName());  // by default
    EXPECT_TRUE(byPort["COM1"][0].value("device").toString().startsWith("/dev/pts/"));
    for (Module* good : {&first, &third, &fifth})
        EXPECT_EQ(good->Output().count("<- FILE_BEGIN"), 2);  // never a second time
    for (const QString store : {"m1", "m3", "m5"}) {
        EXPECT_EQ(StoredIn(store, 1), fixtures::ReadFile(one)) << store.toStdString();
        EXPECT_EQ(StoredIn(store, 2), fixtures::ReadFile(two)) << store.toStdString();
    }
}

TEST_F(StationTest, ABadListIsRefusedBeforeAnyModuleIsTouched) {
    Module module(folder.path(), "COM1", {"--verbose"});
    ASSERT_TRUE(module.Started());
    const QString good = Image("good", 4000);
    // More than one module holds: alone, and as a list of images that fit one by one.
    ASSERT_TRUE(fixtures::WriteValidImage(dir + "huge.bin", 65025));
    ASSERT_TRUE(fixtures::WriteValidImage(dir + "two-blocks.bin", 257));
    const struct {
        QString list;
        QString message;
    } cases[] = {
        {List({good, dir + "missing.bin"}, "missing.lst"), "获取文件信息失败：" + dir + "missing.bin"},
        {dir + "no.lst", "读取文件列表失败，请检查文件是否存在并可读：" + dir + "no.lst"},
        {List({""}, "empty.lst"), "下载全部文件失败：没有音频文件！"},
        {List({good, dir + "huge.bin"}, "huge.lst"), "文件序号2的音频文件有65025页，超过空模块可容纳的65024页"},
        {List(QStringList(128, dir + "two-blocks.bin"), "blocks.lst"),
         "文件列表中的128个文件共占256块，超过空模块的254块（每块256页，每个文件至少占1块）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        const CtlRun run = Ctl({"station", "--list", c.list, "--port", "COM*", "--log", dir + "log.jsonl"});
        EXPECT_EQ(run.status, 5);
        EXPECT_TRUE(run.err.split('\n').contains(c.message)) << run.err.toStdString();
    }
    EXPECT_FALSE(module.Output().contains("<-"));
    EXPECT_FALSE(QFileInfo::exists(dir + "log.jsonl"));
    EXPECT_EQ(Ctl({"station", "--list", good}).status, 2);  // no port to watch
}

// Ctrl-C lets the module being written finish and records it. The port is watched under two
// names of one device; it is written once.
TEST_F(StationTest, CtrlCDuringAWriteFinishesAndRecordsThatModule) {
    const QString image = Image("one", 3000);
    Module module(folder.path(), "COM1", {"--verbose", "--fault", "delay:0x06=1"});
    ASSERT_TRUE(module.Started());
    const QString device = QFileInfo(dir + "ports/COM1").canonicalFilePath();
    QProcess station;
    station.setWorkingDirectory(folder.path());
    station.start(QStringLiteral(ORVELCTL), {"station", "--list", List({image}), "--port", "COM*", "--port",
                                             device, "--baud", "230400", "--log", dir + "log.jsonl"});
    ASSERT_TRUE(module.WaitForOutput("<- PAGE_DATA"));
    ::kill(static_cast<pid_t>(station.processId()), SIGINT);
    const CtlRun run = Finish(station);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList lines = run.out.split('\n');
    EXPECT_TRUE(lines.filter(QRegularExpression("  写入 0%$")).size() == 1) << run.out.toStdString();
    EXPECT_TRUE(lines.filter(QRegularExpression("  通过 [0-9.]+秒，请取下模块   \\(通过 1  失败 0\\)$")).size() == 1)
        << run.out.toStdString();
    EXPECT_EQ(lines.last(), "通过 1  失败 0");
    EXPECT_FALSE(run.out.contains('\x1b'));  // no colour where there is no terminal
    const std::vector<QJsonObject> log = LogLines();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].value("outcome").toString(), "pass");
    EXPECT_EQ(log[0].value("message").toString(), "下载一个文件成功！");
    EXPECT_EQ(module.Output().count("<- FILE_BEGIN"), 1);
    EXPECT_EQ(Stored("COM1", 1), fixtures::ReadFile(image));
}

// The terminal closing is a stop like Ctrl-C, and a second stop interrupts the module being
// written: its begun file is deleted and it is recorded.
// A hang-up lets the module in hand finish, however often it comes (a closing terminal may send
// two); a Ctrl-C after it interrupts the module, deletes the begun file and records it.
TEST_F(StationTest, HangUpFinishesTheModuleCtrlCAfterItInterrupts) {
    const QString image = Image("one", 3000);
    for (const int second : {SIGHUP, SIGINT}) {
        SCOPED_TRACE(second == SIGHUP ? "hang-up twice" : "hang-up, then Ctrl-C");
        QFile::remove(dir + "log.jsonl");
        Module module(folder.path(), "COM1", {"--verbose", "--fault", "delay:0x06=1"});
        ASSERT_TRUE(module.Started());
        QProcess station;
        station.setWorkingDirectory(folder.path());
        station.start(QStringLiteral(ORVELCTL), {"station", "--list", List({image}), "--port", "COM1", "--baud",
                                                 "230400", "--log", dir + "log.jsonl"});
        // Never kill(0, …): a station that has ended has no process id, and 0 is our own group.
        const auto signal = [&station](int number) {
            if (const qint64 pid = station.processId(); pid > 0) ::kill(static_cast<pid_t>(pid), number);
        };
        ASSERT_TRUE(module.WaitForOutput("<- PAGE_DATA"));
        signal(SIGHUP);
        // The hang-up taken first (the threads may take two signals in either order).
        while (!station.peek(1 << 20).contains("正在停止") && station.waitForReadyRead(10000)) {
        }
        signal(second);
        const CtlRun run = Finish(station);
        const std::vector<QJsonObject> log = LogLines();
        ASSERT_EQ(log.size(), 1u);
        if (second == SIGHUP) {
            EXPECT_EQ(run.status, 0) << run.err.toStdString();
            EXPECT_EQ(log[0].value("outcome").toString(), "pass");
            EXPECT_FALSE(Stored("COM1", 1).isEmpty());
            continue;
        }
        EXPECT_EQ(run.status, 4) << run.err.toStdString();
        EXPECT_EQ(log[0].value("outcome").toString(), "fail");
        EXPECT_EQ(log[0].value("message").toString(), "下载一个文件已中断！");
        EXPECT_EQ(module.Output().count("<- FILE_DELETE"), 2);  // before the file, and its remains
        EXPECT_TRUE(Stored("COM1", 1).isEmpty());
    }
}

// Changes to a port's metadata are no new module: the link touched or made again to the same
// device, the device's mode changed. The module stays in contact and is written once.
TEST_F(StationTest, MetadataChangesAreNoNewModule) {
    Module module(folder.path(), "COM1", {"--verbose"});
    ASSERT_TRUE(module.Started());
    StationRun station(folder.path(), {"--list", List({Image("one", 3000)}), "--port", "COM1", "--baud", "230400",
                                       "--log", dir + "log.jsonl", "--json"});
    ASSERT_FALSE(station.WaitFor("pass", "COM1").isEmpty());
    const QByteArray link = QFile::encodeName(dir + "ports/COM1");
    const QByteArray spare = QFile::encodeName(dir + "ports/COM1.new");
    const QByteArray device = QFile::encodeName(QFileInfo(dir + "ports/COM1").canonicalFilePath());
    struct stat status {};
    ASSERT_EQ(::stat(device.constData(), &status), 0);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(::utimensat(AT_FDCWD, link.constData(), nullptr, AT_SYMLINK_NOFOLLOW), 0);
        ASSERT_EQ(::symlink(device.constData(), spare.constData()), 0);
        ASSERT_EQ(::rename(spare.constData(), link.constData()), 0);
        ASSERT_EQ(::chmod(device.constData(), (status.st_mode ^ S_IROTH) & 07777), 0);
        ASSERT_EQ(::chmod(device.constData(), status.st_mode & 07777), 0);
        QThread::msleep(60);  // the station looks every 50 ms
    }
    EXPECT_EQ(station.Stop().status, 0);
    EXPECT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(module.Output().count("<- FILE_BEGIN"), 1);
}

// A record that cannot be kept stops the station: no module is programmed without one.

// Two adapters' links swapped while their passed modules sit (udev numbering them afresh): each
// port now leads to the other's module, which holds the set and is left alone.
TEST_F(StationTest, SwappedLinksRewriteNoPassedModule) {
    Module first(folder.path(), "COM1", {"--verbose"});
    Module second(folder.path(), "COM2", {"--verbose"});
    ASSERT_TRUE(first.Started() && second.Started());
    StationRun station(folder.path(), {"--list", List({Image("one", 3000)}), "--port", "COM1", "--port", "COM2",
                                       "--baud", "230400", "--log", dir + "log.jsonl", "--json"});
    ASSERT_FALSE(station.WaitFor("pass", "COM1").isEmpty());
    ASSERT_FALSE(station.WaitFor("pass", "COM2").isEmpty());
    const QByteArray one = QFile::encodeName(dir + "ports/COM1");
    const QByteArray two = QFile::encodeName(dir + "ports/COM2");
    const QByteArray spare = QFile::encodeName(dir + "ports/swap");
    const QByteArray oneTarget = QFile::encodeName(QFileInfo(dir + "ports/COM1").canonicalFilePath());
    const QByteArray twoTarget = QFile::encodeName(QFileInfo(dir + "ports/COM2").canonicalFilePath());
    ASSERT_EQ(::symlink(twoTarget.constData(), spare.constData()), 0);
    ASSERT_EQ(::rename(spare.constData(), one.constData()), 0);
    ASSERT_EQ(::symlink(oneTarget.constData(), spare.constData()), 0);
    ASSERT_EQ(::rename(spare.constData(), two.constData()), 0);
    EXPECT_EQ(station.WaitFor("already", "COM1").value("event").toString(), "already");
    EXPECT_EQ(station.WaitFor("already", "COM2").value("event").toString(), "already");
    EXPECT_EQ(station.Stop().status, 0);
    for (Module* module : {&first, &second}) {
        const QByteArray seen = module->Output();
        EXPECT_EQ(seen.count("<- FILE_BEGIN"), 1);
        EXPECT_EQ(seen.count("<- FILE_DELETE"), 1);  // only before its one write
    }
    int passes = 0;
    for (const QJsonObject& line : LogLines()) passes += line.value("outcome").toString() == "pass";
    EXPECT_EQ(passes, 2);
}
TEST_F(StationTest, ALogThatCannotBeWrittenStopsTheStation) {
    Module module(folder.path(), "COM1");
    ASSERT_TRUE(module.Started());
    const CtlRun run = Ctl({"station", "--list", List({Image("one", 3000)}), "--port", "COM1", "--baud",
                            "230400", "--log", "/dev/full"});
    EXPECT_EQ(run.status, 5);
    EXPECT_TRUE(run.err.startsWith("写入日志文件失败：/dev/full")) << run.err.toStdString();
    // Written and verified, but without its record it has not passed.
    EXPECT_FALSE(run.out.contains("  通过 ")) << run.out.toStdString();
    EXPECT_TRUE(run.out.split('\n').last().startsWith("通过 0  失败 0  未记录 1")) << run.out.toStdString();
}

// A log another program holds (flock): the module is written all the same and its line says
// why its record waits; a Ctrl-C ends the station at once, the module shown unrecorded with what
// to do with it.
TEST_F(StationTest, ALogHeldByAnotherProgramHoldsNoModuleAndCtrlCEndsTheWait) {
    Module module(folder.path(), "COM1", {"--verbose"});
    ASSERT_TRUE(module.Started());
    ASSERT_TRUE(fixtures::WriteFile(dir + "log.jsonl", ""));
    fixtures::HeldByAnother other(dir + "log.jsonl");
    ASSERT_TRUE(other.Held());
    StationRun station(folder.path(), {"--list", List({Image("one", 3000)}), "--port", "COM1", "--baud", "230400",
                                       "--log", dir + "log.jsonl", "--json"});
    const QJsonObject waiting = station.WaitFor("record-waiting", "COM1");
    EXPECT_EQ(waiting.value("kind").toString(), "log-locked");
    EXPECT_EQ(waiting.value("message").toString(), "等待日志文件：被其他程序锁定");
    EXPECT_EQ(module.Output().count("<- FILE_BEGIN"), 1);
    const CtlRun run = station.Stop();
    other.Release();
    EXPECT_EQ(run.status, 5);
    const QJsonObject unrecorded = station.WaitFor("unrecorded", "COM1");
    EXPECT_EQ(unrecorded.value("hint").toString(), "请重新放入以补记录");
    const QJsonObject end = station.Events().back();
    EXPECT_EQ(end.value("kind").toString(), "log-not-written") << QJsonDocument(end).toJson().toStdString();
    EXPECT_EQ(end.value("unrecorded").toInt(), 1);
    EXPECT_TRUE(QJsonDocument(end).toJson().contains(
        ("日志文件" + dir + "log.jsonl被其他程序锁定，停止时有1个模块的记录未能写入").toUtf8()));
    EXPECT_TRUE(LogLines().empty());
}

// With --json whose reader went away, the station serves on (its log is the record) and ends
// with its own status, not killed by the broken pipe.
TEST_F(StationTest, AJsonReaderThatWentAwayEndsNothing) {
    Module module(folder.path(), "COM1");
    ASSERT_TRUE(module.Started());
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ::close(pipeEnds[0]);
    QProcess station;
    station.setWorkingDirectory(folder.path());
    station.setChildProcessModifier([&pipeEnds] { ::dup2(pipeEnds[1], STDOUT_FILENO); });
    station.start(QStringLiteral(ORVELCTL), {"station", "--list", List({Image("one", 3000)}), "--port", "COM1",
                                             "--baud", "230400", "--log", dir + "log.jsonl", "--json"});
    ::close(pipeEnds[1]);
    ASSERT_TRUE(station.waitForStarted(kWaitMs));
    for (int i = 0; i < 600 && LogLines().empty(); ++i) QThread::msleep(20);
    ::kill(static_cast<pid_t>(station.processId()), SIGINT);
    ASSERT_TRUE(station.waitForFinished(kWaitMs));
    EXPECT_EQ(station.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(station.exitCode(), 0);
    const std::vector<QJsonObject> log = LogLines();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].value("outcome").toString(), "pass");
}

// Names that are no serial ports say why, by name, on their lines; none waits for ever.
TEST_F(StationTest, PortsThatCannotBeUsedSayWhy) {
    ASSERT_TRUE(fixtures::WriteFile(dir + "file", "not a port"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "fifo").constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(dir + "loop-a", dir + "loop-b") && QFile::link(dir + "loop-b", dir + "loop-a"));
    const QStringList names{dir + "file", dir + "fifo", dir + "loop-a", "/dev/null"};
    StationRun station(folder.path(), {"--list", List({Image("one", 3000)}), "--port", names.join(','), "--baud",
                                       "230400", "--json"});
    const QString notSerial = "：不是串口设备";
    for (const auto& [name, why] : {std::pair{names[0], notSerial}, std::pair{names[1], notSerial},
                                    std::pair{names[2], QString("：符号链接循环")}, std::pair{names[3], notSerial}})
        EXPECT_EQ(station.WaitFor("unusable", name).value("message").toString(), name + why) << name.toStdString();
    EXPECT_EQ(station.Stop().status, 0);
}

// A pattern that matches thousands of names that are no ports costs no thread and no descriptor
// for them: one line says so, and the serial device among them is served as usual.
TEST_F(StationTest, ThousandsOfNamesThatAreNoPortsCostNothing) {
    ASSERT_TRUE(QDir(dir).mkdir("names"));
    for (int i = 0; i < 5000; ++i) ASSERT_TRUE(fixtures::WriteFile(dir + QStringLiteral("names/%1").arg(i, 4, 10, QLatin1Char('0')), {}));
    Module module(folder.path(), "COM1", {}, "m1");
    ASSERT_TRUE(module.Started());
    ASSERT_TRUE(QFile::link(QFileInfo(dir + "ports/COM1").canonicalFilePath(), dir + "names/tty"));
    StationRun station(folder.path(), {"--list", List({Image("one", 3000)}), "--port", "names/*", "--baud",
                                       "230400", "--json"});
    const QJsonObject noted = station.WaitFor("note", "");
    EXPECT_EQ(noted.value("kind").toString(), "not-a-serial-port");
    const QString note = noted.value("message").toString();
    EXPECT_TRUE(note.startsWith("names/*：5000个名称不是串口设备（" + dir + "names/0000，")) << note.toStdString();
    EXPECT_FALSE(station.WaitFor("pass", dir + "names/tty").isEmpty());
    const QString proc = QStringLiteral("/proc/%1/").arg(station.Pid());
    const QByteArray status = fixtures::ReadFile(proc + "status");
    const int threads = status.mid(status.indexOf("Threads:") + 8).split('\n').first().trimmed().toInt();
    EXPECT_LT(threads, 20);
    EXPECT_LT(QDir(proc + "fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size(), 30);
    EXPECT_EQ(station.Stop().status, 0);
}

// The operator's language: in English the board says nothing in Chinese, and the events' kinds
// are the same whatever the language; the messages that are the station's own are said in it.
TEST_F(StationTest, TheBoardInEnglishAndTheSameKindsInBoth) {
    const QString list = List({Image("one", 3000)});
    const QString file = dir + "file";
    ASSERT_TRUE(fixtures::WriteFile(file, "not a port"));
    Module good(folder.path(), "COM1", {}, "m1");
    ASSERT_TRUE(good.Started());
    std::map<QString, QStringList> kinds;     // language -> the kinds of the unusable port and the FAIL
    std::map<QString, QString> unusableSaid;  // language -> why the port is unusable
    for (const QString language : {"", "en"}) {
        SCOPED_TRACE(language.toStdString());
        Module silent(folder.path(), "COM2", {"--fault", "status:0x06=2"}, "m2" + language);
        ASSERT_TRUE(silent.Started());
        StationRun station(folder.path(),
                           {"--list", list, "--port", "COM1,COM2," + file, "--baud", "230400", "--json"}, language);
        const QJsonObject unusable = station.WaitFor("unusable", file);
        const QJsonObject fail = station.WaitFor("fail", "COM2");
        ASSERT_FALSE(station.WaitFor("pass", "COM1").isEmpty());
        EXPECT_EQ(station.Stop().status, 4);
        kinds[language] = QStringList{unusable.value("kind").toString(), fail.value("kind").toString()};
        unusableSaid[language] = unusable.value("message").toString();
    }
    EXPECT_EQ(kinds[""][0], "not-a-serial-port");
    EXPECT_FALSE(kinds[""][1].isEmpty());
    EXPECT_EQ(kinds["en"], kinds[""]);
    EXPECT_EQ(unusableSaid[""], file + "：不是串口设备");
    EXPECT_EQ(unusableSaid["en"], file + ": not a serial device");

    // The board without a terminal, in English, from the start to the counts at the end.
    QProcess plain;
    plain.setWorkingDirectory(folder.path());
    plain.setProcessEnvironment(InLanguage("en"));
    plain.start(QStringLiteral(ORVELCTL), {"station", "--list", list, "--port", "COM1," + file, "--baud", "230400"});
    while (!plain.peek(1 << 20).contains("PASS 1 ") && plain.waitForReadyRead(kWaitMs)) {
    }
    ::kill(static_cast<pid_t>(plain.processId()), SIGINT);
    const CtlRun run = Finish(plain);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_FALSE(HasCjk(run.out + run.err)) << run.out.toStdString() << run.err.toStdString();
    const QStringList lines = run.out.split('\n');
    EXPECT_EQ(lines.value(0), "watching COM1, " + file);
    EXPECT_TRUE(lines.contains(file + "  unusable: " + file + ": not a serial device")) << run.out.toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression("^COM1  PASS [0-9.]+ s: take the module out   \\(PASS 1  FAIL 0\\)$")).size(), 1)
        << run.out.toStdString();
    EXPECT_EQ(lines.last(), "PASS 1  FAIL 0");
}

}  // namespace
