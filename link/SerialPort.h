#pragma once

#include <QString>
#include <cstdint>

// One serial device. QtSerialPort drives real hardware; the simulated ports of sim/ run the
// same calls on a virtual clock so that time limits cost no wall time in tests.
class SerialPort {
public:
    static constexpr int kReadTickMs = 100;  // a read returns after this long with what came

    virtual ~SerialPort() = default;
    // Raw 8N1, no flow control, DTR and RTS inactive, not shared; false leaves it closed.
    virtual bool Open(const QString& name, int baud) = 0;
    virtual bool SetBaud(int baud) = 0;
    virtual int Write(const uint8_t* data, int size) = 0;  // bytes handed over, -1 on error
    // Returns once size bytes are there, or after one read tick with what came (possibly 0).
    virtual int Read(uint8_t* data, int size) = 0;
    virtual void Close() = 0;  // restores the settings saved at open
    virtual bool IsOpen() const = 0;
    // Busy wait; a virtual clock just moves on.
    virtual void Wait(int microseconds);
    // The port's clock in microseconds, for bounds on whole operations: steady time on a real
    // line, the virtual clock in the test doubles.
    virtual long long NowUs() const;
};

// Hands every call to another port: a decorator derives from it and overrides only what it
// changes, so its reads and its clocks stay those of the port it wraps (the virtual one under
// a test double).
class ForwardingSerialPort : public SerialPort {
public:
    explicit ForwardingSerialPort(SerialPort& inner) : inner_(inner) {}
    bool Open(const QString& name, int baud) override { return inner_.Open(name, baud); }
    bool SetBaud(int baud) override { return inner_.SetBaud(baud); }
    int Write(const uint8_t* data, int size) override { return inner_.Write(data, size); }
    int Read(uint8_t* data, int size) override { return inner_.Read(data, size); }
    void Close() override { inner_.Close(); }
    bool IsOpen() const override { return inner_.IsOpen(); }
    void Wait(int microseconds) override { inner_.Wait(microseconds); }
    long long NowUs() const override { return inner_.NowUs(); }

protected:
    SerialPort& Inner() const { return inner_; }

private:
    SerialPort& inner_;
};
