// The WAV import from the recording's bytes to the finished image: it ends with one of its
// refusals or none, and leaves either a valid image or nothing at all in bin/.
#include <QDir>

#include "AudioImage.h"
#include "FuzzSupport.h"
#include "ScriptedUi.h"
#include "WavImport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString& appDir = fuzz::Scratch();
    static const bool made = QDir(appDir).mkpath(QStringLiteral("bin"));
    FUZZ_CHECK(made);
    const QString wav = appDir + QStringLiteral("in.wav");
    const QString image = appDir + QStringLiteral("bin/in.bin");
    fuzz::WriteInput(wav, data, size);

    ScriptedUi ui;
    const WavImportResult result = ConvertWavToImage(wav, appDir + QStringLiteral("bin/"), ui);
    FUZZ_CHECK(!ui.busy);
    const QStringList bin = QDir(appDir + QStringLiteral("bin")).entryList(QDir::Files | QDir::Hidden);
    if (result.outcome == CommandOutcome::kSuccess) {
        FUZZ_CHECK(result.refusal.kind == WavRefusalKind::kNone);
        FUZZ_CHECK(bin == QStringList(QStringLiteral("in.bin")));
        const AudioImageCheck check = CheckAudioImage(image);
        FUZZ_CHECK(check.result == ImageCheck::Valid);
        FUZZ_CHECK(ui.progressPosition == ui.progressMax);
        FUZZ_CHECK(QFile::remove(image));
    } else {
        FUZZ_CHECK(result.outcome == CommandOutcome::kFileFailure);
        // Only the recording itself is refused: its file opens, the image is written.
        const WavRefusalKind kind = result.refusal.kind;
        FUZZ_CHECK(kind >= WavRefusalKind::kNotWav && kind <= WavRefusalKind::kTooLong);
        FUZZ_CHECK(bin.isEmpty());
    }
    return 0;
}
