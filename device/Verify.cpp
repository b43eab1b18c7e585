#include "Verify.h"

#include <QFile>

#include "AudioImage.h"
#include "Directory.h"
#include "Gbk.h"
#include "SlotList.h"
#include "Ui.h"

namespace {

// What the module should report for the image: its header as it was sent.
bool ReadHeader(const QString& path, AudioImageHeader& header) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.read(kImageHeaderSize);
    if (bytes.size() != kImageHeaderSize) return false;
    header = AudioImageHeader::Read(bytes.constData());
    return true;
}

// The differences between the image and the module's entry for `number`, one text each.
QStringList Differences(int number, const AudioImageHeader& image, const DirEntryResult& found) {
    const QString file = QStringLiteral("失败：文件序号%1").arg(number);
    if (found.outcome != DirEntryResult::kEntry) return {file + QStringLiteral("在模块内没有文件")};
    QStringList differences;
    if (found.entry.name != image.ImageName)
        differences << file + QStringLiteral("的文件名不一致（音频文件：%1，模块：%2）")
                                  .arg(FromGbk(image.ImageName), FromGbk(found.entry.name));
    if (found.entry.dataLength != image.DataLength)
        differences << file + QStringLiteral("的数据长度不一致（音频文件：%1，模块：%2）")
                                  .arg(image.DataLength)
                                  .arg(found.entry.dataLength);
    return differences;
}

}  // namespace

CommandOutcome VerifyDownloadCommand(Ui& ui, Uart& uart, const SlotList& slots,
                                     const PortSettings& port) {
    const DeviceCommand command{VerifyText::kCaption, port};
    if (!uart.UartOpen(port.name, port.baud)) {
        ui.ShowMessage(command.PortFailure());
        return CommandOutcome::kPortFailure;
    }
    QStringList differences;
    CommandOutcome outcome = CommandOutcome::kSuccess;
    for (int number = 1; number <= kSlotCount; ++number) {
        const QString& path = slots.Slot(number).path;
        if (path.isEmpty()) continue;
        AudioImageHeader image;
        if (!ReadHeader(path, image)) {
            differences << QStringLiteral("失败：音频文件错误") + path;
            outcome = CommandOutcome::kFileFailure;
            continue;
        }
        const DirEntryResult found = DeviceReadDirEntry(uart, number);
        if (found.outcome == DirEntryResult::kCommFailure) {
            uart.UartClose();
            return command.Report(ui, kStatusCommFailure);
        }
        const QStringList more = Differences(number, image, found);
        if (!more.isEmpty() && outcome == CommandOutcome::kSuccess)
            outcome = CommandOutcome::kDeviceFailure;
        differences << more;
    }
    uart.UartClose();
    if (differences.isEmpty()) differences << VerifyText::kSuccess;
    for (const QString& text : differences) ui.ShowMessage(command.caption + text);
    return outcome;
}
