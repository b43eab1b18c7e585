// plan: the blocks a list's set takes, file by file, against the room it has.
#include <QFileInfo>
#include <QJsonArray>

#include "AudioImage.h"
#include "BaudCommand.h"
#include "CliPlan.h"
#include "CliUi.h"
#include "QtSerialPort.h"
#include "SetRoom.h"
#include "SlotCapacity.h"
#include "SlotList.h"
#include "SlotListFile.h"

namespace {

const QString kPlanCaption = QStringLiteral("检查文件列表容量");

// One row per filled slot: number, name, seconds, pages, blocks.
void ListSet(const SlotList& slots, Report& report) {
    QJsonArray files;
    for (int number = 1; number <= kSlotCount; ++number) {
        const FileSlot& slot = slots.Slot(number);
        if (slot.IsEmpty()) continue;
        const AudioImageCheck check = CheckAudioImage(slot.path);
        // Two samples a byte of ADPCM data.
        const double seconds = 2.0 * check.header.DataLength / kSampleRate;
        const QString name = QFileInfo(slot.path).fileName();
        report.lines << QStringLiteral("%1\t%2\t%3秒\t%4页\t%5块")
                            .arg(number)
                            .arg(name)
                            .arg(seconds, 0, 'f', 2)
                            .arg(slot.pages)
                            .arg(BlocksFor(slot.pages));
        files.append(QJsonObject{{QStringLiteral("number"), number},
                                 {QStringLiteral("name"), name},
                                 {QStringLiteral("path"), slot.path},
                                 {QStringLiteral("seconds"), seconds},
                                 {QStringLiteral("pages"), slot.pages},
                                 {QStringLiteral("blocks"), BlocksFor(slot.pages)}});
    }
    report.data.insert(QStringLiteral("files"), files);
}

// The room on the module of --port: its free blocks plus those of the files the set replaces.
bool ReadRoom(const CliContext& context, const SlotList& slots, SetRoom& room, Report& report) {
    const QString name = context.ports.first();
    QtSerialPort port(context.appDir);
    Uart uart(port);
    const int baud = FindModuleRate(context.baud, uart, name, report.messages, report.outcome);
    if (baud == 0) return false;
    const CommandResult result = OnPort(uart, {name, baud}, [&]() -> CommandResult {
        const std::optional<SetRoom> read = DeviceReadSetRoom(uart, slots);
        if (!read) return StatusResult(kStatusCommFailure);
        room = *read;
        return {};
    });
    if (result.GoesOn()) return true;
    report.outcome = result.outcome;
    report.messages << kPlanCaption + result.text;
    if (result.outcome == CommandOutcome::kPortFailure)
        AddPortOpenError(port, context.appDir, name, report.messages, report.data);
    return false;
}

QString TotalText(const SetRoom& room, bool onModule) {
    QString text = QStringLiteral("合计：%1个存储块，可用%2个存储块").arg(room.needed).arg(room.available);
    if (onModule)
        text += QStringLiteral("（模块剩余%1个，加上将被替换的文件的%2个）")
                    .arg(room.available - room.replaced)
                    .arg(room.replaced);
    return text + (room.Fits() ? QStringLiteral("：可以写入")
                               : QStringLiteral("：超出%1个存储块").arg(room.Over()));
}

}  // namespace

Report RunPlan(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QStringList arguments = parser.positionalArguments();
    if (arguments.size() != 1) {
        report.RefuseUsage(QStringLiteral("plan needs one list file"));
        return report;
    }
    SlotList slots;
    CliUi ui(false);
    LoadSlotList(ui, slots, arguments.first());
    if (!ui.messages.isEmpty()) {
        report.messages << ui.messages;
        report.outcome = CommandOutcome::kFileFailure;
        return report;
    }
    const bool onModule = parser.isSet(QStringLiteral("port"));
    SetRoom room = EmptyModuleRoom(slots);
    if (onModule && !ReadRoom(context, slots, room, report)) return report;

    ListSet(slots, report);
    report.lines << TotalText(room, onModule);
    report.data.insert(QStringLiteral("blocks"), room.needed);
    report.data.insert(QStringLiteral("available"), room.available);
    if (onModule) {
        report.data.insert(QStringLiteral("freeBlocks"), room.available - room.replaced);
        report.data.insert(QStringLiteral("replacedBlocks"), room.replaced);
    }
    report.data.insert(QStringLiteral("fits"), room.Fits());
    report.data.insert(QStringLiteral("over"), room.Over());
    // Exit status 1: the set was looked at and does not fit.
    if (!room.Fits()) report.outcome = CommandOutcome::kNothing;
    return report;
}
