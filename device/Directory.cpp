#include "Directory.h"

#include "Gbk.h"
#include "Ui.h"

namespace {

// Payload offsets of a CMD_READ_DIR answer: the status, then the image header.
constexpr int kEntryStatus = 0;
constexpr int kEntryNameLength = 1;
constexpr int kEntryName = 2;
constexpr int kEntryDataLength = kEntryName + kImageNameMax;  // 3 bytes, high first
constexpr uint8_t kEntryValid = 0;

}  // namespace

int DirectoryPages(uint32_t dataLength) {
    // 64-bit, so no length can overflow the sum.
    const qint64 bytes = static_cast<qint64>(dataLength) + kImageHeaderSize;
    return static_cast<int>((bytes + kPageSize - 1) / kPageSize);
}

QString DirectoryRow::NameText() const {
    return FromGbk(name);
}

QString DirectoryRow::PagesText() const {
    return IsEmpty() ? QString() : QString::number(pages);
}

void Directory::Set(int number, const DirectoryEntry& entry) {
    rows_.at(Index(number)) = DirectoryRow{entry.name, DirectoryPages(entry.dataLength)};
}

int Directory::FileCount() const {
    int count = 0;
    for (const DirectoryRow& row : rows_) count += row.IsEmpty() ? 0 : 1;
    return count;
}

DirEntryResult DeviceReadDirEntry(Uart& uart, int number) {
    uint8_t* frame = uart.CommandFrame.data();
    FillFrame(frame, CMD_READ_DIR, {static_cast<uint8_t>(number)});
    DirEntryResult result;
    if (!UartExchange(uart, frame, kDirAnswerLength, kDeviceFirstByteMs, kDeviceInterByteMs))
        return result;
    const uint8_t* payload = frame + kPayloadOffset;
    const int nameLength = payload[kEntryNameLength];
    if (payload[kEntryStatus] != kEntryValid || nameLength < 1 || nameLength > kImageNameMax) {
        result.outcome = DirEntryResult::kNoEntry;
        return result;
    }
    result.outcome = DirEntryResult::kEntry;
    result.entry.name = QByteArray(reinterpret_cast<const char*>(payload + kEntryName), nameLength);
    const uint8_t* length = payload + kEntryDataLength;
    result.entry.dataLength = static_cast<uint32_t>(length[0]) << 16 |
                              static_cast<uint32_t>(length[1]) << 8 | length[2];
    return result;
}

CommandOutcome ReadDirectoryCommand(Ui& ui, Uart& uart, Directory& directory,
                                    const DeviceCommand& command, const ShowDirectory& show) {
    auto shown = [&] {
        if (show) show(directory);
    };
    if (!ui.AskOkCancel(command.caption + DirectoryText::kQuestion)) return CommandOutcome::kNothing;
    if (!uart.UartOpen(command.port.name, command.port.baud)) {
        ui.ShowMessage(command.PortFailure());
        return CommandOutcome::kPortFailure;
    }
    directory.ClearAll();
    shown();
    ui.BeginLongOperation(kDirectoryRows);
    for (int number = 1; number <= kDirectoryRows; ++number) {
        const DirEntryResult result = DeviceReadDirEntry(uart, number);
        if (result.outcome == DirEntryResult::kCommFailure) {
            // The bar and its label stay where they were; the rows read so far are kept.
            ui.EndLongOperation();
            directory.Recount();
            shown();
            uart.UartClose();
            ui.ShowMessage(command.Status(kStatusCommFailure));
            return CommandOutcome::kDeviceFailure;
        }
        if (result.outcome == DirEntryResult::kEntry) directory.Set(number, result.entry);
        if (number % kDirectoryRefreshRows == 0) {
            shown();
            ui.ShowProgress(number);
        }
    }
    ui.ShowProgress(kDirectoryRows);
    ui.EndLongOperation();
    directory.Recount();
    shown();
    uart.UartClose();
    ui.ShowMessage(command.Status(kStatusOk));
    return CommandOutcome::kSuccess;
}
