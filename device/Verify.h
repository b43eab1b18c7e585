#pragma once

#include <vector>

#include <QString>

#include "DeviceCommand.h"

class SlotList;
class Ui;

// One way a file of the module differs from the slot's image.
struct VerifyDifference {
    enum What {
        kBadImage,    // the slot's image is no longer valid: not compared
        kMissing,     // the module holds no file of that number
        kName,        // the names differ
        kDataLength,  // the data lengths differ
    };
    int number = 0;
    What what = kMissing;
    QString image;   // the image's value (the path, for kBadImage)
    QString module;  // the module's value
};

// The verdict on a comparison: a file failure when an image could not be compared, a device
// failure when the module differs, else a success.
CommandOutcome VerifyVerdict(const std::vector<VerifyDifference>& differences);

// A difference as said after the caption.
Text VerifyDifferenceText(const VerifyDifference& difference);

namespace VerifyText {
// Says what was compared: the directory entry, not the stored bytes.
inline const Text kSuccess = TextOf("Verify", "%1: done, names and data lengths in the module match the images");
}  // namespace VerifyText

// After a download: reads the directory entry of every filled slot's number back from the
// module and compares the name and the data length with the slot's image. Each difference is
// a message naming the file number and what differed; the result's text holds them all, one
// a line. The numbers that differed go into `differing` when given.
CommandResult VerifyDownloadCommand(Ui& ui, Uart& uart, const SlotList& slots,
                                    const PortSettings& port, std::vector<int>* differing = nullptr);
