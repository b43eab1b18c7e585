#include "Levelling.h"

#include <algorithm>
#include <cmath>

namespace {

// A decoded peak is a multiple of 4 on the 16-bit scale; a few hundredths of a dB lets the
// next encoding land under the ceiling rather than on it again.
constexpr double kExcessSpareDb = 0.02;

QString Decibels(double value) {
    return QString::number(value, 'f', 1);
}

QString Seconds(double value) {
    return QString::number(value, 'f', 2);
}

}  // namespace

bool LevelReport::DcWasLarge() const {
    return std::fabs(dcOffset) >= DcFilter::kLargeOffset;
}

SampleConditioner::SampleConditioner(int rate, bool removeDc, const TrimRange* keep)
    : filter_(rate), removeDc_(removeDc), keep_(keep) {}

void SampleConditioner::Process(float* samples, size_t count) {
    nonNumbers_ += ZeroNonNumbers(samples, count);
    if (removeDc_) filter_.Process(samples, count);
    position_ += static_cast<qint64>(count);
}

void SampleConditioner::Process(std::vector<float>& block) {
    const qint64 first = position_;
    Process(block.data(), block.size());
    if (!keep_) return;
    // Filtered before the cut, so every pass runs the filter over the same samples.
    const qint64 from = std::clamp(keep_->start - first, qint64{0}, static_cast<qint64>(block.size()));
    const qint64 to = std::clamp(keep_->end - first, from, static_cast<qint64>(block.size()));
    block.erase(block.begin() + to, block.end());
    block.erase(block.begin(), block.begin() + from);
}

double PlayedPeakExcessDb(double playedPeakDb, double ceilingDb) {
    return playedPeakDb > ceilingDb ? playedPeakDb - ceilingDb + kExcessSpareDb : 0;
}

QStringList DescribeLevelling(const LevelReport& report, const LevelRequest& request, double loudness) {
    QStringList lines;
    const LevelDecision& d = report.decision;
    if (report.trimmed)
        lines << QStringLiteral("裁剪：开头%1秒，结尾%2秒").arg(Seconds(report.trimmedStart), Seconds(report.trimmedEnd));
    if (report.nonNumbers > 0) lines << QStringLiteral("非数值采样：%1个，按零处理").arg(report.nonNumbers);
    if (report.DcWasLarge())
        lines << QStringLiteral("直流偏移：满刻度的%1%，已去除").arg(Decibels(std::fabs(report.dcOffset) * 100));
    if (std::isnan(loudness))
        lines << (d.byPeak ? QStringLiteral("时长不足%1秒，无法测量响度，按峰值调整")
                           : QStringLiteral("时长不足%1秒，无法测量响度"))
                     .arg(kShortestLoudnessSeconds);
    if (d.silence)
        lines << QStringLiteral("录音接近静音（峰值低于%1dBFS或低于响度门限），电平保持原样").arg(kSilenceFloorDb);
    const QString target = request.mode == LevelRequest::Mode::kLoudness && !d.byPeak
                               ? QStringLiteral("响度目标%1LUFS").arg(Decibels(request.loudness))
                               : QStringLiteral("峰值目标%1dBFS").arg(Decibels(request.peak));
    if (d.limit == GainLimit::kCap)
        lines << QStringLiteral("增益上限+%1dB限制了增益，距%2还差%3dB")
                     .arg(Decibels(report.maxGainDb), target, Decibels(d.shortDb));
    if (d.limit == GainLimit::kCeiling)
        lines << QStringLiteral("峰值上限%1dBFS限制了增益，距%2还差%3dB")
                     .arg(Decibels(request.peak), target, Decibels(d.shortDb));
    return lines;
}
