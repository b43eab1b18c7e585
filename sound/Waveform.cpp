/*
 * Reduces 16-bit samples to one min/max pair per pixel column and paints the pairs, so that the
 * cost of painting depends on the width of the picture and not on the length of the sound.
 * WaveformColumns makes the pairs and PaintWaveform draws them over a fresh background; cursor and
 * joins must therefore be painted after it. WaveformImage runs these steps into an image for a
 * file. Nothing is kept between calls.
 */
#include "Waveform.h"

#include <QFileInfo>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "AudioImage.h"
#include "Decibels.h"

namespace {

const QColor kBackground(0xFF, 0xFF, 0xFF);
const QColor kAxis(0xD8, 0xD8, 0xD8);
const QColor kWave(0x1A, 0x2E, 0x50);
const QColor kClipBand(0xFF, 0xD8, 0xD8);
const QColor kClipWave(0xD0, 0x10, 0x10);
const QColor kCursor(0x00, 0xA0, 0x40);
const QColor kJoin(0xE0, 0x80, 0x00);  // where one file of a sentence meets the next
constexpr int kCursorWidth = 2;

// The samples under column c: [first, end), at least one.
std::pair<size_t, size_t> ColumnRange(int c, size_t count, int columns) {
    // The first sample of a column, multiplied in 64 bits before dividing. With 10 samples in 4
    // columns the bounds are 0, 2, 5, 7, 10: each column starts where the one before ended, so no
    // sample is left out.
    const auto at = [count, columns](int column) {
        return static_cast<size_t>(static_cast<uint64_t>(column) * count / static_cast<uint64_t>(columns));
    };
    // With fewer samples than columns, neighbours share a sample: 2 samples in 4 columns give
    // [0,1), [0,1), [1,2), [1,2). `count` must not be 0, or count - 1 would wrap around.
    const size_t first = std::min(at(c), count - 1);
    return {first, std::max(first + 1, std::min(at(c + 1), count))};
}

// Screen row of a sample value in `area`: full scale at the edges.
int RowOf(int sample, const QRect& area) {
    const double half = (area.height() - 1) / 2.0;
    // Rows count downwards, so larger samples get smaller rows. In an area 101 high, half is 50:
    // sample 0 falls on row 50 below the top and -32768 on row 100.
    return area.top() + static_cast<int>(std::lround(half - sample / kFullScale * half));
}

}  // namespace

std::vector<WaveColumn> WaveformColumns(const int16_t* samples, size_t count, int columns) {
    std::vector<WaveColumn> result;
    if (count == 0 || columns <= 0) return result;
    result.resize(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        const auto [first, end] = ColumnRange(c, count, columns);
        // Both iterators are read at once, which needs a range that is not empty; ColumnRange
        // gives at least one sample.
        const auto [low, high] = std::minmax_element(samples + first, samples + end);
        WaveColumn& column = result[static_cast<size_t>(c)];
        column.min = *low;
        column.max = *high;
        column.clipped = AtFullScale(column.min) || AtFullScale(column.max);
    }
    return result;
}

double PeakDbfs(const int16_t* samples, size_t count) {
    int peak = 0;
    // Compared as int: the magnitude of -32768 does not fit in int16_t.
    for (size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return GainToDb(peak / kFullScale);
}

QString PeakText(double dbfs) {
    // Silence arrives as -infinity, which has no digits to format.
    return std::isinf(dbfs) ? QStringLiteral("-∞ dBFS")
                            : QStringLiteral("%1 dBFS").arg(dbfs, 0, 'f', 1);
}

Text DurationText(size_t samples) {
    // Divided as doubles: 4000 samples at 16 kHz give 0.25, where whole numbers would give 0.
    return TextOf("Waveform", "%1 s").Arg(QString::number(static_cast<double>(samples) / kSampleRate, 'f', 2));
}

void PaintWaveform(QPainter& painter, const QRect& area, const std::vector<WaveColumn>& columns) {
    painter.fillRect(area, kBackground);
    const int zero = RowOf(0, area);
    painter.setPen(kAxis);
    painter.drawLine(area.left(), zero, area.right(), zero);
    // The smaller of the two keeps the loop inside both the vector and the area; with too few
    // columns the rest shows the bare axis.
    const int width = std::min(area.width(), static_cast<int>(columns.size()));
    for (int c = 0; c < width; ++c) {
        const WaveColumn& column = columns[static_cast<size_t>(c)];
        const int x = area.left() + c;
        if (column.clipped) {
            // The band covers the full height, so it goes first and the bar is drawn on top.
            painter.setPen(kClipBand);
            painter.drawLine(x, area.top(), x, area.bottom());
        }
        // Silence stays on the light axis: only sound leaves dark pixels.
        if (column.min == 0 && column.max == 0) continue;
        painter.setPen(column.clipped ? kClipWave : kWave);
        painter.drawLine(x, RowOf(column.max, area), x, RowOf(column.min, area));
    }
}

void PaintCursor(QPainter& painter, const QRect& area, qint64 played, qint64 total) {
    if (total <= 0) return;
    // Multiplied before dividing, or the whole-number quotient would be 0 until the end. In a
    // width of 101, 500 of 1000 samples give 500 * 100 / 1000 = 50. A position past the end stays
    // on the last column.
    const int x = area.left() + static_cast<int>(std::min(played, total) * (area.width() - 1) / total);
    // The intersection cuts off the part of the cursor that would stick out at the right edge.
    painter.fillRect(QRect(x, area.top(), kCursorWidth, area.height()) & area, kCursor);
}

void PaintJoin(QPainter& painter, const QRect& area, qint64 at, qint64 total) {
    if (total <= 0) return;
    // The same scale as in PaintCursor, so the cursor reaches the line when sample `at` is played.
    const int x = area.left() + static_cast<int>(std::min(at, total) * (area.width() - 1) / total);
    painter.fillRect(QRect(x, area.top(), 1, area.height()) & area, kJoin);
}

QImage WaveformImage(const int16_t* samples, size_t count, const QSize& size, const std::vector<size_t>& joins) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    PaintWaveform(painter, image.rect(), WaveformColumns(samples, count, size.width()));
    for (const size_t at : joins) PaintJoin(painter, image.rect(), static_cast<qint64>(at), static_cast<qint64>(count));
    return image;
}

QByteArray PictureFormatFor(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) return QByteArrayLiteral("PNG");
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return QByteArrayLiteral("JPEG");
    if (suffix == QLatin1String("bmp")) return QByteArrayLiteral("BMP");
    return QByteArray();
}
