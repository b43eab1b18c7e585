#include "Levelling.h"

#include <algorithm>
#include <cmath>

namespace {

// A decoded peak is a multiple of 4 on the 16-bit scale; a few hundredths of a dB lets the
// next encoding land under the ceiling rather than on it again.
constexpr double kExcessSpareDb = 0.02;

// A figure with one decimal, as the report shows dB, LUFS and percentages.
QString OneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

QString Seconds(double value) {
    return QString::number(value, 'f', 2);
}

}  // namespace

QString DescribeTrim(const LevelReport& report) {
    return QStringLiteral("裁剪：开头%1秒，结尾%2秒，保留%3秒")
        .arg(Seconds(report.trimmedStart), Seconds(report.trimmedEnd), Seconds(report.keptSeconds));
}

double PlayedPeakExcessDb(double playedPeakDb, double ceilingDb) {
    return playedPeakDb > ceilingDb ? playedPeakDb - ceilingDb + kExcessSpareDb : 0;
}

QStringList DescribeLevelling(const LevelReport& report, const LevelRequest& request, double loudness) {
    QStringList lines;
    const LevelDecision& d = report.decision;
    if (report.nonNumbers > 0) lines << QStringLiteral("非数值采样：%1个，按零处理").arg(report.nonNumbers);
    if (report.trimRefused)
        lines << QStringLiteral("未裁剪：语音只比背景噪声高%1dB（需要%2dB以上），找不到语音的起止")
                     .arg(OneDecimal(report.speechOverNoiseDb))
                     .arg(kTrimSpeechOverNoiseDb);
    if (report.dcRemoved)
        lines << QStringLiteral("直流偏移：满刻度的%1%，已去除").arg(OneDecimal(std::fabs(report.dcOffset) * 100));
    if (std::isnan(loudness))
        lines << (d.byPeak ? QStringLiteral("时长不足%1秒，无法测量响度，按峰值调整")
                           : QStringLiteral("时长不足%1秒，无法测量响度"))
                     .arg(kShortestLoudnessSeconds);
    if (d.silence)
        lines << QStringLiteral("录音接近静音（峰值低于%1dBFS或低于响度门限），电平保持原样").arg(kSilenceFloorDb);
    const QString target = request.mode == LevelRequest::Mode::kLoudness && !d.byPeak
                               ? QStringLiteral("响度目标%1LUFS").arg(OneDecimal(request.loudness))
                               : QStringLiteral("峰值目标%1dBFS").arg(OneDecimal(request.peak));
    if (d.limit == GainLimit::kCap)
        lines << QStringLiteral("增益上限+%1dB限制了增益，距%2还差%3dB")
                     .arg(OneDecimal(report.maxGainDb), target, OneDecimal(d.shortDb));
    if (d.limit == GainLimit::kCeiling)
        lines << QStringLiteral("峰值上限%1dBFS限制了增益，距%2还差%3dB")
                     .arg(OneDecimal(request.peak), target, OneDecimal(d.shortDb));
    return lines;
}
