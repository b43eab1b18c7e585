#include "Verify.h"

#include "AudioImage.h"
#include "Captions.h"
#include "Directory.h"
#include "Download.h"
#include "Gbk.h"
#include "SlotList.h"
#include "Ui.h"

namespace {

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

// Compares every filled slot on the open port; the differences go into `differences` and the
// verdict into `outcome`. Ends with a communication failure, or goes on.
CommandResult Compare(Uart& uart, const SlotList& slots, QStringList& differences,
                      CommandOutcome& outcome, std::vector<int>* differing) {
    outcome = CommandOutcome::kSuccess;
    for (int number = 1; number <= kSlotCount; ++number) {
        const QString& path = slots.Slot(number).path;
        if (path.isEmpty()) continue;
        // What the module should report for the image: its header as it was sent.
        const AudioImageCheck image = CheckAudioImage(path);
        if (image.result != ImageCheck::Valid) {
            differences << DownloadText::kBadImage + path;
            outcome = CommandOutcome::kFileFailure;
            continue;
        }
        const DirEntryResult found = DeviceReadDirEntry(uart, number);
        if (found.outcome == DirEntryResult::kCommFailure) return StatusResult(kStatusCommFailure);
        const QStringList more = Differences(number, image.header, found);
        if (!more.isEmpty() && differing) differing->push_back(number);
        if (!more.isEmpty() && outcome == CommandOutcome::kSuccess)
            outcome = CommandOutcome::kDeviceFailure;
        differences << more;
    }
    return {};
}

}  // namespace

CommandResult VerifyDownloadCommand(Ui& ui, Uart& uart, const SlotList& slots,
                                    const PortSettings& port, std::vector<int>* differing) {
    const DeviceCommand command{Caption::kVerify, port};
    QStringList differences;
    CommandOutcome outcome = CommandOutcome::kSuccess;
    const CommandResult compared =
        OnPort(uart, port, [&] { return Compare(uart, slots, differences, outcome, differing); });
    if (!compared.GoesOn()) return command.Show(ui, compared);
    if (differences.isEmpty()) differences << VerifyText::kSuccess;
    TextList shown;
    for (const QString& text : differences) shown << command.Show(ui, {outcome, text}).text;
    return {outcome, Text::Lines(shown)};
}
