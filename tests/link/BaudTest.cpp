// Finding the module's rate and switching it, against the simulated module.
#include <gtest/gtest.h>

#include "Baud.h"
#include "SimulatedPort.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Two fixed lead bytes, command 1, length 1, code 0, and the sum of the bytes after the lead: 1 +
// 1 + 0 = 2.
const Bytes kProbe{0x55, 0xAA, 0x01, 0x01, 0x00, 0x02};
const QString kPort = QStringLiteral("COM1");
// The order matters: rates are tried from the front, and an index into this list is what detection
// returns.
const std::vector<int> kRates(kModuleBaudRates.begin(), kModuleBaudRates.end());

// The probes the module was sent, by the rate of the port at the time.
int ProbesWritten(const SimulatedPort& port) {
    int probes = 0;
    // Adding on the left keeps the unsigned arithmetic from wrapping when fewer bytes than one
    // probe were written.
    for (size_t at = 0; at + kProbe.size() <= port.written.size(); ++at)
        probes += std::equal(kProbe.begin(), kProbe.end(), port.written.begin() + at) ? 1 : 0;
    return probes;
}

TEST(DetectModuleBaudTest, FindsTheModuleAtEachRate) {
    for (int index = 0; index < 4; ++index) {
        SCOPED_TRACE(kRates[index]);
        SimulatedPort port(kRates[index]);
        Uart uart(port);
        const BaudDetection found = DetectModuleBaud(uart, kPort, kRates);
        EXPECT_EQ(found.outcome, BaudDetection::kFound);
        EXPECT_EQ(found.index, index);
        EXPECT_FALSE(port.IsOpen());
        EXPECT_EQ(port.PortName(), kPort);
        // The unanswered probes came first, 500 ms each.
        EXPECT_EQ(ProbesWritten(port), index + 1);
        // The module takes in the one probe sent at its own rate. Those sent at the other rates do
        // not count as received.
        EXPECT_EQ(port.module.ReceivedCount(), 1);
        // Time is the simulated port's own. For index 2 two probes go unanswered, so detection has
        // to end between 1000 and 1200 ms.
        EXPECT_GE(port.NowMs(), 500 * index);
        EXPECT_LT(port.NowMs(), 500 * index + 200);
    }
}

TEST(DetectModuleBaudTest, AProbeAnswerWithAnotherCodeDoesNotCount) {
    SimulatedPort port(115200);
    // The module does answer at 115200, but the code in its answer is not the 0 that was sent.
    // Detection goes on through the other rates, so four probes are written.
    port.module.AddFault(*ParseModuleFault(QStringLiteral("status:1=4")));
    Uart uart(port);
    const BaudDetection found = DetectModuleBaud(uart, kPort, kRates);
    EXPECT_EQ(found.outcome, BaudDetection::kNotFound);
    EXPECT_EQ(ProbesWritten(port), 4);
}

TEST(DetectModuleBaudTest, NoModuleMeansFourSilentProbes) {
    SimulatedPort port(115200);
    port.module.AddFault(*ParseModuleFault(QStringLiteral("silent")));
    Uart uart(port);
    EXPECT_EQ(DetectModuleBaud(uart, kPort, kRates).outcome, BaudDetection::kNotFound);
    EXPECT_EQ(ProbesWritten(port), 4);
    // The last rate tried stays set on the closed port.
    EXPECT_EQ(port.Baud(), 518400);
    // Four probes with a wait of 500 ms each.
    EXPECT_GE(port.NowMs(), 2000);
    EXPECT_FALSE(port.IsOpen());
}

TEST(DetectModuleBaudTest, APortThatCannotBeOpenedSendsNothing) {
    SimulatedPort port(115200);
    port.failOpen = true;
    Uart uart(port);
    // A port that does not open is told apart from a module that does not answer, so the caller
    // can name the right cause.
    EXPECT_EQ(DetectModuleBaud(uart, kPort, kRates).outcome, BaudDetection::kPortFailure);
    EXPECT_TRUE(port.written.empty());
}

TEST(DetectModuleBaudTest, SkipsARateThePortRefuses) {
    SimulatedPort port(518400);
    // The refused rate comes before the module's own, so detection has to go on past the refusal
    // to find it.
    port.refusedBauds = {345600};
    Uart uart(port);
    const BaudDetection found = DetectModuleBaud(uart, kPort, kRates);
    EXPECT_EQ(found.outcome, BaudDetection::kFound);
    // The index still counts the refused rate: it is a position in the full list, not a number of
    // probes.
    EXPECT_EQ(found.index, 3);
    EXPECT_EQ(ProbesWritten(port), 3);
}

TEST(DetectModuleBaudTest, AWriteThatFallsShortIsNotAnswered) {
    SimulatedPort port(115200);
    // Three of the six bytes of a probe get out, so no complete frame reaches the module.
    port.writeLimit = 3;
    Uart uart(port);
    EXPECT_EQ(DetectModuleBaud(uart, kPort, kRates).outcome, BaudDetection::kNotFound);
    EXPECT_EQ(port.module.ReceivedCount(), 0);
    // Waiting for an answer after each short write would have taken 4 times 500 ms.
    EXPECT_LT(port.NowMs(), 500);  // nothing was waited for
}

TEST(SetModuleBaudTest, SwitchesAndTheNextOpeningUsesTheNewRate) {
    SimulatedPort port(115200);
    Uart uart(port);
    EXPECT_EQ(SetModuleBaud(uart, kPort, 115200, 3), BaudSwitch::kSuccess);
    // The code sent is the index plus one, so index 3 goes out as 4 and the sum becomes 1 + 1 + 4
    // = 6. Code 0 is left for the probe.
    EXPECT_EQ(port.written, (Bytes{0x55, 0xAA, 0x01, 0x01, 0x04, 0x06}));
    EXPECT_EQ(port.module.Baud(), 518400);
    EXPECT_FALSE(port.IsOpen());

    // The old rate is no longer understood; the new one is, even for a switch to itself.
    EXPECT_EQ(SetModuleBaud(uart, kPort, 115200, 3), BaudSwitch::kCommFailure);
    EXPECT_EQ(SetModuleBaud(uart, kPort, 518400, 3), BaudSwitch::kSuccess);
    EXPECT_EQ(port.module.Baud(), 518400);
    EXPECT_EQ(SetModuleBaud(uart, kPort, 518400, 1), BaudSwitch::kSuccess);
    EXPECT_EQ(port.module.Baud(), 230400);
}

TEST(SetModuleBaudTest, OnlyAnEchoOfTheCodeInTimeIsSuccess) {
    struct Case {
        const char* name;
        // Null means that the module works without a fault.
        const char* fault;
        int currentBaud;
        BaudSwitch result;
    };
    // Every switch below asks for index 1, so the code to be echoed is 2 and an answer with 3 is
    // refused. The two delays lie on either side of the time limit: 900 ms still counts, 1100 ms
    // does not.
    const Case cases[] = {
        {"wrong current rate", nullptr, 230400, BaudSwitch::kCommFailure},
        {"no answer", "silent", 115200, BaudSwitch::kCommFailure},
        {"another code echoed", "status=3", 115200, BaudSwitch::kCommFailure},
        {"another command", "command", 115200, BaudSwitch::kCommFailure},
        {"another length", "length", 115200, BaudSwitch::kCommFailure},
        {"bad checksum", "checksum", 115200, BaudSwitch::kCommFailure},
        {"answer 900 ms late", "delay=9", 115200, BaudSwitch::kSuccess},
        {"answer 1100 ms late", "delay=11", 115200, BaudSwitch::kCommFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedPort port(115200);
        if (c.fault) port.module.AddFault(*ParseModuleFault(QString::fromLatin1(c.fault)));
        Uart uart(port);
        EXPECT_EQ(SetModuleBaud(uart, kPort, c.currentBaud, 1), c.result);
        EXPECT_FALSE(port.IsOpen());
        // The case without a fault is the one sent at the wrong rate, and there the module must
        // still be at its old rate.
        if (!c.fault) {
            EXPECT_EQ(port.module.Baud(), 115200);
        }
    }
}

TEST(SetModuleBaudTest, APortThatCannotBeOpenedSendsNothing) {
    SimulatedPort port(115200);
    port.failOpen = true;
    Uart uart(port);
    // A port that does not open has its own result, distinct from the one for a module that does
    // not answer properly.
    EXPECT_EQ(SetModuleBaud(uart, kPort, 115200, 2), BaudSwitch::kPortFailure);
    EXPECT_TRUE(port.written.empty());
}

}  // namespace
