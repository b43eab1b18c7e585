// listen and plot: an image heard and seen before it goes into a module.
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>
#include <cmath>
#include <memory>

#include "CliCommands.h"
#include "CliSound.h"
#include "CliUi.h"
#include "Files.h"
#include "ImageDecode.h"
#include "SoundPlayer.h"
#include "Waveform.h"
#include "WavImport.h"

namespace {

constexpr int kListenTickMs = 50;  // progress and Ctrl-C are looked at this often
const QSize kDefaultPlotSize(1000, 250);

void ListOutputs(Report& report) {
    QJsonArray outputs;
    for (const QAudioDevice& device : SoundOutputs()) {
        const QString id = QString::fromUtf8(device.id());
        report.lines << (device.isDefault() ? QStringLiteral("* ") : QStringLiteral("  ")) + id +
                            QLatin1Char('\t') + device.description();
        outputs.append(QJsonObject{{QStringLiteral("id"), id},
                                   {QStringLiteral("description"), device.description()},
                                   {QStringLiteral("default"), device.isDefault()}});
    }
    report.data.insert(QStringLiteral("devices"), outputs);
    if (outputs.isEmpty()) {
        report.outcome = CommandOutcome::kDeviceFailure;
        report.messages << SoundText::kNoOutputs;
    }
}

enum class Played { kToTheEnd, kStopped, kRefused, kBroken };

// Plays one image's samples to their end, or until Ctrl-C, with the progress line in `ui`.
Played PlayToEnd(SoundPlayer& player, const SoundPlayer::Samples& samples,
                 const QAudioDevice& output, CliUi& ui, const CliContext& context, QString& error) {
    const PlayResult started = player.Play(samples, output);
    if (!started.Playing()) {
        error = started.message;
        return Played::kRefused;
    }
    const int steps = static_cast<int>(samples->size());
    ui.BeginLongOperation(steps);
    bool stopped = false;
    QEventLoop loop;
    QObject::connect(&player, &SoundPlayer::Finished, &loop, &QEventLoop::quit);
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (context.stop && context.stop->load()) {
            stopped = true;
            player.Stop();
            return;
        }
        ui.ShowProgress(static_cast<int>(player.PlayedSamples()));
    });
    tick.start(kListenTickMs);
    loop.exec();
    if (player.Failed()) {
        error = player.FailureMessage();
        return Played::kBroken;
    }
    if (!stopped) ui.ShowProgress(steps);
    return stopped ? Played::kStopped : Played::kToTheEnd;
}

// --size WIDTHxHEIGHT.
bool PlotSize(const QCommandLineParser& parser, QSize& size, Report& report) {
    size = kDefaultPlotSize;
    if (!parser.isSet(QStringLiteral("size"))) return true;
    const QString text = parser.value(QStringLiteral("size"));
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(text);
    if (match.hasMatch()) size = QSize(match.captured(1).toInt(), match.captured(2).toInt());
    const auto fits = [](int side, int most) { return side >= kPictureMinSide && side <= most; };
    if (match.hasMatch() && fits(size.width(), kPictureMaxWidth) && fits(size.height(), kPictureMaxHeight))
        return true;
    report.RefuseUsage(QStringLiteral("--size is WIDTHxHEIGHT, from %1x%1 to %2x%3 pixels: ")
                           .arg(kPictureMinSide)
                           .arg(kPictureMaxWidth)
                           .arg(kPictureMaxHeight) +
                       text);
    return false;
}

}  // namespace

Report ListenCommand(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QStringList images = parser.positionalArguments();
    if (parser.isSet(QStringLiteral("list-devices"))) {
        if (!images.isEmpty() || parser.isSet(QStringLiteral("device")))
            report.RefuseUsage(QStringLiteral("--list-devices takes no images and no --device"));
        else
            ListOutputs(report);
        return report;
    }
    if (images.isEmpty()) {
        report.RefuseUsage(QStringLiteral("listen needs at least one image"));
        return report;
    }
    const QString name = parser.value(QStringLiteral("device"));
    const QAudioDevice output = FindSoundOutput(name);
    if (output.isNull()) {
        report.outcome = CommandOutcome::kDeviceFailure;
        report.messages << (name.isEmpty() || SoundOutputs().isEmpty() ? SoundText::kNoOutput
                                                                       : SoundText::kNoSuchOutput + name);
        return report;
    }
    ProgressBoard board;
    SoundPlayer player;
    QJsonArray played;
    for (const QString& image : images) {
        if (context.stop && context.stop->load()) {
            report.interrupted = true;
            report.messages << QStringLiteral("已中断：%1及其后的文件未播放").arg(image);
            break;
        }
        DecodedImage decoded;
        const CommandResult loaded = DecodeImage(image, decoded);
        if (loaded.outcome != CommandOutcome::kSuccess) {
            report.messages << loaded.text;
            report.outcome = FirstFailure(report.outcome, loaded.outcome);
            continue;
        }
        CliUi ui(false, &board, QFileInfo(image).fileName());
        QString error;
        const auto samples = std::make_shared<const std::vector<int16_t>>(std::move(decoded.samples));
        const Played how = PlayToEnd(player, samples, output, ui, context, error);
        if (how == Played::kRefused || how == Played::kBroken) {  // so would the next image
            report.messages << error;
            report.outcome = CommandOutcome::kDeviceFailure;
            break;
        }
        if (how == Played::kStopped) {
            report.interrupted = true;
            report.messages << QStringLiteral("已中断：%1未播放完").arg(image);
            break;
        }
        report.messages << image + QStringLiteral(": 播放完毕（") + DurationText(samples->size()) +
                               QStringLiteral("）");
        played.append(image);
    }
    board.Finish();
    report.data.insert(QStringLiteral("played"), played);
    return report;
}

Report PlotCommand(CliContext& context, const QCommandLineParser& parser) {
    Report report;
    const QStringList paths = parser.positionalArguments();
    QSize size;
    QByteArray format;
    if (paths.size() != 2) {
        report.RefuseUsage(QStringLiteral("plot needs an image and the picture file to write"));
    } else if (format = PictureFormatFor(paths[1]); format.isEmpty()) {
        report.RefuseUsage(QStringLiteral("plot writes PNG, JPEG or BMP (.png, .jpg, .jpeg, .bmp): ") + paths[1]);
    } else {
        PlotSize(parser, size, report);
    }
    if (report.RefusedUsage()) return report;
    const QString writeFailed = QStringLiteral("写入%1文件失败：").arg(QString::fromLatin1(format)) + paths[1];
    if (!MayWriteOutput(context, paths[0], paths[1], writeFailed, report)) return report;
    DecodedImage decoded;
    const CommandResult loaded = DecodeImage(paths[0], decoded);
    if (loaded.outcome != CommandOutcome::kSuccess) {
        report.outcome = loaded.outcome;
        report.messages << loaded.text;
        return report;
    }
    const std::vector<int16_t>& samples = decoded.samples;
    QSaveFile picture(paths[1]);
    if (!picture.open(QIODevice::WriteOnly) ||
        !WaveformImage(samples.data(), samples.size(), size).save(&picture, format.constData()) ||
        !FlushAndCommit(picture)) {
        report.outcome = CommandOutcome::kFileFailure;
        report.messages << writeFailed;
        return report;
    }
    const double peak = PeakDbfs(samples.data(), samples.size());
    report.messages << QStringLiteral("成功：已生成波形图：") + paths[1];
    report.lines << QStringLiteral("时长：%1  存储页：%2  峰值：%3")
                        .arg(DurationText(samples.size()))
                        .arg(decoded.pages)
                        .arg(PeakText(peak));
    report.data.insert(QStringLiteral("picture"), paths[1]);
    report.data.insert(QStringLiteral("seconds"), static_cast<double>(samples.size()) / kSampleRate);
    report.data.insert(QStringLiteral("pages"), decoded.pages);
    if (!std::isinf(peak)) report.data.insert(QStringLiteral("peakDbfs"), peak);
    return report;
}
