// The station's workers on simulated modules behind a fixed adapter, on a virtual clock: the
// download's time limits and the seconds a module must stay silent to count as gone cost no
// wall time. The adapter stays, so each next module is the one that answers the probe.
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "AudioFixtures.h"
#include "SimulatedPort.h"
#include "SlotList.h"
#include "Station.h"
#include "StationBoard.h"

namespace {

// One port, "SIM1", that is always there; modules are put on it and taken off by the test.
class AdapterHost : public StationHost {
public:
    void Insert(std::shared_ptr<SimulatedPort> module) {
        std::lock_guard<std::mutex> lock(mutex_);
        module_ = std::move(module);
    }
    void Remove() { Insert(nullptr); }
    qint64 VirtualMs() const { return clock_.load(); }

    QStringList PortNames(const QString&) override { return {"SIM1"}; }
    QString OpenPath(const QString& name) override { return name; }
    PortPresence Presence(const QString&) override { return {"adapter", "adapter"}; }
    std::unique_ptr<SerialPort> NewPort() override { return std::make_unique<Line>(*this); }
    QString OpenErrorText(const SerialPort&, const QString&) override { return {}; }
    void Sleep(int ms) override {
        clock_ += ms;
        std::this_thread::sleep_for(std::chrono::microseconds(200));  // let the test thread in
    }
    qint64 NowMs() override { return clock_.load(); }

private:
    // The adapter's line: to the module on it when opened, else to nothing that answers.
    class Line : public SerialPort {
    public:
        explicit Line(AdapterHost& host) : host_(host) {}
        bool Open(const QString& name, int baud) override {
            {
                std::lock_guard<std::mutex> lock(host_.mutex_);
                to_ = host_.module_;
            }
            if (!to_) to_ = std::make_shared<ScriptedPort>();
            return to_->Open(name, baud);
        }
        bool SetBaud(int baud) override { return to_ && to_->SetBaud(baud); }
        int Write(const uint8_t* data, int size) override { return to_ ? to_->Write(data, size) : -1; }
        int Read(uint8_t* data, int size) override { return to_ ? to_->Read(data, size) : -1; }
        void Close() override {
            if (to_) to_->Close();
        }
        bool IsOpen() const override { return to_ && to_->IsOpen(); }
        void Wait(int microseconds) override {
            if (to_) to_->Wait(microseconds);
        }
        long long NowUs() const override { return to_ ? to_->NowUs() : 0; }

    private:
        AdapterHost& host_;
        std::shared_ptr<ScriptedPort> to_;
    };

    std::mutex mutex_;
    std::shared_ptr<SimulatedPort> module_;
    std::atomic<qint64> clock_{0};
};

std::shared_ptr<SimulatedPort> NewModule(const QString& fault = {}) {
    auto module = std::make_shared<SimulatedPort>(230400);
    if (!fault.isEmpty()) module->module.AddFault(*ParseModuleFault(fault));
    return module;
}

int FileBegins(const SimulatedPort& module) {
    int begins = 0;
    for (const FrameRecord& frame : module.module.Frames())
        begins += frame.received && frame.bytes.size() > 2 && frame.bytes[2] == CMD_FILE_BEGIN;
    return begins;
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
        events = std::fopen(QFile::encodeName(folder.filePath("events.jsonl")).constData(), "w+");
        ASSERT_NE(events, nullptr);
        board = std::make_unique<StationBoard>(StationBoard::Style::kJson, QStringList{"SIM1"}, events);
        ASSERT_TRUE(log.Open(folder.filePath("log.jsonl")));
    }
    void TearDown() override {
        Stop();
        if (events) std::fclose(events);
    }
    void Start() {
        station = std::thread([this] {
            const StationSetup setup{{slots, false, true, nullptr, 230400},
                                     &stop,
                                     {{1, "x.bin", 30}, {2, "x.bin", 60}},
                                     {"SIM1"},
                                     *board,
                                     &log};
            recorded = RunStationOn(host, setup).recorded;
        });
    }
    void Stop() {
        stop = true;
        if (station.joinable()) station.join();
    }
    // Waits (in wall time; the station runs on the virtual clock) for the `count`th event of
    // that kind.
    bool WaitForEvent(const QString& event, int count) {
        for (int waited = 0; waited < 20000; ++waited) {
            int seen = 0;
            for (const QByteArray& line : fixtures::ReadFile(folder.filePath("events.jsonl")).split('\n'))
                seen += QJsonDocument::fromJson(line).object().value("event").toString() == event;
            if (seen >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    QList<QJsonObject> LogLines() const {
        QList<QJsonObject> lines;
        for (const QByteArray& line : fixtures::ReadFile(folder.filePath("log.jsonl")).split('\n'))
            if (!line.isEmpty()) lines << QJsonDocument::fromJson(line).object();
        return lines;
    }

    QTemporaryDir folder;
    QStringList images;
    SlotList slots;
    std::atomic<bool> stop{false};
    FILE* events = nullptr;
    std::unique_ptr<StationBoard> board;
    StationLog log;
    AdapterHost host;
    std::thread station;
    bool recorded = false;
};

// A faulted module fails, is gone once it has been silent for a while, and the next module on
// the adapter is written once. The adapter is empty at the start and between modules: that is
// no module, not a failed one.
TEST_F(StationSimTest, ModulesInTurnOnAnAdapterThatStays) {
    const struct {
        QString fault;  // empty: a good module
        QStringList messages;
    } modules[] = {
        {"silent@50", {"下载全部文件通信失败！", "模块中的文件序号1写入不完整（模块未应答，未能删除）"}},
        {{}, {"下载全部文件成功！", "校验模块文件成功：模块内的文件名和数据长度与音频文件一致"}},
        {"disconnect@40", {"下载全部文件通信失败！", "模块中的文件序号1写入不完整（模块未应答，未能删除）"}},
        {"datalength:0x04@70",
         {"下载全部文件成功！", "校验模块文件失败：文件序号1的数据长度不一致（音频文件：7616，模块：7617）",
          "校验模块文件失败：文件序号2的数据长度不一致（音频文件：15296，模块：15297）"}},
        {{}, {"下载全部文件成功！", "校验模块文件成功：模块内的文件名和数据长度与音频文件一致"}},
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
        const qint64 inserted = host.VirtualMs();
        host.Insert(plugged.back());
        ASSERT_TRUE(m.fault.isEmpty() ? WaitForEvent("pass", ++passed) : WaitForEvent("fail", ++failed));
        ASSERT_EQ(LogLines().size(), plugged.size());
        const QJsonObject record = LogLines().last();
        EXPECT_EQ(record.value("messages").toVariant().toStringList(), m.messages);
        // A FAIL names what failed, also when the download before it went well.
        EXPECT_EQ(record.value("message").toString(), m.messages.value(m.messages.size() > 2 ? 1 : 0));
        host.Remove();
        ++waiting;
        ASSERT_TRUE(WaitForEvent("waiting", waiting));
        EXPECT_GE(host.VirtualMs() - inserted, 3000);  // silent that long before it counts as gone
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

}  // namespace
