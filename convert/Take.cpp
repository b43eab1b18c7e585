#include "Take.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

#include "Files.h"
#include "ImageDecode.h"
#include "ImageName.h"

CommandResult ConvertTakeInto(const std::vector<int16_t>& take, const QString& imagePath,
                              const RecordingOptions& options, Ui& ui, RecordingReport& report) {
    // The conversion reads recordings from files: the take goes through one of its own name, so
    // that the image's header bears the name it will have.
    const auto failed = [&] {
        report.refusal = RecordingRefusal::kWriteFailed;
        return CommandResult{CommandOutcome::kFileFailure, RecordingRefusalText(RecordingRefusal::kWriteFailed, imagePath)};
    };
    QTemporaryDir folder;
    if (!folder.isValid()) return failed();
    const QString wav = folder.filePath(QFileInfo(imagePath).completeBaseName() + QStringLiteral(".wav"));
    const CommandResult written = WriteSamplesToWav(take, wav);
    if (written.outcome != CommandOutcome::kSuccess) return written;
    const QString into = folder.path() + QLatin1Char('/');
    CommandResult converted = ConvertRecordingInto(wav, into, options, ui, report);
    if (converted.outcome != CommandOutcome::kSuccess) {
        // Said of the image the user named, not of the passing file.
        if (report.refusal != RecordingRefusal::kNone && report.refusal != RecordingRefusal::kFailed)
            converted.text = RecordingRefusalText(report.refusal, imagePath, MediaReasonText(report.reason, report.source));
        return converted;
    }
    QFile made(into + ImageNameFor(wav));
    QSaveFile image(imagePath);
    if (!made.open(QIODevice::ReadOnly) || !image.open(QIODevice::WriteOnly) ||
        image.write(made.readAll()) != made.size() || !FlushAndCommit(image))
        return failed();
    report.image = imagePath;
    return converted;
}
