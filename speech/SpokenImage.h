#pragma once

#include <QString>

#include "RecordingImport.h"
#include "Speech.h"

class Ui;

// A text spoken and converted into an image as any recording is, with the same options, so
// that trimming, levelling and the encoder apply as they do to a recording.
struct SpokenReport {
    SpeechError speech = SpeechError::kNone;  // why nothing was spoken
    QString detail;                           // the library's own words for it
    QString voice;
    double spokenSeconds = 0;                 // what the voice said, before conversion
    RecordingReport recording;                // the conversion's, when there was speech
};

// Speaks `text` in `voice` into imageFolder (ending in a separator) + `name` + ".bin", asking
// before replacing an image there. A failure of the speech is kFileFailure with no text: the caller
// says it from `report.speech`; a failure of the conversion comes with its text.
CommandResult SpeakIntoImage(const QString& text, const QString& voice, const QString& imageFolder,
                             const QString& name, const RecordingOptions& options, Ui& ui, SpokenReport& report);
