// plan: the blocks a list's set takes, file by file, against the room it has.
#include <QFileInfo>
#include <QJsonArray>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "AudioImage.h"
#include "BaudCommand.h"
#include "CliPlan.h"
#include "CliUi.h"
#include "FullScale.h"
#include "ImageDecode.h"
#include "Loudness.h"
#include "Placeholder.h"
#include "QtSerialPort.h"
#include "RoomCheck.h"
#include "SlotCapacity.h"
#include "SlotList.h"
#include "SlotListFile.h"

namespace {

// Weighs a slot list against the room for it and reports each filled slot with its length, size,
// loudness and peak. RunPlan loads the list, takes the room of an empty module or has ReadRoom ask
// the connected one, then calls ListSet for the rows and TotalText for the verdict. ListSet
// measures the whole set before it writes a row, because the marks depend on the set's median.
// Everything ends in one Report: lines and messages for the reader, data for JSON, and an outcome
// that also tells whether the set fits.
const Text kPlanCaption = TextOf("Plan", "Room check");

// A file this few pages over a block boundary takes a whole block more for them: worth a lead.
constexpr int kNearBlockPages = 8;
// A file's loudness this far from the set's median is heard beside the others.
constexpr double kLoudnessMarkLu = 1.0;
// A played peak this close to the conversion's ceiling: its peak, not its loudness, may have
// set its level (levelled by peak, or held by the ceiling). An image does not say which; a
// peak held lands a little under the ceiling.
constexpr double kCeilingDbfs = -1.0;
// With the ceiling at -1.0 the mark starts at -1.3 dBFS: a peak of -1.2 is marked, one of -1.4 is
// not.
constexpr double kAtCeilingDb = 0.3;
// Play time of one page in whole milliseconds, the fraction dropped. Multiplying before dividing
// keeps that loss under one millisecond a page.
constexpr int kPageMs = kPageSize * kAdpcmSamplesPerByte * 1000 / kSampleRate;

// What the module plays for one image: loudness (a short word's under 0.4 s, NaN when too
// short for any) and peak.
struct PlayedLevel {
    // NaN means no loudness could be had, which differs from minus infinity, the loudness of
    // silence. ListSet words the two differently and keeps both out of the median.
    double loudness = std::numeric_limits<double>::quiet_NaN();
    bool shortWord = false;
    // Minus infinity is the level of silence and lies below any ceiling, so an unmeasured peak is
    // not marked.
    double peakDb = -std::numeric_limits<double>::infinity();
};

// Decodes the image and measures the decoded samples, so the figures include what the conversion
// did to the sound. An image that does not decode keeps the defaults, NaN and minus infinity, and
// so has no part in the median.
PlayedLevel MeasurePlayed(const QString& image) {
    PlayedLevel level;
    DecodedImage decoded;
    if (DecodeImage(image, decoded).outcome != CommandOutcome::kSuccess) return level;
    std::vector<float> samples(decoded.samples.size());
    // The meter is fed floats, so the 16-bit samples are first divided by full scale to lie around
    // -1 to 1.
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = decoded.samples[i] / kFullScale;
    LoudnessMeter meter(kSampleRate);
    meter.Add(samples.data(), samples.size());
    const LevelMeasure measure = meter.Result();
    level.loudness = measure.loudness;
    level.shortWord = measure.shortWord;
    level.peakDb = GainToDb(measure.peak);
    return level;
}

// Takes its values by copy because nth_element reorders them. For -20, -16, -18 and -17 the middle
// index is 2, the upper middle value is -17, the largest before it is -18, and the result is
// -17.5. No values give NaN, which callers test for with isfinite.
double Median(std::vector<double> values) {
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    const size_t middle = values.size() / 2;
    // A full sort is not needed: this puts the middle value in its place with nothing larger
    // before it. The other middle value of an even count is then the maximum of the front part.
    std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(middle), values.end());
    if (values.size() % 2 == 1) return values[middle];
    const double upper = values[middle];
    return (*std::max_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(middle)) + upper) / 2;
}

Text SilentText() {
    return TextOf("Plan", "silent");
}

// NaN would come out as silent here too, so a caller that must tell "too short" from "silent" has
// to test for NaN first, as ListSet does.
Text LoudnessText(double value) {
    return std::isfinite(value) ? TextOf("Plan", "%1 LUFS").Arg(QString::number(value, 'f', 1)) : SilentText();
}

Text PeakText(double value) {
    return TextOf("Plan", "peak %1")
        .Arg(std::isfinite(value) ? TextOf("Plan", "%1 dBFS").Arg(QString::number(value, 'f', 1)) : SilentText());
}

// One row per filled slot: number, name, seconds, pages, blocks, then the loudness and peak of
// what the module plays, marked where it stands apart from the set's median. After the rows,
// the files a few pages over a block boundary, with what shortening them would free.
QStringList ListSet(const SlotList& slots, Report& report) {
    // Held between the two passes, so that each image is decoded and measured once although the
    // marks can be set only when the median is known.
    struct Row {
        int number;
        QString name;
        QString path;
        double seconds;
        int pages;
        PlayedLevel level;
        bool placeholder;
    };
    std::vector<Row> rows;
    std::vector<double> measured;
    // Slot numbers start at 1, and the number shown is the slot's own, so empty slots leave gaps
    // in the numbering of the rows.
    for (int number = 1; number <= kSlotCount; ++number) {
        const FileSlot& slot = slots.Slot(number);
        if (slot.IsEmpty()) continue;
        // The seconds come from the data length in the image's header, while the pages come from
        // the slot as the list was loaded.
        const AudioImageCheck check = CheckAudioImage(slot.path);
        rows.push_back({number, QFileInfo(slot.path).fileName(), slot.path, DataSeconds(check.header.DataLength),
                        slot.pages, MeasurePlayed(slot.path), IsPlaceholder(slot.path)});
        // Silent and unmeasurable files stay out: one minus infinity could drag the median down,
        // and a NaN has no order, which nth_element needs.
        if (std::isfinite(rows.back().level.loudness)) measured.push_back(rows.back().level.loudness);
    }
    // Stays NaN when no file could be measured. No row is then marked, since a mark needs a
    // measurable file, and a measurable file makes the median finite.
    const double median = Median(measured);
    QJsonArray files;
    QJsonArray near;
    int nearMs = 0;
    QStringList leads;
    for (const Row& row : rows) {
        const bool measurable = std::isfinite(row.level.loudness);
        // Louder and quieter count alike, and exactly 1.0 LU is not yet marked. With a median of
        // -17.0 a file at -18.4 is marked and shown as -1.4 LU.
        const bool marked = measurable && std::fabs(row.level.loudness - median) > kLoudnessMarkLu;
        const bool atCeiling = row.level.peakDb >= kCeilingDbfs - kAtCeilingDb;
        // Columns apart by tabs, each said on its own.
        QStringList columns{QString::number(row.number), row.name,
                            Say(TextOf("Plan", "%1 s").Arg(QString::number(row.seconds, 'f', 2))),
                            Say(TextOf("Plan", "%1 pages").Arg(row.pages)),
                            Say(TextOf("Plan", "%1 blocks").Arg(BlocksFor(row.pages)))};
        // The NaN test has to come first, as LoudnessText would call such a file silent. Minus
        // infinity passes both tests and is said as silent by the last branch.
        columns << Say(std::isnan(row.level.loudness) ? TextOf("Plan", "too short to measure loudness")
                       : row.level.shortWord && std::isfinite(row.level.loudness)
                           ? TextOf("Plan", "%1 (short word)").Arg(LoudnessText(row.level.loudness))
                           : LoudnessText(row.level.loudness));
        columns << Say(PeakText(row.level.peakDb));
        if (marked)
            columns << Say(TextOf("Plan", "%1 LU from the median")
                               .Arg(QString::number(row.level.loudness - median, 'f', 1)));
        if (atCeiling)
            columns << Say(TextOf("Plan", "peak at the %1 dBFS ceiling: its peak may have set its level")
                               .Arg(QString::number(kCeilingDbfs, 'f', 1)));
        if (row.placeholder) columns << Say(TextOf("Plan", "placeholder: spoken from text, not recorded"));
        report.lines << columns.join(QLatin1Char('\t'));
        // Loudness and peak are null where they are not finite, because JSON has no number for NaN
        // or infinity.
        QJsonObject file{{QStringLiteral("number"), row.number},
                         {QStringLiteral("name"), row.name},
                         {QStringLiteral("path"), row.path},
                         {QStringLiteral("seconds"), row.seconds},
                         {QStringLiteral("pages"), row.pages},
                         {QStringLiteral("blocks"), BlocksFor(row.pages)},
                         {QStringLiteral("loudnessLufs"), measurable ? QJsonValue(row.level.loudness) : QJsonValue()},
                         {QStringLiteral("peakDbfs"),
                          std::isfinite(row.level.peakDb) ? QJsonValue(row.level.peakDb) : QJsonValue()},
                         {QStringLiteral("loudnessShortWord"), row.level.shortWord},
                         {QStringLiteral("loudnessMarked"), marked},
                         {QStringLiteral("peakAtCeiling"), atCeiling},
                         {QStringLiteral("placeholder"), row.placeholder}};
        files.append(file);
        // Pages used in the file's last block. With P pages to a block, a file of 2P + 3 pages
        // takes 3 blocks, and 2P + 3 - 2P leaves 3. A file that fills its last block gets P here,
        // not 0, and so is not taken for a near one.
        const int over = row.pages - (BlocksFor(row.pages) - 1) * kPagesPerBlock;
        // A file within a single block is left out however few pages it has, since shortening it
        // would still leave that block in use.
        if (row.pages > kPagesPerBlock && over <= kNearBlockPages) {
            near.append(QJsonObject{{QStringLiteral("number"), row.number},
                                    {QStringLiteral("pagesOver"), over},
                                    {QStringLiteral("shortenMs"), over * kPageMs}});
            nearMs += over * kPageMs;
        }
    }
    report.data.insert(QStringLiteral("files"), files);
    report.data.insert(QStringLiteral("medianLufs"), std::isfinite(median) ? QJsonValue(median) : QJsonValue());
    report.data.insert(QStringLiteral("nearBlock"), near);
    // The leads are read back from the JSON array, so the text and the data cannot name different
    // files or figures.
    for (const QJsonValue& value : near) {
        const QJsonObject file = value.toObject();
        leads << Say(TextOf("Plan", "File number %1 is %2 pages over a whole block: %3 ms shorter saves a block")
                         .Arg(file.value(QStringLiteral("number")).toInt())
                         .Arg(file.value(QStringLiteral("pagesOver")).toInt())
                         .Arg(file.value(QStringLiteral("shortenMs")).toInt()));
    }
    // %1 stands twice in this text: each file listed saves exactly one block, so the number of
    // files is also the number of blocks.
    if (!near.isEmpty())
        leads << Say(TextOf("Plan", "%1 files are a few pages over a whole block: %2 ms shorter in all saves %1 blocks")
                         .Arg(static_cast<int>(near.size()))
                         .Arg(nearMs));
    if (std::isfinite(median))
        leads << Say(TextOf("Plan", "Median loudness: %1").Arg(LoudnessText(median)));
    // Returned rather than added to the report here, so that RunPlan can put the total between the
    // rows and the leads.
    return leads;
}

// The room on the module of --port: its free blocks plus those of the files the set replaces.
bool ReadRoom(const CliContext& context, const SlotList& slots, SetRoom& room, Report& report) {
    // The list of ports must not be empty; RunPlan comes here only when --port is set.
    const QString name = context.ports.first();
    QtSerialPort port(context.appDir);
    Uart uart(port);
    // The search gets the report's messages and outcome to fill, so a rate of 0 needs nothing more
    // said before returning.
    const int baud = FindModuleRate(context.baud, uart, name, report.messages, report.outcome);
    if (baud == 0) return false;
    // The room is read while OnPort has the port at the rate just found. The caller's room is
    // overwritten only after a complete read; a failed one leaves it as it was and becomes a
    // communication failure.
    const CommandResult result = OnPort(uart, {name, baud}, [&]() -> CommandResult {
        const std::optional<SetRoom> read = DeviceReadSetRoom(uart, slots);
        if (!read) return StatusResult(kStatusCommFailure, uart);
        room = *read;
        return {};
    });
    if (result.GoesOn()) return true;
    report.outcome = result.outcome;
    report.messages << result.text.WithCaption(kPlanCaption);
    // A port that would not open gets further messages and data about the port itself, beside the
    // general text.
    if (result.outcome == CommandOutcome::kPortFailure)
        AddPortOpenError(port, context.appDir, name, report.messages, report.data);
    return false;
}

// Picks one of four wordings and fills them in order. The excess is %5 with a module and %3
// without, so the module's two numbers must go in before it. With 40 needed, 36 available and 10
// of those replaced, it says 26 free plus 10, and 4 too many.
Text TotalText(const SetRoom& room, bool onModule) {
    Text text = onModule ? (room.Fits() ? TextOf("Plan", "Total: %1 blocks, %2 available (%3 free on the module, "
                                                         "plus %4 of the files replaced): it fits")
                                        : TextOf("Plan", "Total: %1 blocks, %2 available (%3 free on the module, "
                                                         "plus %4 of the files replaced): %5 blocks too many"))
                         : (room.Fits() ? TextOf("Plan", "Total: %1 blocks, %2 available: it fits")
                                        : TextOf("Plan", "Total: %1 blocks, %2 available: %3 blocks too many"));
    // Arg changes the text in place, which is why its result can be ignored here and below.
    text.Arg(room.needed).Arg(room.available);
    if (onModule) text.Arg(room.available - room.replaced).Arg(room.replaced);
    if (!room.Fits()) text.Arg(room.Over());
    return text;
}

}  // namespace

// Settles the list and the room before the images are measured, so an unreadable list or a module
// that does not answer ends the command early. The list's path must be among the arguments, since
// first() needs an element.
Report RunPlan(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QStringList arguments = parser.positionalArguments();
    SlotList slots;
    CliUi ui(false);
    LoadSlotList(ui, slots, arguments.first());
    // One message from loading is enough to refuse: a total over a partly loaded set would be
    // misleading.
    if (!ui.messages.isEmpty()) {
        report.messages << ui.texts;
        report.outcome = CommandOutcome::kFileFailure;
        return report;
    }
    const bool onModule = parser.isSet(QStringLiteral("port"));
    // The room without a module, replaced by ReadRoom's figures when --port is given.
    SetRoom room = EmptyModuleRoom(slots);
    if (onModule && !ReadRoom(context, slots, room, report)) return report;

    const QStringList leads = ListSet(slots, report);
    report.lines << Say(TotalText(room, onModule));
    report.lines << leads;
    report.data.insert(QStringLiteral("blocks"), room.needed);
    report.data.insert(QStringLiteral("available"), room.available);
    if (onModule) {
        // The available count already includes the blocks of the replaced files, so they are taken
        // off again to give what is free now.
        report.data.insert(QStringLiteral("freeBlocks"), room.available - room.replaced);
        report.data.insert(QStringLiteral("replacedBlocks"), room.replaced);
    }
    report.data.insert(QStringLiteral("fits"), room.Fits());
    report.data.insert(QStringLiteral("over"), room.Over());
    // Exit status 1: the set was looked at and does not fit.
    if (!room.Fits()) {
        // The rows and totals stay in the report; only the outcome and the kind tell a script that
        // the set is too large.
        report.outcome = CommandOutcome::kNothing;
        report.data.insert(QStringLiteral("kind"), QStringLiteral("set-too-large"));
    }
    return report;
}
