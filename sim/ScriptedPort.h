#pragma once

#include <QString>
#include <cstdint>
#include <deque>
#include <vector>

#include "SerialPort.h"

// A serial port on a virtual clock: incoming bytes are scheduled at virtual times, an empty
// read tick moves the clock on by 100 ms without sleeping, and every write is recorded.
// SimulatedPort builds on it to put the simulated module on the other end of the line.
class ScriptedPort : public SerialPort {
public:
    static constexpr long long kTickUs = kReadTickMs * 1000LL;

    // Schedules bytes to arrive delayUs after the current virtual time (and never before
    // bytes scheduled earlier).
    void Feed(const std::vector<uint8_t>& bytes, long long delayUs = 0);
    void FeedAfterTicks(const std::vector<uint8_t>& bytes, double ticks) {
        Feed(bytes, static_cast<long long>(ticks * kTickUs));
    }

    // Schedules the bytes one by one, each gapUs after the one before (a slow or busy line).
    void FeedSpaced(const std::vector<uint8_t>& bytes, long long gapUs);

    long long NowUs() const override { return nowUs_; }
    long long NowMs() const { return nowUs_ / 1000; }
    int Baud() const { return baud_; }
    const QString& PortName() const { return name_; }
    size_t Pending() const { return incoming_.size(); }

    std::vector<uint8_t> written;     // every byte handed over, in order
    std::vector<int> writeSizes;      // the size of each write call
    int opens = 0;
    bool failOpen = false;            // the port is missing or held by another program
    std::vector<int> refusedBauds;    // rates the "driver" refuses
    int writeLimit = -1;              // accept at most this many bytes per write (-1: all)

    bool Open(const QString& name, int baud) override;
    bool SetBaud(int baud) override;
    int Write(const uint8_t* data, int size) override;
    int Read(uint8_t* data, int size) override;
    void Close() override;
    bool IsOpen() const override { return open_; }
    void Wait(int microseconds) override;

protected:
    // Called with the bytes of each accepted write, at the virtual time of the write.
    virtual void OnWritten(const uint8_t* data, int size) {
        (void)data;
        (void)size;
    }
    void Advance(long long us) { nowUs_ += us; }

private:
    struct Incoming {
        long long atUs;
        uint8_t byte;
    };
    bool Refused(int baud) const;

    std::deque<Incoming> incoming_;
    long long nowUs_ = 0;
    bool open_ = false;
    int baud_ = 0;
    QString name_;
};
