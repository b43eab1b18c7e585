#include "Download.h"

#include <QFile>
#include <memory>
#include <vector>

#include "AudioImage.h"
#include "Files.h"
#include "PortSession.h"
#include "SlotList.h"
#include "Transfer.h"
#include "Ui.h"

namespace {

// One image on its way to the module's file `number`.
struct DownloadFile {
    int number = 0;
    QString path;
    qint64 size = 0;              // as the image check found it
    std::unique_ptr<QFile> file;  // open from the check on, or opened when its turn comes
};

CommandResult BadImage(const QString& path) {
    return {CommandOutcome::kFileFailure, DownloadText::BadImage(path)};
}

CommandResult Check(DeviceStatus status, const Uart& uart) {
    return status == kStatusOk ? CommandResult{} : StatusResult(status, uart);
}

CommandResult Interrupted() {
    return {CommandOutcome::kNothing, DownloadText::kInterrupted};
}


// One run over the files: the port is open from the start of Run to its end, the window
// disabled while frames go out. Each step returns a result that either goes on or ends the
// run, its text following the caption.
class DownloadRun {
public:
    DownloadRun(Ui& ui, Uart& uart, const DownloadCommand& command)
        : ui_(ui), uart_(uart), transfer_(uart), command_(command) {}

    CommandResult Run(std::vector<DownloadFile>& files, int totalPages) {
        const CommandResult ending = OnPort(uart_, command_.port, [&] { return SendFiles(files, totalPages); });
        // Every image is closed before the ending is shown, also when the port never opened.
        for (DownloadFile& file : files)
            if (file.file) file.file->close();
        return ending;
    }

private:
    CommandResult SendFiles(std::vector<DownloadFile>& files, int totalPages) {
        LongOperation operation(ui_, totalPages);
        CommandResult ending;
        for (DownloadFile& file : files) {
            ending = SendFile(file);
            if (file.file) file.file->close();
            if (!ending.GoesOn()) {
                CleanUp(file, ending);
                break;
            }
            Finished();
        }
        if (ending.GoesOn()) ending = Check(transfer_.DeviceSync(), uart_);
        if (ending.GoesOn()) ui_.ShowProgress(totalPages);
        operation.End();
        return ending.GoesOn() ? StatusResult(kStatusOk) : ending;
    }

    bool Stopped() const { return command_.stop.StopRequested(); }

    // Records where the file stands for the aftermath.
    void Reached(const DownloadFile& image, DownloadAftermath::Stage stage) {
        stage_ = stage;
        if (!command_.aftermath) return;
        command_.aftermath->number = image.number;
        command_.aftermath->pages = PageCount(image.size);
        command_.aftermath->stage = stage;
    }

    void Finished() {
        stage_ = DownloadAftermath::kUntouched;
        if (command_.aftermath) *command_.aftermath = DownloadAftermath{};
    }

    // A begun file that did not finish would read as whole in the directory: delete it while
    // the module answers. A stale answer to the failed frame may still come, which the sync
    // takes; the delete is tried once more when the sync found none. A module that fell silent
    // is not asked: by the time something answers it may be the next module.
    void CleanUp(const DownloadFile& image, const CommandResult& ending) {
        DownloadAftermath* aftermath = command_.aftermath;
        if (!aftermath) return;
        aftermath->interrupted = Stopped();
        if (stage_ != DownloadAftermath::kBegun) return;
        if (ending.NoAnswer()) {
            aftermath->cleanup = DownloadAftermath::kIncomplete;
            return;
        }
        const bool synced = transfer_.DeviceSync() == kStatusOk;
        bool removed = transfer_.DeviceDeleteFile(image.number) == kStatusOk;
        if (!removed && !synced) removed = transfer_.DeviceDeleteFile(image.number) == kStatusOk;
        aftermath->cleanup = removed ? DownloadAftermath::kRemoved : DownloadAftermath::kIncomplete;
    }

    CommandResult SendFile(DownloadFile& image) {
        Reached(image, DownloadAftermath::kUntouched);
        if (Stopped()) return Interrupted();
        CommandResult ending = Check(transfer_.DeviceSync(), uart_);
        if (ending.GoesOn()) ending = Check(transfer_.DeviceDeleteFile(image.number), uart_);
        if (!ending.GoesOn()) return ending;
        Reached(image, DownloadAftermath::kDeleted);
        if (!image.file) {
            image.file = std::make_unique<QFile>(image.path);
            if (!OpenRegularFile(*image.file, QIODevice::ReadOnly)) return BadImage(image.path);
        }
        // A file changed since its check would send a wrong page count or a cut tail.
        QFile& file = *image.file;
        if (file.size() != image.size || !file.seek(0)) return BadImage(image.path);
        const DeviceStatus begun = transfer_.DeviceBeginFile(image.number, PageCount(image.size));
        if (command_.aftermath) command_.aftermath->beginStatus = begun;
        ending = Check(begun, uart_);
        if (!ending.GoesOn()) return ending;
        Reached(image, DownloadAftermath::kBegun);
        return command_.mode == DownloadMode::kRapid ? SendBlocks(image) : SendHalfPages(image);
    }

    CommandResult SendHalfPages(DownloadFile& image) {
        uint8_t half[Transfer::kHalfPageSize];
        const int pages = PageCount(image.size);
        for (int page = 0; page < pages; ++page) {
            if (Stopped()) return Interrupted();
            for (int part = 0; part < 2; ++part) {
                // A short read (the file shrank, the disk failed) must not send stale bytes.
                if (image.file->read(reinterpret_cast<char*>(half), sizeof half) != sizeof half)
                    return BadImage(image.path);
                const CommandResult ending = Check(transfer_.DeviceWriteHalfPage(page, part, half), uart_);
                if (!ending.GoesOn()) return ending;
            }
            if (++position_ % kNormalRefreshPages == 0) ui_.ShowProgress(position_);
        }
        return {};
    }

    CommandResult SendBlocks(DownloadFile& image) {
        block_.resize(static_cast<size_t>(kRapidBlockPages) * kPageSize);
        int page = 0;
        for (int left = PageCount(image.size); left > 0;) {
            if (Stopped()) return Interrupted();
            const int pages = qMin(left, kRapidBlockPages);
            const qint64 bytes = static_cast<qint64>(pages) * kPageSize;
            if (image.file->read(reinterpret_cast<char*>(block_.data()), bytes) != bytes)
                return BadImage(image.path);
            const CommandResult ending = Check(transfer_.DeviceWritePagesRapid(page, pages, block_.data()), uart_);
            if (!ending.GoesOn()) return ending;
            page += pages;
            left -= pages;
            position_ += pages;
            ui_.ShowProgress(position_);
        }
        return {};
    }

    Ui& ui_;
    Uart& uart_;
    Transfer transfer_;
    const DownloadCommand& command_;
    int position_ = 0;  // pages sent, across files
    DownloadAftermath::Stage stage_ = DownloadAftermath::kUntouched;
    std::vector<uint8_t> block_;
};

}  // namespace

CommandResult DownloadSingleCommand(Ui& ui, Uart& uart, const SlotList& slots, int slot,
                                    const DownloadCommand& command) {
    if (slot < 1 || slot > kSlotCount) return {CommandOutcome::kNothing, QString()};
    const QString& path = slots.Slot(slot).path;
    if (path.isEmpty()) return Show(ui, command.caption, {CommandOutcome::kFileFailure, DownloadText::kNoImage});
    // The single command sends from the file it checked.
    auto file = std::make_unique<QFile>(path);
    AudioImageCheck check;
    if (OpenRegularFile(*file, QIODevice::ReadOnly)) check = CheckAudioImage(*file);
    if (check.result != ImageCheck::Valid) return Show(ui, command.caption, BadImage(path));
    std::vector<DownloadFile> files;
    files.push_back({slot, path, check.size, std::move(file)});
    return Show(ui, command.caption, DownloadRun(ui, uart, command).Run(files, check.pages));
}

CommandResult DownloadAllCommand(Ui& ui, Uart& uart, const SlotList& slots,
                                 const DownloadCommand& command) {
    std::vector<DownloadFile> files;
    int totalPages = 0;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const QString& path = slots.Slot(slot).path;
        if (path.isEmpty()) continue;
        const AudioImageCheck check = CheckAudioImage(path);
        if (check.result != ImageCheck::Valid) return Show(ui, command.caption, BadImage(path));
        files.push_back({slot, path, check.size, nullptr});
        totalPages += check.pages;
    }
    if (files.empty() || totalPages == 0)
        return Show(ui, command.caption, {CommandOutcome::kFileFailure, DownloadText::kNoImage});
    return Show(ui, command.caption, DownloadRun(ui, uart, command).Run(files, totalPages));
}
