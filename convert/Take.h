#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "CommandResult.h"
#include "RecordingImport.h"

class Ui;

// A take recorded here (16 kHz mono) into the image `imagePath`, through the conversion of any
// recording with `options` (trimmed and levelled as a recording brought in would be). The image
// is named in its header after `imagePath`'s base name; an existing file there is replaced
// without a question (the front end has asked). Fails leaving `imagePath` as it was.
CommandResult ConvertTakeInto(const std::vector<int16_t>& take, const QString& imagePath,
                              const RecordingOptions& options, Ui& ui, RecordingReport& report);
