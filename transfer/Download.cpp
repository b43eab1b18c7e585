#include "Download.h"

#include <QFile>
#include <memory>
#include <vector>

#include "AudioImage.h"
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

QString BadImage(const QString& path) {
    return DownloadText::kBadImage + path;
}

QString StatusText(DeviceStatus status) {
    return DeviceStatusTexts().at(status);
}

// One run over the files: the port is open from the start of Run to its end, the window
// disabled while frames go out. Each step returns the text that ends the run, or nothing.
class DownloadRun {
public:
    DownloadRun(Ui& ui, Uart& uart, const DownloadCommand& command)
        : ui_(ui), uart_(uart), transfer_(uart), command_(command) {}

    // The result text that follows the caption.
    QString Run(std::vector<DownloadFile>& files, int totalPages) {
        if (!uart_.UartOpen(command_.port.name, command_.port.baud)) {
            for (DownloadFile& file : files)
                if (file.file) file.file->close();
            return PortFailureText(command_.port.name);
        }
        ui_.BeginLongOperation(totalPages);
        QString failure;
        for (DownloadFile& file : files) {
            failure = SendFile(file);
            if (file.file) file.file->close();
            if (!failure.isEmpty()) break;
        }
        if (failure.isEmpty()) failure = Check(transfer_.DeviceSync());
        if (failure.isEmpty()) ui_.ShowProgress(totalPages);
        ui_.EndLongOperation();
        uart_.UartClose();
        return failure.isEmpty() ? StatusText(kStatusOk) : failure;
    }

private:
    static QString Check(DeviceStatus status) {
        return status == kStatusOk ? QString() : StatusText(status);
    }

    QString SendFile(DownloadFile& image) {
        QString failure = Check(transfer_.DeviceSync());
        if (failure.isEmpty()) failure = Check(transfer_.DeviceDeleteFile(image.number));
        if (!failure.isEmpty()) return failure;
        if (!image.file) {
            image.file = std::make_unique<QFile>(image.path);
            if (!image.file->open(QIODevice::ReadOnly)) return BadImage(image.path);
        }
        // A file changed since its check would send a wrong page count or a cut tail.
        QFile& file = *image.file;
        if (file.size() != image.size || !file.seek(0)) return BadImage(image.path);
        failure = Check(transfer_.DeviceBeginFile(image.number, PageCount(image.size)));
        if (!failure.isEmpty()) return failure;
        return command_.mode == DownloadMode::kRapid ? SendBlocks(image) : SendHalfPages(image);
    }

    QString SendHalfPages(DownloadFile& image) {
        uint8_t half[Transfer::kHalfPageSize];
        const int pages = PageCount(image.size);
        for (int page = 0; page < pages; ++page) {
            for (int part = 0; part < 2; ++part) {
                // A short read (the file shrank, the disk failed) must not send stale bytes.
                if (image.file->read(reinterpret_cast<char*>(half), sizeof half) != sizeof half)
                    return BadImage(image.path);
                const QString failure = Check(transfer_.DeviceWriteHalfPage(page, part, half));
                if (!failure.isEmpty()) return failure;
            }
            if (++position_ % kNormalRefreshPages == 0) ui_.ShowProgress(position_);
        }
        return QString();
    }

    QString SendBlocks(DownloadFile& image) {
        block_.resize(static_cast<size_t>(kRapidBlockPages) * kPageSize);
        int page = 0;
        for (int left = PageCount(image.size); left > 0;) {
            const int pages = qMin(left, kRapidBlockPages);
            const qint64 bytes = static_cast<qint64>(pages) * kPageSize;
            if (image.file->read(reinterpret_cast<char*>(block_.data()), bytes) != bytes)
                return BadImage(image.path);
            const QString failure =
                Check(transfer_.DeviceWritePagesRapid(page, pages, block_.data()));
            if (!failure.isEmpty()) return failure;
            page += pages;
            left -= pages;
            position_ += pages;
            ui_.ShowProgress(position_);
        }
        return QString();
    }

    Ui& ui_;
    Uart& uart_;
    Transfer transfer_;
    const DownloadCommand& command_;
    int position_ = 0;  // pages sent, across files
    std::vector<uint8_t> block_;
};

}  // namespace

void DownloadSingleCommand(Ui& ui, Uart& uart, const SlotList& slots, int slot,
                           const DownloadCommand& command) {
    if (slot < 1 || slot > kSlotCount) return;
    const QString& path = slots.Slot(slot).path;
    if (path.isEmpty()) {
        ui.ShowMessage(command.caption + DownloadText::kNoImage);
        return;
    }
    // The single command sends from the file it checked.
    auto file = std::make_unique<QFile>(path);
    AudioImageCheck check;
    if (file->open(QIODevice::ReadOnly)) check = CheckAudioImage(*file);
    if (check.result != ImageCheck::Valid) {
        ui.ShowMessage(command.caption + BadImage(path));
        return;
    }
    std::vector<DownloadFile> files;
    files.push_back({slot, path, check.size, std::move(file)});
    ui.ShowMessage(command.caption + DownloadRun(ui, uart, command).Run(files, check.pages));
}

void DownloadAllCommand(Ui& ui, Uart& uart, const SlotList& slots, const DownloadCommand& command) {
    std::vector<DownloadFile> files;
    int totalPages = 0;
    for (int slot = 1; slot <= kSlotCount; ++slot) {
        const QString& path = slots.Slot(slot).path;
        if (path.isEmpty()) continue;
        const AudioImageCheck check = CheckAudioImage(path);
        if (check.result != ImageCheck::Valid) {
            ui.ShowMessage(command.caption + BadImage(path));
            return;
        }
        files.push_back({slot, path, check.size, nullptr});
        totalPages += check.pages;
    }
    if (files.empty() || totalPages == 0) {
        ui.ShowMessage(command.caption + DownloadText::kNoImage);
        return;
    }
    ui.ShowMessage(command.caption + DownloadRun(ui, uart, command).Run(files, totalPages));
}
