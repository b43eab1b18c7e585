/*
 * Measures mains hum and noise in a recording's background frames, removes what the request asks
 * for and turns the filled report into lines of text. The frames are found once and measured again
 * after each removal, so the levels before and after cover the same stretches. Hum goes before
 * noise, because both the noise level and the noise reduction work on what is left. Speech power
 * is measured once, before any removal.
 */
#include "HumNoise.h"

#include <algorithm>
#include <cmath>

#include "Background.h"
#include "Dehum.h"
#include "Denoise.h"

namespace {

constexpr int kMains[] = {50, 60};

QString Dbfs(double db) {
    return std::isfinite(db) ? QString::number(db, 'f', 1) : QStringLiteral("-∞");
}

}  // namespace

void CleanHumAndNoise(std::vector<float>& samples, int rate, const std::vector<FilledStretch>& filled,
                      const HumNoiseRequest& request,
                      const std::function<void()>& serve, HumNoiseReport& report) {
    report.dehumHz = request.dehumHz;
    report.denoise = request.denoise;
    BackgroundFrames background = FindBackground(samples.data(), samples.size(), rate, filled);
    if (!background.Found()) return;
    const double speechDb = PowerDb(background.speechPower);
    double hum = 0;  // the mains' hum in the background, whichever it is
    for (int mains : kMains) {
        const double power = HumPower(background, samples.data(), rate, mains);
        if (mains == request.dehumHz) report.humBeforeDb = PowerDb(power);
        // Suggested only where no removal was asked for. The second frequency replaces the first
        // only if it is stronger. With speech at −20 dB, hum at −45 is 25 under and is reported,
        // while hum at −55 is 35 under and is not.
        if (request.dehumHz == 0 && power > hum && background.Distinct() &&
            speechDb - PowerDb(power) < kSuggestWithinDb) {
            report.humFoundHz = mains;
            report.humUnderDb = speechDb - PowerDb(power);
        }
        hum = std::max(hum, power);
    }
    if (request.dehumHz != 0) {
        RemoveHum(samples, rate, request.dehumHz, serve);
        report.humAfterDb = PowerDb(HumPower(background, samples.data(), rate, request.dehumHz));
        // The quiet power is measured again below with the hum already out, so subtracting it once
        // more would count it twice.
        hum = 0;
        // The background as it is now, for the noise.
        background.quietPower = BackgroundPower(background, samples.data());
    }
    // The noise is the background without its hum.
    const double noise = std::max(background.quietPower - hum, 0.0);
    if (!request.denoise && background.Distinct() && noise > 0 && speechDb - PowerDb(noise) < kSuggestWithinDb) {
        report.noiseFound = true;
        report.noiseUnderDb = speechDb - PowerDb(noise);
    }
    if (!request.denoise) return;
    report.backgroundBeforeDb = PowerDb(background.quietPower);
    // The same test by which ReduceNoise decides to do anything, so the report matches what
    // happens. It uses the quiet power after hum removal, which can make speech distinct that was
    // not before.
    report.denoised = background.Distinct();
    ReduceNoise(samples, background, serve);
    report.backgroundAfterDb = PowerDb(BackgroundPower(background, samples.data()));
}

TextList DescribeHumAndNoise(const HumNoiseReport& r) {
    TextList lines;
    if (r.dehumHz != 0)
        lines << TextOf("ConversionReport", "Hum at %1 Hz removed: %2 dBFS before, %3 dBFS after")
                     .Arg(r.dehumHz)
                     .Arg(Dbfs(r.humBeforeDb))
                     .Arg(Dbfs(r.humAfterDb))
                     .Kind("hum-removed");
    if (r.denoise && r.denoised)
        lines << TextOf("ConversionReport", "Background noise reduced: %1 dBFS before, %2 dBFS after")
                     .Arg(Dbfs(r.backgroundBeforeDb))
                     .Arg(Dbfs(r.backgroundAfterDb))
                     .Kind("noise-reduced");
    else if (r.denoise)
        lines << TextOf("ConversionReport", "Background noise not reduced: the speech does not stand out from it")
                     .Kind("noise-not-reduced");
    // Never appears together with the removal line, as a frequency is set here only when `dehumHz`
    // is 0.
    if (r.humFoundHz != 0)
        lines << TextOf("ConversionReport", "Note: hum at %1 Hz, %2 dB under the speech; removing hum (--dehum %1, "
                                            "or Import settings in the window) would take it out")
                     .Arg(r.humFoundHz)
                     .Arg(QString::number(r.humUnderDb, 'f', 1))
                     .Kind("hum-found");
    if (r.noiseFound)
        lines << TextOf("ConversionReport", "Note: background noise %1 dB under the speech; noise reduction "
                                            "(--denoise, or Import settings in the window) would lower it")
                     .Arg(QString::number(r.noiseUnderDb, 'f', 1))
                     .Kind("noise-found");
    return lines;
}
