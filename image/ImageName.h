#pragma once

#include <QString>

// The image's file name for a recording: its base name (up to the last "." that is not the
// first character, or the whole name when there is none) + ".bin".
QString ImageNameFor(const QString& recordingPath);
