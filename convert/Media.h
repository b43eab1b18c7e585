#pragma once

#include <QString>
#include <cstddef>

#include "Recording.h"

// FFmpeg, soxr and libebur128 take longer to load than the rest of a program together, and
// only converting a recording needs them: reading a recording (Recording.h) and measuring
// loudness (below) live in a plug-in that is loaded when first used, so a program that only
// talks to the module never maps them. Tests and fuzz targets may link them in instead.

// The EBU R128 meter of libebur128 over one channel, histogram mode (fixed memory).
struct R128Meter;
R128Meter* R128Open(int rate);  // nullptr when it cannot be had
void R128Add(R128Meter* meter, const float* samples, size_t count);
double R128Loudness(R128Meter* meter);  // integrated, LUFS; -inf for silence
void R128Close(R128Meter* meter);

// What the plug-in exports: one function returning this table.
constexpr int kMediaAbi = 5;  // raised when the table or the meaning of a field changes
struct MediaApi {
    // A plug-in of another build may pass structures of another shape: it is refused, not called.
    int abi = kMediaAbi;
    size_t sourceSize = sizeof(RecordingSource);
    size_t resultSize = sizeof(RecordingResult);
    RecordingResult (*probe)(const QString& path, RecordingSource& source) = nullptr;
    RecordingResult (*read)(const QString& path, RecordingSource& source, const SampleSink& sink,
                            const ReadProgress& progress) = nullptr;
    bool (*resampledEdges)(int rate, qint64 count, size_t edge, std::vector<float>& start,
                           std::vector<float>& end, qint64& produced,
                           const std::function<void()>& serve) = nullptr;
    MediaReason (*commonReason)(const RecordingResult& result) = nullptr;
    R128Meter* (*r128Open)(int rate) = nullptr;
    void (*r128Add)(R128Meter* meter, const float* samples, size_t count) = nullptr;
    double (*r128Loudness)(R128Meter* meter) = nullptr;
    void (*r128Close)(R128Meter* meter) = nullptr;

    bool IsOfThisBuild() const {
        return abi == kMediaAbi && sourceSize == sizeof(RecordingSource) && resultSize == sizeof(RecordingResult);
    }
};
#define ORVEL_MEDIA_ENTRY "OrvelMediaApi"

// The plug-in's file name without its suffix, and where it is looked for: $ORVEL_PLUGIN_DIR
// when set, else <the program's folder>/../lib/orvel/plugins.
inline const QString kMediaPluginName = QStringLiteral("orvel-convert");
