#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "DeviceCommand.h"

class Ui;

// The module's index table, read in four parts of 128 bytes and kept as DirFat.bin in AppDir.
constexpr int kIndexParts = 4;
constexpr int kIndexPartSize = 128;
constexpr int kIndexAnswerLength = 134;  // the part number echoed, its 128 bytes

using IndexPart = std::array<uint8_t, kIndexPartSize>;

namespace IndexText {
inline const QString kFileName = QStringLiteral("DirFat.bin");
// After the caption.
inline Text CreateFailed(const QString& name) {
    return TextOf("IndexTable", "%1 failed: cannot create output file %2!").Arg(name).Kind("output-failed");
}
inline Text Success(const QString& name) {
    return TextOf("IndexTable", "%1: done, see file \"%2\"!").Arg(name);
}
}  // namespace IndexText

// One CMD_READ_INDEX exchange in CommandFrame on the open port: the 128 bytes of `part`
// (0..3), or nothing when no answer echoing that part came.
std::optional<IndexPart> DeviceReadIndexPart(Uart& uart, int part);

// BtnUartDirFatClick: the four parts into `path` (the window's is AppDir + "DirFat.bin"). The
// file is replaced only when the whole table arrived and was written; after any failure an
// earlier file stays as it was. The messages name the file as `shownName`, by default its file
// name.
CommandResult DumpIndexTableCommand(Ui& ui, Uart& uart, const QString& path,
                                    const DeviceCommand& command,
                                    const QString& shownName = QString());
