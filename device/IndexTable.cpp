/*
 * Copies the module's index table into a file, one part per exchange, all within one port session.
 * DumpIndexTableCommand opens the output, and DumpParts fills it from DeviceReadIndexPart. Each
 * failure returns before a successful commit, so a partial table never replaces an earlier file.
 */
#include "IndexTable.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

#include "Files.h"
#include "Ui.h"

std::optional<IndexPart> DeviceReadIndexPart(Uart& uart, int part) {
    const uint8_t number = static_cast<uint8_t>(part);
    uint8_t* frame = uart.CommandFrame.data();
    FillFrame(frame, CMD_READ_INDEX, {number});
    if (!UartExchange(uart, frame, kIndexAnswerLength, kDeviceFirstByteMs, kDeviceInterByteMs))
        return std::nullopt;
    // The echoed number keeps the answer for another part from being stored as this one. The
    // trouble is set on uart because DumpParts builds its failure result from uart.
    if (frame[kPayloadOffset] != number) {
        uart.SetTrouble(LinkTrouble::kWrongAnswer);
        return std::nullopt;
    }
    IndexPart bytes;
    // The + 1 skips the echo: 134 answer bytes less 5 of framing leave 1 + 128 of payload.
    std::copy_n(frame + kPayloadOffset + 1, kIndexPartSize, bytes.begin());
    return bytes;
}

namespace {

CommandResult CreateFailed(const QString& name) {
    return {CommandOutcome::kFileFailure, IndexText::CreateFailed(name)};
}

// `file` is open; it is committed only when every part is in it.
CommandResult DumpParts(Uart& uart, QSaveFile& file, const QString& name) {
    for (int part = 0; part < kIndexParts; ++part) {
        const std::optional<IndexPart> bytes = DeviceReadIndexPart(uart, part);
        if (!bytes) return StatusResult(kStatusCommFailure, uart);
        // A short write counts as a failure too.
        if (file.write(reinterpret_cast<const char*>(bytes->data()), kIndexPartSize) !=
            kIndexPartSize)
            return CreateFailed(name);
    }
    if (!FlushAndCommit(file)) return CreateFailed(name);
    return {CommandOutcome::kSuccess, IndexText::Success(name)};
}

}  // namespace

CommandResult DumpIndexTableCommand(Ui& ui, Uart& uart, const QString& path,
                                    const DeviceCommand& command, const QString& shownName) {
    const QString name = shownName.isEmpty() ? QFileInfo(path).fileName() : shownName;
    return command.Show(ui, OnPort(uart, command.port, [&] {
        // Written beside the real name and renamed over it at commit; dropped otherwise.
        QSaveFile file(path);
        return file.open(QIODevice::WriteOnly) ? DumpParts(uart, file, name) : CreateFailed(name);
    }));
}
