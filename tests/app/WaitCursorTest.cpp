// The wait cursor follows the line: shown while a device command holds the port, gone before
// its message, on success, failure and an escaping error alike.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <stdexcept>

#include "AppDir.h"
#include "DeviceCommand.h"
#include "ScriptedUi.h"
#include "SimulatedPort.h"
#include "WindowFixture.h"
#include "Unit1.h"

namespace {

bool WaitCursorShown() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

// Notes at every write whether the wait cursor is up; can fail the write with an exception.
class CursorWatchingPort : public SimulatedPort {
public:
    int writes = 0;
    int writesWithoutCursor = 0;
    bool throwOnWrite = false;

    int Write(const uint8_t* data, int size) override {
        ++writes;
        if (!WaitCursorShown()) ++writesWithoutCursor;
        if (throwOnWrite) throw std::runtime_error("line on fire");
        return SimulatedPort::Write(data, size);
    }
};

class CursorUi : public ScriptedUi {
public:
    int messagesUnderCursor = 0;
    void ShowMessage(const Text& text) override {
        if (QGuiApplication::overrideCursor()) ++messagesUnderCursor;
        ScriptedUi::ShowMessage(text);
    }
};

class WaitCursorTest : public WindowFixture {
protected:
    void SetUp() override {
        auto owned = std::make_unique<CursorWatchingPort>();
        port = owned.get();
        StartWindow(std::move(owned), &ui);
    }

    CursorUi ui;
    CursorWatchingPort* port = nullptr;
};

TEST_F(WaitCursorTest, ShownWhileACommandHoldsTheLineOnly) {
    const struct {
        const char* what;
        std::function<void()> arrange;
        QPushButton* button;
        const char* message;
    } cases[] = {
        {"success", [] {}, form->BtnBaudSetup, "通信速率设置成功！"},
        {"no answer",
         [this] { port->module.AddFault(*ParseModuleFault(QStringLiteral("silent"))); },
         form->BtnBaudSetup, "通信速率设置通信失败！"},
        {"no module at any rate", [] {}, form->BtnUartSearch,
         "通信连接设备失败：请检查模块是否正确连接到计算机串口COM1"},
        {"port held", [this] { port->failOpen = true; }, form->BtnUartSearch,
         "通信连接设备失败：无法访问计算机串口COM1"},
    };
    for (const auto& c : cases) {
        c.arrange();
        const int writesBefore = port->writes;
        c.button->click();
        EXPECT_EQ(ui.messages.last(), QString::fromUtf8(c.message)) << c.what;
        if (!port->failOpen) {
            EXPECT_GT(port->writes, writesBefore) << c.what;
        }
        EXPECT_EQ(port->writesWithoutCursor, 0) << c.what;
        EXPECT_EQ(ui.messagesUnderCursor, 0) << c.what;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << c.what;
    }
}

TEST_F(WaitCursorTest, NeverStackedByASecondOpening) {
    ASSERT_TRUE(form->Link().UartOpen(QStringLiteral("COM1"), 115200));
    EXPECT_FALSE(form->Link().UartOpen(QStringLiteral("COM1"), 115200));
    EXPECT_TRUE(WaitCursorShown());
    form->Link().UartClose();
    form->Link().UartClose();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(WaitCursorTest, AnEscapingErrorClosesTheLineBeforeItIsShown) {
    port->throwOnWrite = true;
    bool cursorAtBox = true;
    QString shown;
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            cursorAtBox = QGuiApplication::overrideCursor() != nullptr;
            shown = box->text();
            box->close();
        }
    });
    form->BtnBaudSetup->click();
    EXPECT_EQ(shown, QStringLiteral("line on fire"));
    EXPECT_FALSE(cursorAtBox);
    EXPECT_FALSE(form->Link().IsOpen());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// A line that never stops sending bytes that make no frame; its clock moves on by the time
// the bytes take at its rate.
class BabblingPort : public ScriptedPort {
public:
    int Read(uint8_t* data, int size) override {
        if (!IsOpen() || size <= 0) return IsOpen() ? 0 : -1;
        std::fill_n(data, size, uint8_t{0x5A});
        Advance(size * 10 * 1000000LL / Baud());  // ten bits a byte
        return size;
    }
};

// The window's own port forwards the clock too: its limits on a babbling line run on the line's
// clock, so the command ends after the flush and one hunt, in virtual time.
TEST(WindowPortTest, ABabblingLineEndsTheCommandWithinItsLimits) {
    QTemporaryDir folder;
    ScriptedUi ui;
    auto owned = std::make_unique<BabblingPort>();
    BabblingPort* port = owned.get();
    TForm1 form(AppDirFrom(folder.path()), std::move(owned));
    form.SetUi(&ui);
    form.show();
    form.BtnUartMemory->click();
    EXPECT_EQ(ui.messages.value(0), QStringLiteral("串口读存储信息通信失败！"));
    const long long limitUs = (Uart::kFlushLimitMs + Uart::kHuntLimits * kDeviceFirstByteMs) * 1000LL;
    EXPECT_LE(port->NowUs(), limitUs + 2 * ScriptedPort::kTickUs);
}

}  // namespace

