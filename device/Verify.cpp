/*
 * Checks a download by comparing each filled slot's image with the module's directory entry.
 * Compare runs inside one port session and gathers differences instead of stopping at the first;
 * only a communication failure ends it early. Messages come after the session: VerifyVerdict
 * reduces the list to one outcome, and VerifyDifferenceText words each entry.
 */
#include "Verify.h"

#include "AudioImage.h"
#include "Captions.h"
#include "Directory.h"
#include "Download.h"
#include "Gbk.h"
#include "SlotList.h"
#include "Ui.h"

// A bad image outranks a module difference wherever it stands in the list: kMissing then kBadImage
// gives kFileFailure, kMissing alone gives kDeviceFailure.
CommandOutcome VerifyVerdict(const std::vector<VerifyDifference>& differences) {
    CommandOutcome outcome = CommandOutcome::kSuccess;
    for (const VerifyDifference& difference : differences) {
        if (difference.what == VerifyDifference::kBadImage) return CommandOutcome::kFileFailure;
        outcome = CommandOutcome::kDeviceFailure;
    }
    return outcome;
}

Text VerifyDifferenceText(const VerifyDifference& difference) {
    switch (difference.what) {
    case VerifyDifference::kBadImage:
        return DownloadText::BadImage(difference.image);
    case VerifyDifference::kMissing:
        return TextOf("Verify", "%1 failed: file number %2 is not in the module")
            .Arg(difference.number)
            .Kind("verify-missing");
    case VerifyDifference::kName:
        return TextOf("Verify", "%1 failed: file number %2 has another name (image: %3, module: %4)")
            .Arg(difference.number)
            .Arg(difference.image)
            .Arg(difference.module)
            .Kind("verify-mismatch");
    case VerifyDifference::kDataLength:
        return TextOf("Verify", "%1 failed: file number %2 has another data length (image: %3, module: %4)")
            .Arg(difference.number)
            .Arg(difference.image)
            .Arg(difference.module)
            .Kind("verify-mismatch");
    }
    // Reached only by a value outside the four enumerators, since each case returns.
    return Text();
}

namespace {

// The differences between the image and the module's entry for `number`.
void Differences(int number, const AudioImageHeader& image, const DirEntryResult& found,
                 std::vector<VerifyDifference>& differences) {
    // Without an entry there is no name or length to compare, so kMissing stands alone. Compare
    // has already returned on kCommFailure, which leaves kNoEntry as the case here.
    if (found.outcome != DirEntryResult::kEntry) {
        differences.push_back({number, VerifyDifference::kMissing, {}, {}});
        return;
    }
    // Names are compared as stored and decoded only for the message. The length is tested
    // regardless of the name, so one file can add two differences.
    if (found.entry.name != image.ImageName)
        differences.push_back({number, VerifyDifference::kName, FromGbk(image.ImageName), FromGbk(found.entry.name)});
    if (found.entry.dataLength != image.DataLength)
        differences.push_back({number, VerifyDifference::kDataLength, QString::number(image.DataLength),
                               QString::number(found.entry.dataLength)});
}

// Compares every filled slot on the open port into `differences`. Ends with a communication
// failure, or goes on.
CommandResult Compare(Uart& uart, const SlotList& slots, std::vector<VerifyDifference>& differences,
                      std::vector<int>* differing) {
    for (int number = 1; number <= kSlotCount; ++number) {
        const QString& path = slots.Slot(number).path;
        if (path.isEmpty()) continue;
        // What the module should report for the image: its header as it was sent.
        const AudioImageCheck image = CheckAudioImage(path);
        // An invalid image costs no exchange with the module, and its number does not go into
        // differing.
        if (image.result != ImageCheck::Valid) {
            differences.push_back({number, VerifyDifference::kBadImage, path, {}});
            continue;
        }
        const DirEntryResult found = DeviceReadDirEntry(uart, number);
        if (found.outcome == DirEntryResult::kCommFailure) return StatusResult(kStatusCommFailure, uart);
        // Comparing the size before and after puts a number into differing once, even when both
        // its name and its length differ.
        const size_t before = differences.size();
        Differences(number, image.header, found, differences);
        if (differences.size() != before && differing) differing->push_back(number);
    }
    return {};
}

}  // namespace

CommandResult VerifyDownloadCommand(Ui& ui, Uart& uart, const SlotList& slots,
                                    const PortSettings& port, std::vector<int>* differing) {
    const DeviceCommand command{Caption::kVerify, port};
    std::vector<VerifyDifference> differences;
    const CommandResult compared = OnPort(uart, port, [&] { return Compare(uart, slots, differences, differing); });
    // After a communication failure only that failure is shown; differences gathered so far are
    // dropped, though differing keeps the numbers already added.
    if (!compared.GoesOn()) return command.Show(ui, compared);
    const CommandOutcome outcome = VerifyVerdict(differences);
    if (differences.empty()) return {outcome, Text::Lines({command.Show(ui, {outcome, VerifyText::kSuccess}).text})};
    std::vector<Text> shown;
    // Each message is shown with the overall outcome, not one of its own: with one bad image and
    // one missing file, both go out as kFileFailure.
    for (const VerifyDifference& difference : differences)
        shown.push_back(command.Show(ui, {outcome, VerifyDifferenceText(difference)}).text);
    return {outcome, Text::Lines(shown)};
}
