// The two baud buttons of the window, against the simulated module.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "AppDir.h"
#include "ScriptedUi.h"
#include "SimulatedPort.h"
#include "WindowFixture.h"
#include "Unit1.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs the real window's two baud buttons against a simulated module that answers only at its own
// rate. ComboUartBaud holds the rate the window opens the port with, ComboBaudSetup the rate to
// switch the module to.
class BaudWindowTest : public WindowFixture {
protected:
    // The raw pointer is taken before the move, since the window then owns the port; `sim` only
    // looks on.
    void Start(int moduleBaud) {
        auto port = std::make_unique<SimulatedPort>(moduleBaud);
        sim = port.get();
        StartWindow(std::move(port), &ui);
    }
    QString Baud() const { return form->ComboUartBaud->currentText(); }

    ScriptedUi ui;
    SimulatedPort* sim = nullptr;
};

TEST_F(BaudWindowTest, DetectionFindsAModuleAt345600) {
    Start(345600);
    form->ComboBaudSetup->setCurrentIndex(1);
    form->BtnUartSearch->click();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("通信连接设备成功：已自动匹配通信速率")});
    EXPECT_EQ(Baud(), QStringLiteral("345600"));
    EXPECT_EQ(form->ComboBaudSetup->currentIndex(), 1);
    EXPECT_EQ(sim->written.size(), 3 * 6u);  // two probes unanswered, the third answered
    EXPECT_FALSE(sim->IsOpen());
}

TEST_F(BaudWindowTest, DetectionFailuresNameThePortAndKeepTheRate) {
    Start(115200);
    // Index 2 is 345600, not the start-up 115200, so a search that reset the rate on failure would
    // show.
    form->ComboUartBaud->setCurrentIndex(2);
    sim->module.AddFault(*ParseModuleFault(QStringLiteral("silent")));
    form->BtnUartSearch->click();

    sim->failOpen = true;
    form->ComboUartPort->setCurrentIndex(4);
    form->BtnUartSearch->click();
    EXPECT_EQ(ui.messages,
              (QStringList{QStringLiteral("通信连接设备失败：请检查模块是否正确连接到计算机串口COM1"),
                           QStringLiteral("通信连接设备失败：无法访问计算机串口COM5")}));
    EXPECT_EQ(Baud(), QStringLiteral("345600"));
    // The silent module costs four probes of 6 bytes, one per rate, 24 in all; the failed opening
    // adds none.
    EXPECT_EQ(sim->written.size(), 4 * 6u);  // the held port got nothing
}

TEST_F(BaudWindowTest, SwitchingTakesEffectForTheNextOpening) {
    Start(115200);
    form->ComboBaudSetup->setCurrentIndex(3);
    form->BtnBaudSetup->click();
    // Command 1, length 1, payload 4 (index 3 plus one), then the sum of those three: 1 + 1 + 4 =
    // 6. The leading 55 AA is not summed.
    EXPECT_EQ(sim->written, (Bytes{0x55, 0xAA, 0x01, 0x01, 0x04, 0x06}));
    EXPECT_EQ(Baud(), QStringLiteral("518400"));
    EXPECT_EQ(form->ComboBaudSetup->currentIndex(), 3);
    EXPECT_EQ(sim->module.Baud(), 518400);

    // Only a port opened at 518400 reaches the module now.
    form->ComboBaudSetup->setCurrentIndex(0);
    form->BtnBaudSetup->click();
    EXPECT_EQ(sim->opens, 2);
    EXPECT_EQ(Baud(), QStringLiteral("115200"));
    EXPECT_EQ(sim->module.Baud(), 115200);
    EXPECT_EQ(ui.messages, (QStringList{QStringLiteral("通信速率设置成功！"),
                                        QStringLiteral("通信速率设置成功！")}));
}

TEST_F(BaudWindowTest, SwitchingFailuresChangeNothing) {
    Start(230400);  // the window still believes 115200
    // The request goes out at 115200, so the module at 230400 does not answer; the second click
    // fails earlier, at the opening.
    form->ComboBaudSetup->setCurrentIndex(3);
    form->BtnBaudSetup->click();
    sim->failOpen = true;
    form->BtnBaudSetup->click();
    EXPECT_EQ(ui.messages, (QStringList{QStringLiteral("通信速率设置通信失败！"),
                                        QStringLiteral("通信速率设置失败：无法访问计算机串口COM1")}));
    EXPECT_EQ(Baud(), QStringLiteral("115200"));
    EXPECT_EQ(sim->module.Baud(), 230400);
    EXPECT_EQ(form->ComboBaudSetup->currentIndex(), 3);
    EXPECT_FALSE(sim->IsOpen());
}

}  // namespace
