#include "Directory.h"

#include "Gbk.h"
#include "Ui.h"

namespace {

// Payload offsets of a CMD_READ_DIR answer: the status, then the image header as stored.
constexpr int kEntryStatus = 0;
constexpr int kEntryHeader = 1;
constexpr uint8_t kEntryValid = 0;

}  // namespace

int DirectoryPages(uint32_t dataLength) {
    // What the module holds, uncut: a listing shows a file as it is, valid image or not.
    return PageCount(StoredImageSize(dataLength));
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
    const AudioImageHeader header = AudioImageHeader::Read(payload + kEntryHeader);
    if (payload[kEntryStatus] != kEntryValid || header.NameLength < 1 ||
        header.NameLength > kImageNameMax) {
        result.outcome = DirEntryResult::kNoEntry;
        return result;
    }
    result.outcome = DirEntryResult::kEntry;
    result.entry = {header.ImageName, header.DataLength};
    return result;
}

namespace {

// Numbers 1..240 into `directory` on the open port, the window disabled. A communication
// failure ends the run with the rows read so far kept and the bar where it was.
CommandResult ReadEntries(Ui& ui, Uart& uart, Directory& directory, const ShowDirectory& show) {
    auto shown = [&] {
        if (show) show(directory);
    };
    directory.ClearAll();
    shown();
    LongOperation operation(ui, kSlotCount);
    CommandResult result = StatusResult(kStatusOk);
    for (int number = 1; number <= kSlotCount; ++number) {
        const DirEntryResult found = DeviceReadDirEntry(uart, number);
        if (found.outcome == DirEntryResult::kCommFailure) {
            result = StatusResult(kStatusCommFailure, uart);
            break;
        }
        if (found.outcome == DirEntryResult::kEntry) directory.Set(number, found.entry);
        if (number % kDirectoryRefreshRows == 0) {
            shown();
            ui.ShowProgress(number);
        }
    }
    if (result.outcome == CommandOutcome::kSuccess) ui.ShowProgress(kSlotCount);
    operation.End();
    directory.Recount();
    shown();
    return result;
}

}  // namespace

CommandResult ReadDirectoryCommand(Ui& ui, Uart& uart, Directory& directory,
                                   const DeviceCommand& command, const ShowDirectory& show) {
    if (!ui.AskOkCancel(Text(DirectoryText::kQuestion).Arg(command.caption)))
        return {CommandOutcome::kNothing, QString()};
    return command.Show(ui, OnPort(uart, command.port,
                                   [&] { return ReadEntries(ui, uart, directory, show); }));
}
