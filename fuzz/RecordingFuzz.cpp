// Any recording through the window's conversion (loudness levelling, search encoder): it ends
// with one of its texts, and leaves either a valid image or nothing at all in bin/.
#include <QDir>
#include <optional>

#include "AudioImage.h"
#include "FuzzSupport.h"
#include "RecordingImport.h"
#include "ScriptedUi.h"
#include "WavImport.h"

namespace {

// Stops a conversion once it has served the screen this often: a few kilobytes of pauses or of
// constant blocks stand for minutes of audio, more than the sanitizers get through in time.
class BoundedUi : public ScriptedUi {
public:
    static constexpr int kMostServed = 1000;

    void BeginStoppableOperation(int steps, const StopSource& stop) override {
        ScriptedUi::BeginStoppableOperation(steps, stop);
        stop_ = stop;
    }
    void KeepServed() override {
        ScriptedUi::KeepServed();
        if (++served_ >= kMostServed && stop_) stop_->RequestStop();
    }
    bool Stopped() const { return stop_ && stop_->StopRequested(); }

private:
    std::optional<StopSource> stop_;
    int served_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString& appDir = fuzz::Scratch();
    static const bool made = QDir(appDir).mkpath(QStringLiteral("bin"));
    FUZZ_CHECK(made);
    const QString input = appDir + QStringLiteral("in.rec");
    const QString image = appDir + QStringLiteral("bin/in.bin");
    fuzz::WriteInput(input, data, size);

    BoundedUi ui;
    RecordingReport report;
    const CommandResult result = ConvertRecordingInto(input, appDir + QStringLiteral("bin/"),
                                                      WindowRecordingOptions(), ui, report);
    FUZZ_CHECK(!ui.busy);
    const QStringList bin = QDir(appDir + QStringLiteral("bin")).entryList(QDir::Files | QDir::Hidden);
    if (result.outcome == CommandOutcome::kSuccess) {
        FUZZ_CHECK(Say(result.text) == Say(RecordingImportText::kSuccess));
        FUZZ_CHECK(bin == QStringList(QStringLiteral("in.bin")));
        const AudioImageCheck check = CheckAudioImage(image);
        FUZZ_CHECK(check.result == ImageCheck::Valid);
        FUZZ_CHECK(check.header.DataLength == static_cast<uint32_t>((report.samples + 1) / 2));
        FUZZ_CHECK(report.samples > 0 && report.samples <= kMaxRecordingSamples);
        FUZZ_CHECK(report.peakDb <= -1 + 0.01 || report.gainDb == 0);
        FUZZ_CHECK(QFile::remove(image));
    } else {
        // Anything a file can be refused for, or its image not written; never a user's choice.
        using R = RecordingRefusal;
        FUZZ_CHECK(result.outcome == CommandOutcome::kFileFailure);
        FUZZ_CHECK(report.refusal != R::kNone && report.refusal != R::kKeptOldImage &&
                   (report.refusal != R::kInterrupted || ui.Stopped()) && report.refusal != R::kNoConverter);
        FUZZ_CHECK(!result.text.IsEmpty());
        FUZZ_CHECK(bin.isEmpty());
    }
    return 0;
}
