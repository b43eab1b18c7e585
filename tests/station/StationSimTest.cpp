// The station's workers on simulated modules behind a fixed adapter, on a virtual clock: the
// download's time limits and the seconds a module must stay silent to count as gone cost no
// wall time. The adapter stays, so each next module is the one that answers the probe.
#include <gtest/gtest.h>

#include <QFile>
#include <QSet>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCryptographicHash>

#include "AudioFixtures.h"
#include "FileFaults.h"
#include "ListSnapshot.h"
#include "SaidText.h"
#include "SimulatedPort.h"
#include "SlotList.h"
#include "Station.h"

namespace {

// Ports ("SIM1" unless told) that are always there; modules are put on them and taken off by the
// test. The line is open to whatever module is on the adapter: one plugged in while a port is
// open gets what is sent from then on. While nothing answers, the line's reads pass the time.
class AdapterHost : public StationHost {
public:
    void Insert(std::shared_ptr<SimulatedPort> module, const QString& port = "SIM1") {
        std::lock_guard<std::mutex> lock(mutex_);
        modules_[port] = std::move(module);
    }
    void Remove() { Insert(nullptr); }
    // The module on SIM1 loses contact for `ms` of the station's pauses, from the station's next
    // exchange with it: the station's main loop moves the clock on all the while, so a window
    // that began now could pass before a busy machine lets the port's worker look.
    void Glitch(int ms) {
        std::lock_guard<std::mutex> lock(mutex_);
        glitchMs_ = ms;
    }
    // From now on, every `every`th byte from a module arrives with a bit flipped.
    void Noise(int every) { noiseEvery_ = every; }
    // The module on SIM1 is taken out, and `next` plugged in `ms` later.
    void Swap(std::shared_ptr<SimulatedPort> next, int ms) {
        std::lock_guard<std::mutex> lock(mutex_);
        modules_["SIM1"] = nullptr;
        next_ = std::move(next);
        nextAt_ = clock_.load() + ms;
    }
    qint64 VirtualMs() const { return clock_.load(); }

    QStringList ports{"SIM1"};
    void SetPorts(const QStringList& names) {
        std::lock_guard<std::mutex> lock(mutex_);
        ports = names;
    }
    QStringList PortNames(const QString&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        return ports;
    }
    QString OpenPath(const QString& name) override { return name; }
    PortPresence Presence(const QString& path) override { return {"adapter " + path, "adapter " + path}; }
    QString AdapterId(const QString& device) override { return device == "adapter SIM1" ? "usb-sim-1" : ""; }
    std::unique_ptr<SerialPort> NewPort() override { return std::make_unique<Line>(*this); }
    Text OpenErrorText(const SerialPort&, const QString&) override { return {}; }
    // Busy, and with no words of the system's for it.
    PortTrouble Trouble(const SerialPort& port, const QString&) override {
        return static_cast<const Line&>(port).busy ? PortTrouble{"port-busy", {}, {}} : PortTrouble{};
    }
    bool MayBePort(const QString& name, Text& why) override {
        why = QString(name + "：不是串口设备");
        return name.startsWith("SIM");
    }
    void Sleep(int ms) override {
        clock_ += ms;
        std::this_thread::sleep_for(std::chrono::microseconds(200));  // let the test thread in
    }
    qint64 NowMs() override { return clock_.load(); }

private:
    // The adapter's line: to the module on it when opened, else to nothing that answers. One line
    // at a time has a port open, as the device lock makes it; a module taken off while the line
    // is open answers no more.
    class Line : public SerialPort {
    public:
        explicit Line(AdapterHost& host) : host_(host) {}
        ~Line() override { Close(); }
        bool Open(const QString& name, int baud) override {
            {
                std::lock_guard<std::mutex> lock(host_.mutex_);
                busy = !host_.holders_.insert(name).second;
                if (busy) return false;
                to_ = host_.modules_[name];
            }
            name_ = name;
            baud_ = baud;
            if (!to_) to_ = std::make_shared<ScriptedPort>();
            silent_.Open(name, baud);
            return to_->Open(name, baud);
        }
        bool SetBaud(int baud) override {
            baud_ = baud;
            silent_.SetBaud(baud);
            return to_ && to_->SetBaud(baud);
        }
        int Write(const uint8_t* data, int size) override { return to_ ? Peer().Write(data, size) : -1; }
        int Read(uint8_t* data, int size) override {
            if (!to_) return -1;
            ScriptedPort& peer = Peer();
            const int got = peer.Read(data, size);
            if (&peer == &silent_ && !glitch_) host_.clock_ += ScriptedPort::kReadTickMs;
            for (int i = 0; i < got && host_.noiseEvery_ > 0; ++i)
                if (++host_.bytesRead_ % host_.noiseEvery_ == 0) data[i] ^= 0x10;
            return got;
        }
        void Close() override {
            if (!to_) return;
            to_->Close();
            to_.reset();
            std::lock_guard<std::mutex> lock(host_.mutex_);
            host_.holders_.erase(name_);
        }
        bool IsOpen() const override { return to_ && to_->IsOpen(); }
        void Wait(int microseconds) override {
            if (to_) to_->Wait(microseconds);
        }
        long long NowUs() const override { return to_ ? to_->NowUs() : 0; }
        bool busy = false;  // the last open found the port held

    private:
        ScriptedPort& Peer() {
            std::lock_guard<std::mutex> lock(host_.mutex_);
            if (host_.next_ && name_ == "SIM1" && host_.clock_.load() >= host_.nextAt_)
                host_.modules_[name_] = std::move(host_.next_);
            const auto it = host_.modules_.find(name_);
            const std::shared_ptr<SimulatedPort> there = it == host_.modules_.end() ? nullptr : it->second;
            if (there && name_ == "SIM1" && host_.glitchMs_ > 0)
                host_.awayUntil_ = host_.clock_.load() + std::exchange(host_.glitchMs_, 0);
            glitch_ = there && name_ == "SIM1" && host_.clock_.load() < host_.awayUntil_;
            if (!there || glitch_) return silent_;
            if (there != to_) {
                to_->Close();
                to_ = there;
                to_->Open(name_, baud_);
            }
            return *to_;
        }
        AdapterHost& host_;
        QString name_;
        int baud_ = 0;
        // Out of contact for a while: the station's pauses pass it, so that it spans a whole
        // exchange however long that takes.
        bool glitch_ = false;
        std::shared_ptr<ScriptedPort> to_;
        ScriptedPort silent_;
    };

    std::mutex mutex_;
    std::map<QString, std::shared_ptr<SimulatedPort>> modules_;
    std::set<QString> holders_;  // ports a line has open
    std::atomic<qint64> clock_{0};
    qint64 awayUntil_ = 0;                 // SIM1's module out of contact until then
    int glitchMs_ = 0;                     // a loss of contact that begins at the next exchange
    std::shared_ptr<SimulatedPort> next_;  // plugged into SIM1 at nextAt_
    qint64 nextAt_ = 0;
    std::atomic<int> noiseEvery_{0};
    std::atomic<long long> bytesRead_{0};
};

// What the station reported, as events a test waits for.
class Events : public StationObserver {
public:
    void PortFound(const QString&) override { Add("waiting"); }
    void Waiting(const QString&) override { Add("waiting"); }
    // With `together` set, no module goes beyond its start until that many have started.
    void Writing(const QString& port, int percent) override {
        if (percent > 0 && onProgress) onProgress();
        if (percent > 0) Add("writing");
        if (percent != 0 || together == 0) return;
        std::unique_lock<std::mutex> lock(mutex_);
        started_ << port;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(20), [&] { return started_.size() >= together; });
    }
    void Finished(const ModuleRecord& record, const StationTally& tally) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lastHint = record.hint;
            lastKind = record.kind ? record.kind : "";
            lastTally = tally;
        }
        Add(!record.passed ? "fail" : !record.recorded ? "unrecorded" : record.already ? "already" : "pass");
    }
    void RecordWaiting(const QString& port, const Text& why) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            waitingLines[port] = Say(why);
        }
        Add("record-waiting");
    }
    void Note(const Text&) override { Add("note"); }
    void Unusable(const QString&, const Text& why) override {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            unusableLines << Say(why);
        }
        Add("unusable");
    }
    void Stopping() override { Add("stopping"); }

    // Waits (in wall time; the station runs on the virtual clock) for the `count`th event of
    // that kind.
    bool WaitFor(const QString& event, int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return events_.count(event) >= count; });
    }

    int Count(const QString& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_.count(event);
    }

    qsizetype together = 0;
    std::function<void()> onProgress;  // on the worker, as a module's writing goes on
    // Read once the station has ended.
    Text lastHint;
    QString lastKind;
    StationTally lastTally;
    std::map<QString, QString> waitingLines;  // port -> why its record waits
    QStringList unusableLines;                // why, each time a port was shown unusable

private:
    void Add(const QString& event) {
        std::lock_guard<std::mutex> lock(mutex_);
        events_ << event;
        changed_.notify_all();
    }
    std::mutex mutex_;
    std::condition_variable changed_;
    QStringList events_;
    QSet<QString> started_;
};

std::shared_ptr<SimulatedPort> NewModule(const QString& fault = {}) {
    auto module = std::make_shared<SimulatedPort>(230400);
    if (!fault.isEmpty()) module->module.AddFault(*ParseModuleFault(fault));
    return module;
}

// The commands the module received, in order.
std::vector<uint8_t> Commands(const SimulatedPort& module) {
    std::vector<uint8_t> commands;
    for (const FrameRecord& frame : module.module.Frames())
        if (frame.received && frame.bytes.size() > 2) commands.push_back(frame.bytes[2]);
    return commands;
}

int FileBegins(const SimulatedPort& module) {
    const std::vector<uint8_t> commands = Commands(module);
    return static_cast<int>(std::count(commands.begin(), commands.end(), CMD_FILE_BEGIN));
}

class StationSimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        for (int number : {1, 2}) {
            images << folder.filePath(QStringLiteral("%1.bin").arg(number));
            ASSERT_TRUE(fixtures::WriteValidImage(images.last(), 30 * number));
            slots.Fill(number, images.last(), 30 * number);
        }
        Text why;
        ASSERT_TRUE(snapshot.Take(slots, why)) << Say(why).toStdString();
        ASSERT_TRUE(log.Open(folder.filePath("log.jsonl")));
    }
    void TearDown() override { Stop(); }
    void Start() {
        station = std::thread([this] {
            const StationSetup setup{{snapshot.Slots(), false, true, quit.Token(), 230400, false, format, true},
                                     stop.Token(),
                                     snapshot.Files(),
                                     {"SIM1"},
                                     events,
                                     &log,
                                     "line-3",
                                     "王工",
                                     SetSha256(snapshot.Files())};
            recorded = RunStationOn(host, setup).recorded;
        });
    }
    void Stop() {
        stop.RequestStop();
        if (station.joinable()) station.join();
    }
    bool WaitForEvent(const QString& event, int count) { return events.WaitFor(event, count); }
    QList<QJsonObject> LogLines() const {
        QList<QJsonObject> lines;
        for (const QByteArray& line : fixtures::ReadFile(folder.filePath("log.jsonl")).split('\n'))
            if (!line.isEmpty()) lines << QJsonDocument::fromJson(line).object();
        return lines;
    }

    QTemporaryDir folder;
    QStringList images;
    SlotList slots;
    ListSnapshot snapshot;  // what the station writes
    StopSource stop;
    StopSource quit;
    bool format = false;  // --format  // the second stop: modules in progress are interrupted
    Events events;
    StationLog log;
    AdapterHost host;
    std::thread station;
    bool recorded = false;
};

// A faulted module fails, is gone once it has been silent for a while, and the next module on
// the adapter is written once. The adapter is empty at the start and between modules: that is
// no module, not a failed one.
TEST_F(StationSimTest, ModulesInTurnOnAnAdapterThatStays) {
    const QString incomplete = "模块中的文件序号1写入不完整（模块未应答，未能删除）";
    const QString verified = "校验模块文件成功：模块内的文件名和数据长度与音频文件一致";
    const QString length1 = "校验模块文件失败：文件序号1的数据长度不一致（音频文件：7616，模块：7617）";
    const QString length2 = "校验模块文件失败：文件序号2的数据长度不一致（音频文件：15296，模块：15297）";
    // A FAIL names what failed, also when the download before it went well.
    const struct {
        QString fault;  // empty: a good module
        QStringList messages;
        QString message;  // the record's own
    } modules[] = {
        {"silent@50", {"下载全部文件通信失败！", incomplete}, "下载全部文件通信失败！"},
        {{}, {"下载全部文件成功！", verified}, "下载全部文件成功！"},
        {"disconnect@40", {"下载全部文件通信失败！", incomplete}, "下载全部文件通信失败！"},
        {"datalength:0x04@70", {"下载全部文件成功！", length1, length2}, length1},
        {{}, {"下载全部文件成功！", verified}, "下载全部文件成功！"},
    };
    std::vector<std::shared_ptr<SimulatedPort>> plugged;
    Start();
    int waiting = 1;  // the port's line when it is found
    int passed = 0;
    int failed = 0;
    for (const auto& m : modules) {
        SCOPED_TRACE(m.fault.toStdString());
        ASSERT_TRUE(WaitForEvent("waiting", waiting));
        plugged.push_back(NewModule(m.fault));
        host.Insert(plugged.back());
        ASSERT_TRUE(m.fault.isEmpty() ? WaitForEvent("pass", ++passed) : WaitForEvent("fail", ++failed));
        ASSERT_EQ(LogLines().size(), plugged.size());
        const QJsonObject record = LogLines().last();
        EXPECT_EQ(record.value("messages").toVariant().toStringList(), m.messages);
        EXPECT_EQ(record.value("message").toString(), m.message);
        // A module the verification found otherwise names those files apart from the good ones.
        if (m.fault.startsWith("datalength")) {
            EXPECT_EQ(record.value("files").toArray(), QJsonArray());
            EXPECT_EQ(record.value("mismatched").toArray(), QJsonArray({1, 2}));
        }
        // Who and where, for every record.
        EXPECT_EQ(record.value("station").toString(), "line-3");
        EXPECT_EQ(record.value("operator").toString(), "王工");
        EXPECT_EQ(record.value("set").toString(), SetSha256(snapshot.Files()));
        EXPECT_EQ(record.value("device").toString(), "adapter SIM1");
        EXPECT_EQ(record.value("adapter").toString(), "usb-sim-1");
        host.Remove();
        ++waiting;
        ASSERT_TRUE(WaitForEvent("waiting", waiting));
    }
    Stop();
    EXPECT_TRUE(recorded);
    const int begins[] = {1, 2, 1, 2, 2};  // each module written once: never a second round
    for (size_t i = 0; i < plugged.size(); ++i) EXPECT_EQ(FileBegins(*plugged[i]), begins[i]) << i;
    for (const size_t good : {1u, 4u})
        for (int number : {1, 2}) {
            const QByteArray image = fixtures::ReadFile(images[number - 1]);
            EXPECT_EQ(plugged[good]->module.Store().File(number), std::vector<uint8_t>(image.begin(), image.end()));
        }
}

// A module swapped on an adapter that stays plugged in: once a probe goes unanswered the next
// module is new and served. One that stays in is asked, not written again.
TEST_F(StationSimTest, ASwappedModuleIsServedOneThatStaysIsNot) {
    const auto waitVirtual = [this](qint64 ms) {
        const qint64 until = host.VirtualMs() + ms;
        while (host.VirtualMs() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    Start();
    ASSERT_TRUE(WaitForEvent("waiting", 1));
    auto first = NewModule();
    host.Insert(first);
    ASSERT_TRUE(WaitForEvent("pass", 1));
    waitVirtual(5000);
    EXPECT_EQ(FileBegins(*first), 2);  // once, though it stayed
    host.Remove();
    // Its first unanswered probe: gone (the virtual clock runs with every thread's pauses, so
    // the station's own word says when, not the clock).
    ASSERT_TRUE(WaitForEvent("waiting", 2));
    auto second = NewModule();
    host.Insert(second);
    ASSERT_TRUE(WaitForEvent("pass", 2));
    EXPECT_EQ(FileBegins(*second), 2);
    EXPECT_EQ(FileBegins(*first), 2);
    EXPECT_EQ(LogLines().size(), 2);
}

// The module that passed loses contact for 150 ms (a hand on it, the contacts): it is asked
// for its directory, left alone as it holds the set, and recorded once more as such. With
// formatting too: nothing after the glitch deletes, formats or writes.
TEST_F(StationSimTest, AGlitchAfterPassLeavesThePassedModuleAlone) {
    int round = 0;
    for (const bool formatting : {false, true}) {
        SCOPED_TRACE(formatting);
        ++round;
        format = formatting;
        Start();
        auto module = NewModule();
        host.Insert(module);
        ASSERT_TRUE(WaitForEvent("pass", round));
        const size_t before = Commands(*module).size();
        host.Glitch(150);
        ASSERT_TRUE(WaitForEvent("already", round));
        Stop();
        host.Remove();
        stop = StopSource();
        const std::vector<uint8_t> commands = Commands(*module);
        for (size_t i = before; i < commands.size(); ++i)
            EXPECT_TRUE(commands[i] != CMD_FILE_DELETE && commands[i] != CMD_FORMAT && commands[i] != CMD_FILE_BEGIN &&
                        commands[i] != CMD_PAGE_DATA)
                << int(commands[i]);
        for (int number : {1, 2}) {
            const QByteArray image = fixtures::ReadFile(images[number - 1]);
            EXPECT_EQ(module->module.Store().File(number), std::vector<uint8_t>(image.begin(), image.end()));
        }
        const QList<QJsonObject> log = LogLines();
        ASSERT_EQ(log.size(), 2 * round);
        EXPECT_EQ(log[log.size() - 2].value("outcome").toString(), "pass");
        EXPECT_EQ(log.last().value("outcome").toString(), "already");
        EXPECT_EQ(log.last().value("message").toString(), StationText::kAlready);
        EXPECT_EQ(log.last().value("kind").toString(), "already-programmed");
        EXPECT_TRUE(log[log.size() - 2].value("kind").isNull());
        EXPECT_EQ(log.last().value("files").toArray(), log[log.size() - 2].value("files").toArray());
    }
    EXPECT_EQ(events.Count("pass"), 2);
}

// Bit errors on the line while a passed module waits to be taken out: a probe they spoil is
// contact lost, but nothing that follows writes, deletes or formats.
TEST_F(StationSimTest, BitErrorsWhileAPassedModuleWaitsNeverRewriteIt) {
    format = true;
    Start();
    auto module = NewModule();
    host.Insert(module);
    ASSERT_TRUE(WaitForEvent("pass", 1));
    const size_t before = Commands(*module).size();
    host.Noise(150);
    const qint64 until = host.VirtualMs() + 60000;
    while (host.VirtualMs() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Stop();
    const std::vector<uint8_t> commands = Commands(*module);
    for (size_t i = before; i < commands.size(); ++i)
        EXPECT_TRUE(commands[i] != CMD_FILE_DELETE && commands[i] != CMD_FORMAT && commands[i] != CMD_FILE_BEGIN &&
                    commands[i] != CMD_PAGE_DATA)
            << int(commands[i]);
    EXPECT_GT(events.Count("already"), 0);  // the noise did cost contact
    EXPECT_EQ(events.Count("pass"), 1);
    EXPECT_EQ(events.Count("fail"), 0);
    for (int number : {1, 2}) {
        const QByteArray image = fixtures::ReadFile(images[number - 1]);
        EXPECT_EQ(module->module.Store().File(number), std::vector<uint8_t>(image.begin(), image.end()));
    }
}

// What follows a PASS on the same adapter is new, and written, when its directory is not the
// set's however soon it comes, or when it comes after a sustained removal even holding files of
// the set's names and lengths (an older cut of the same prompts).
TEST_F(StationSimTest, AfterAPassANewModuleIsWrittenByItsDirectoryOrTheGap) {
    const struct {
        int afterMs;
        bool olderCut;  // else empty
    } cases[] = {{300, false}, {6000, true}};
    Start();
    auto first = NewModule();
    host.Insert(first);
    ASSERT_TRUE(WaitForEvent("pass", 1));
    int passes = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.afterMs);
        auto next = NewModule();
        for (int number = 1; c.olderCut && number <= 2; ++number) {
            std::vector<uint8_t> file = first->module.Store().File(number);
            file.back() ^= 0x55;  // other samples, same name and length
            ASSERT_TRUE(next->module.Store().Put(number, file));
        }
        host.Swap(next, c.afterMs);
        ASSERT_TRUE(WaitForEvent("pass", ++passes));
        EXPECT_EQ(FileBegins(*next), 2);
        for (int number : {1, 2}) {
            const QByteArray image = fixtures::ReadFile(images[number - 1]);
            EXPECT_EQ(next->module.Store().File(number), std::vector<uint8_t>(image.begin(), image.end()));
        }
        first = next;
    }
    Stop();
    EXPECT_EQ(events.Count("already"), 0);
    EXPECT_EQ(LogLines().size(), 3);
}

// A module pulled in the middle of its second file, and an empty one plugged in a second later:
// the first's record says its file 2 is incomplete and not deleted (it was not), the second is
// written and recorded, and gets no clean-up meant for the first.
TEST_F(StationSimTest, AModulePulledMidWriteIsNotCleanedUpOnTheNext) {
    auto first = NewModule();
    auto second = NewModule();
    std::atomic<bool> pulled{false};
    events.onProgress = [&] {
        if (!pulled.exchange(true)) host.Swap(second, 1000);
    };
    Start();
    host.Insert(first);
    ASSERT_TRUE(WaitForEvent("fail", 1));
    ASSERT_TRUE(WaitForEvent("pass", 1));
    Stop();
    const QList<QJsonObject> log = LogLines();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].value("outcome").toString(), "fail");
    const QStringList messages = log[0].value("messages").toVariant().toStringList();
    EXPECT_TRUE(messages.contains("模块中的文件序号2写入不完整（模块未应答，未能删除）")) << messages.join('|').toStdString();
    EXPECT_EQ(log[0].value("files").toArray().size(), 1);
    EXPECT_FALSE(first->module.Store().File(2).empty());  // as its record says
    EXPECT_EQ(log[1].value("outcome").toString(), "pass");
    const std::vector<uint8_t> commands = Commands(*second);
    ASSERT_FALSE(commands.empty());
    EXPECT_NE(commands.front(), CMD_FILE_DELETE);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), CMD_FILE_DELETE), 2);  // one before each file
    EXPECT_EQ(FileBegins(*second), 2);
    EXPECT_EQ(FileBegins(*first), 2);
}

// What is written, verified and recorded is the images as they were at the start.
TEST_F(StationSimTest, AnImageReplacedAfterTheStartChangesNothing) {
    const QByteArray original = fixtures::ReadFile(images[0]);
    Start();
    ASSERT_TRUE(WaitForEvent("waiting", 1));
    ASSERT_TRUE(fixtures::WriteValidImage(images[0], 50));
    ASSERT_TRUE(fixtures::WriteFile(images[1], "not an image"));
    auto module = NewModule();
    host.Insert(module);
    ASSERT_TRUE(WaitForEvent("pass", 1));
    Stop();
    EXPECT_EQ(module->module.Store().File(1), std::vector<uint8_t>(original.begin(), original.end()));
    const QJsonArray files = LogLines().value(0).value("files").toArray();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].toObject().value("pages").toInt(), 30);
    EXPECT_EQ(files[0].toObject().value("sha256").toString(),
              QCryptographicHash::hash(original, QCryptographicHash::Sha256).toHex());
}

// Two modules finish while the log cannot take their records: neither has passed, and the station
// takes no further module.
TEST_F(StationSimTest, NoPassWithoutItsRecord) {
    StationLog full;
    ASSERT_TRUE(full.Open("/dev/full"));
    host.ports = {"SIM1", "SIM2"};
    events.together = 2;
    std::vector<std::shared_ptr<SimulatedPort>> modules{NewModule(), NewModule()};
    host.Insert(modules[0], "SIM1");
    host.Insert(modules[1], "SIM2");
    StationResult result;
    station = std::thread([&] {
        result = RunStationOn(host, {{snapshot.Slots(), false, true, {}, 230400}, stop.Token(), snapshot.Files(),
                                     {"SIM*"}, events, &full, "line-3", {}, {}});
    });
    station.join();  // on its own
    EXPECT_FALSE(result.recorded);
    EXPECT_EQ(result.tally.passed, 0);
    EXPECT_EQ(result.tally.unrecorded, 2);
    EXPECT_EQ(events.Count("unrecorded"), 2);
    EXPECT_EQ(events.Count("pass"), 0);
    for (const auto& module : modules) EXPECT_EQ(FileBegins(*module), 2);
}

// More ports than the station serves: refused before the first, as a value with its kind.
TEST_F(StationSimTest, TooManyPortsAreRefusedAtTheStart) {
    QStringList names;
    for (int i = 1; i <= kStationMaxPorts + 1; ++i) names << QStringLiteral("SIM%1").arg(i);
    host.SetPorts(names);
    const StationResult result = RunStationOn(host, {{snapshot.Slots(), false, true, {}, 230400}, stop.Token(),
                                                     snapshot.Files(), {"SIM*"}, events, &log, "line-3", {}, {}});
    EXPECT_FALSE(result.started);
    EXPECT_TRUE(result.refused.HasKind("too-many-ports"));
    EXPECT_EQ(result.refused, "监视的串口超过64个（65个），请缩小--port的范围");
    EXPECT_EQ(SayIn(Language::kEnglish, result.refused), "More than 64 ports to watch (65): narrow --port");
    EXPECT_EQ(events.Count("waiting"), 0);
}

// A port a pattern names only after the start is a module plugged in: one that does not answer
// there is a FAIL, not a port that waits for ever. A module still starting is asked again
// before the first write. At the rate given, one that answers only later starts slowly (its FAIL
// says so, and it is served again as it answers); only one silent throughout may be at another
// rate.
TEST_F(StationSimTest, ANewPortsModuleIsAskedWhileItStartsAndItsFailureHintedByWhenItAnswered) {
    const struct {
        QString port;
        std::shared_ptr<SimulatedPort> module;  // none: nothing answers
        QStringList outcomes;
        Text hint;  // of the first record
    } cases[] = {
        {"SIM2", nullptr, {"fail"}, StationText::SilentAtRate(230400)},
        {"SIM3", NewModule("boot=2"), {"pass"}, {}},  // its first two probes go unanswered
        {"SIM4", NewModule("boot=6"), {"fail", "pass"}, StationText::kBootsSlowly},
        {"SIM5", std::make_shared<SimulatedPort>(115200), {"fail"}, StationText::SilentAtRate(230400)},
    };
    Start();
    ASSERT_TRUE(WaitForEvent("waiting", 1));
    QStringList ports{"SIM1"};
    for (const auto& c : cases) {
        if (c.module) host.Insert(c.module, c.port);
        ports << c.port;
    }
    host.SetPorts(ports);
    ASSERT_TRUE(WaitForEvent("fail", 3));
    ASSERT_TRUE(WaitForEvent("pass", 2));
    Stop();
    std::map<QString, QList<QJsonObject>> byPort;
    for (const QJsonObject& line : LogLines()) byPort[line.value("port").toString()] << line;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port.toStdString());
        const QList<QJsonObject>& records = byPort[c.port];
        QStringList outcomes;
        for (const QJsonObject& record : records) outcomes << record.value("outcome").toString();
        EXPECT_EQ(outcomes, c.outcomes);
        ASSERT_FALSE(records.isEmpty());
        EXPECT_FALSE(records[0].value("message").toString().isEmpty());
        EXPECT_EQ(records[0].value("hint").toString(), c.hint);
        // A failure carries the failing step's kind: a module that never answered, no answer.
        if (c.outcomes[0] == "fail") {
            EXPECT_EQ(records[0].value("kind").toString(), "no-answer");
        }
    }
    EXPECT_EQ(FileBegins(*cases[1].module), 2);
}

// The second stop interrupts a module before its next page: the begun file is deleted and the
// module recorded.
TEST_F(StationSimTest, ASecondStopInterruptsAndRecordsTheModule) {
    Start();
    ASSERT_TRUE(WaitForEvent("waiting", 1));
    events.onProgress = [this] {
        stop.RequestStop();
        quit.RequestStop();
    };
    auto module = NewModule();
    host.Insert(module);
    station.join();
    const QList<QJsonObject> log = LogLines();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].value("outcome").toString(), "fail");
    EXPECT_EQ(log[0].value("message").toString(), "下载全部文件已中断！");
    const QJsonArray messages = log[0].value("messages").toArray();
    EXPECT_TRUE(messages.last().toString().endsWith("写入不完整，已从模块删除")) << messages.last().toString().toStdString();
    const int number = log[0].value("files").toArray().size() + 1;  // the file it stopped in
    EXPECT_TRUE(module->module.Store().File(number).empty());
}

// Two stations watching one port: each module is written and recorded once, by the station that
// holds the port; the other shows it busy and records nothing, not even a false FAIL.
TEST_F(StationSimTest, TwoStationsOnOnePortOneWriter) {
    Events otherEvents;
    StationLog otherLog;
    ASSERT_TRUE(otherLog.Open(folder.filePath("other.jsonl")));
    std::thread other([&] {
        RunStationOn(host, {{snapshot.Slots(), false, true, {}, 230400}, stop.Token(), snapshot.Files(), {"SIM1"},
                            otherEvents, &otherLog, "line-4", {}, {}});
    });
    Start();
    ASSERT_TRUE(WaitForEvent("waiting", 1));
    ASSERT_TRUE(otherEvents.WaitFor("waiting", 1));
    auto passes = [&] { return events.Count("pass") + otherEvents.Count("pass"); };
    std::vector<std::shared_ptr<SimulatedPort>> modules;
    for (int n = 1; n <= 2; ++n) {
        modules.push_back(NewModule());
        host.Insert(modules.back());
        for (int waited = 0; waited < 20000 && passes() < n; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(passes(), n);
        host.Remove();
        // Out for long enough to be missed by a probe: a module swapped between two probes
        // cannot be told from one that stayed.
        const qint64 until = host.VirtualMs() + 1000;
        while (host.VirtualMs() < until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Stop();
    other.join();
    EXPECT_EQ(events.Count("fail") + otherEvents.Count("fail"), 0);
    for (const auto& module : modules) EXPECT_EQ(FileBegins(*module), 2);
    const int otherLines = fixtures::ReadFile(folder.filePath("other.jsonl")).count('\n');
    EXPECT_EQ(LogLines().size() + otherLines, 2);
}

// A port another program holds, for a reason the system puts in no words, is shown unusable all the
// same, with a text of ours, and waiting once it is free.
TEST_F(StationSimTest, APortHeldWithoutWordsIsShownUnusableThenWaiting) {
    std::unique_ptr<SerialPort> holder = host.NewPort();
    ASSERT_TRUE(holder->Open("SIM1", 230400));
    Start();
    ASSERT_TRUE(WaitForEvent("unusable", 1));
    ASSERT_TRUE(WaitForEvent("waiting", 1));  // the port found
    holder.reset();
    ASSERT_TRUE(WaitForEvent("waiting", 2));
    Stop();
    EXPECT_EQ(events.Count("unusable"), 1);  // said once while the trouble stays the same
    EXPECT_EQ(events.unusableLines, QStringList{"系统未说明原因"});
    const Text said = StationText::TroubleText({"port-busy", {}, {}});
    EXPECT_TRUE(said.HasKind("port-busy"));
    EXPECT_EQ(SayIn(Language::kEnglish, said), "the system gives no reason");
}

// A file in the module that the list does not name: named in the record, the module still passes;
// with formatting it is gone.
// And a check that did not complete (the module stopped answering the storage question after
// the room check) says so rather than "none".
TEST_F(StationSimTest, FilesNotInTheListAreNamedOrFormattedAway) {
    int passes = 0;
    for (const int run : {0, 1, 2}) {
        const bool formatting = run == 1;
        const bool lost = run == 2;
        SCOPED_TRACE(run);
        format = formatting;
        Start();
        auto module = NewModule(lost ? "silent:0x02=2" : QString());
        std::vector<uint8_t> stray(512, 0);
        stray[0] = 5;
        std::copy_n("y.bin", 5, stray.begin() + 1);
        stray[62] = 0x01;
        stray[63] = 0xC0;  // 448 bytes of data
        ASSERT_TRUE(module->module.Store().Put(7, stray));
        host.Insert(module);
        ASSERT_TRUE(WaitForEvent("pass", ++passes));
        Stop();
        host.Remove();
        stop = StopSource();
        const QJsonObject record = LogLines().last();
        const QJsonArray expected =
            formatting || lost ? QJsonArray() : QJsonArray{QJsonObject{{"number", 7}, {"name", "y.bin"}}};
        EXPECT_EQ(record.value("extra").toArray(), expected);
        EXPECT_EQ(record.value("extraChecked").toBool(), !lost);
        EXPECT_EQ(record.value("messages").toVariant().toStringList().contains(
                      "未能检查模块中列表之外的文件（模块未应答）"),
                  lost);
        EXPECT_EQ(module->module.Store().Has(7), !formatting);
    }
}

// Another program holds the log: the modules are written all the same, each line says its record
// waits, and once the lock is let go the records go in, in turn, and the modules pass.
TEST_F(StationSimTest, ModulesAreWrittenWhileAnotherProgramHoldsTheLog) {
    fixtures::HeldByAnother other(folder.filePath("log.jsonl"));
    ASSERT_TRUE(other.Held());
    host.SetPorts({"SIM1", "SIM2"});
    const auto one = NewModule(), two = NewModule();
    host.Insert(one, "SIM1");
    host.Insert(two, "SIM2");
    Start();
    ASSERT_TRUE(WaitForEvent("record-waiting", 2));
    EXPECT_EQ(FileBegins(*one), 2);
    EXPECT_EQ(FileBegins(*two), 2);
    EXPECT_EQ(events.Count("pass"), 0);  // shown once recorded, not before
    EXPECT_TRUE(LogLines().isEmpty());
    other.Release();
    ASSERT_TRUE(WaitForEvent("pass", 2));
    Stop();
    EXPECT_TRUE(recorded);
    const QList<QJsonObject> lines = LogLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(QSet<QString>({lines[0]["port"].toString(), lines[1]["port"].toString()}), QSet<QString>({"SIM1", "SIM2"}));
    for (const QString port : {"SIM1", "SIM2"}) EXPECT_EQ(events.waitingLines[port], "等待日志文件：被其他程序锁定");
}

// A stop while the log stays held ends the station soon (on the virtual clock): the module that
// was written is shown as not recorded, with what to do, and the station says its records are
// not all kept.
TEST_F(StationSimTest, AStopWhileTheLogIsHeldMarksTheModuleUnrecorded) {
    fixtures::HeldByAnother other(folder.filePath("log.jsonl"));
    ASSERT_TRUE(other.Held());
    const auto module = NewModule();
    host.Insert(module);
    Start();
    ASSERT_TRUE(WaitForEvent("record-waiting", 1));
    EXPECT_EQ(FileBegins(*module), 2);
    const qint64 stoppedAt = host.VirtualMs();
    Stop();
    EXPECT_LT(host.VirtualMs() - stoppedAt, 2000);
    EXPECT_EQ(events.Count("unrecorded"), 1);
    EXPECT_EQ(events.Count("pass"), 0);
    EXPECT_EQ(events.lastHint, "请重新放入以补记录");
    EXPECT_EQ(events.lastKind, "log-locked");
    EXPECT_EQ(events.lastTally.unrecorded, 1);
    EXPECT_FALSE(recorded);
    EXPECT_EQ(log.Error(), "日志文件" + folder.filePath("log.jsonl") + "被其他程序锁定，停止时有1个模块的记录未能写入");
    other.Release();
    EXPECT_TRUE(LogLines().isEmpty());
}

}  // namespace
