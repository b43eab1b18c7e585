#pragma once

#include <QImage>
#include <QSize>
#include <QRect>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FullScale.h"
#include "Text.h"

class QPainter;

// What an image will sound like, drawn: the decoded samples as one min/max bar per pixel column,
// with the stretches at full scale marked.

struct WaveColumn {
    int16_t min = 0;
    int16_t max = 0;
    bool clipped = false;  // a sample of the column is at full scale
};

// One column per pixel: column c covers samples [c * n / columns, (c + 1) * n / columns), or
// the one sample under it when there are fewer samples than columns. Empty for no samples.
std::vector<WaveColumn> WaveformColumns(const int16_t* samples, size_t count, int columns);

// The peak level relative to full scale (32768); -infinity for silence.
double PeakDbfs(const int16_t* samples, size_t count);
QString PeakText(double dbfs);        // "-6.0 dBFS", "-∞ dBFS"
Text DurationText(size_t samples);  // "1.50 s" at 16 kHz

// Draws the columns into `area` (one column per pixel of its width), light background, dark
// bars, clipped columns in red over a pale red band.
void PaintWaveform(QPainter& painter, const QRect& area, const std::vector<WaveColumn>& columns);

// A play cursor over the waveform: `played` of `total` samples.
void PaintCursor(QPainter& painter, const QRect& area, qint64 played, qint64 total);

// Where one file of a sentence ends and the next begins: a thin line at sample `at` of `total`.
void PaintJoin(QPainter& painter, const QRect& area, qint64 at, qint64 total);

// The whole picture as an image of `size`, for a file; a line at each of `joins` (samples where
// another file of a sentence begins).
QImage WaveformImage(const int16_t* samples, size_t count, const QSize& size,
                     const std::vector<size_t>& joins = {});

// A picture for a file is at most what a 4K screen or a printed page shows: a larger one takes
// seconds and gigabytes and shows no more.
constexpr int kPictureMinSide = 16;
constexpr int kPictureMaxWidth = 4096;
constexpr int kPictureMaxHeight = 2160;

// The picture format the file name's suffix asks for: "PNG", "JPEG" or "BMP"; empty for any
// other name (no format is guessed).
QByteArray PictureFormatFor(const QString& path);
