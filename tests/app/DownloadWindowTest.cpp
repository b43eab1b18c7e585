// The four download commands of the slot list's menu, through the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QTableWidget>
#include <QTemporaryDir>

#include "AppDir.h"
#include "AudioImage.h"
#include "ScriptedUi.h"
#include "SimulatedPort.h"
#include "WindowFixture.h"
#include "Unit1.h"

namespace {

class DownloadWindowTest : public WindowFixture {
protected:
    // SimulatedPort is handed over to the window, so the raw pointer is taken before the move and
    // stays usable only while the window keeps that port. The tests reach the module's store and
    // frames through it.
    void SetUp() override {
        auto port = std::make_unique<SimulatedPort>(230400);
        sim = port.get();
        StartWindow(std::move(port), &ui);
        form->ComboUartBaud->setCurrentIndex(1);  // where detection would have found it
    }
    // Writes bin/<slot>.bin, fills the slot with it and returns the same bytes for comparison with
    // the module's copy. The payload is pages * 256 - 64 bytes, leaving 64 for the header: 3 pages
    // give 704 + 64 = 768. Each payload byte is the slot number, so two slots' images can't be
    // mistaken for each other.
    std::vector<uint8_t> Image(int slot, int pages) {
        const QString path = form->AppDir() + QStringLiteral("bin/%1.bin").arg(slot);
        QByteArray bytes = AudioImageHeader::ForImage(QStringLiteral("%1.bin").arg(slot),
                                                      static_cast<uint32_t>(pages * 256 - 64))
                               .Write();
        bytes.append(pages * 256 - 64, static_cast<char>(slot));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        form->FileSlots().Fill(slot, path, pages);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

    ScriptedUi ui;
    SimulatedPort* sim = nullptr;
};

TEST_F(DownloadWindowTest, EachMenuItemSendsWithItsOwnCaptionAndMode) {
    const auto five = Image(5, 3);
    const auto nine = Image(9, 2);
    // Rows count from 0 and slots from 1, so row 4 selects slot 5, the one file the single
    // commands send.
    form->ListFile->selectRow(4);
    const struct {
        QAction* item;
        QString message;
        // Two rapid frames go out per page: slot 5 alone gives 3 * 2 = 6, both slots (3 + 2) * 2 =
        // 10.
        int rapidFrames;
        int files;
    } cases[] = {
        {form->FileDownloadSingle, QStringLiteral("下载一个文件成功！"), 0, 1},
        {form->FileRapidSingle, QStringLiteral("快速下载一个文件成功！"), 6, 1},
        {form->FileDownloadAll, QStringLiteral("下载全部文件成功！"), 0, 2},
        {form->FileRapidAll, QStringLiteral("快速下载全部文件成功！"), 10, 2},
    };
    for (const auto& c : cases) {
        // Emptied for each case, otherwise files and frames of the case before would be counted
        // again.
        sim->module.Store().Format();
        sim->module.ClearFrames();
        ui.messages.clear();
        c.item->trigger();
        EXPECT_EQ(ui.messages, QStringList(c.message));
        int rapid = 0;
        for (const auto& frame : sim->module.ReceivedFrames()) rapid += frame[2] == CMD_PAGE_DATA_RAPID;
        EXPECT_EQ(rapid, c.rapidFrames) << c.message.toStdString();
        EXPECT_EQ(sim->module.Store().FileCount(), c.files) << c.message.toStdString();
        EXPECT_EQ(sim->module.Store().File(5), five);
        EXPECT_EQ(sim->Baud(), 230400);
        EXPECT_TRUE(form->isEnabled());
        EXPECT_FALSE(sim->IsOpen());
    }
    // Holds only because the last case sends all files; after a single download slot 9 would be
    // empty.
    EXPECT_EQ(sim->module.Store().File(9), nine);
}

TEST_F(DownloadWindowTest, FailuresNameThePort) {
    Image(1, 1);
    form->ListFile->selectRow(0);
    // Index 6 is COM7, since the list starts at COM1.
    form->ComboUartPort->setCurrentIndex(6);
    sim->failOpen = true;
    form->FileRapidSingle->trigger();
    EXPECT_EQ(ui.messages, QStringList(QStringLiteral("快速下载一个文件失败：无法访问计算机串口COM7")));
    EXPECT_EQ(sim->PortName(), QString());
}

}  // namespace
