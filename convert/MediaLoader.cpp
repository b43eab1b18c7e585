// The programs' side of the conversion plug-in: each function loads it on first use and hands
// the call on.
#include <limits>

#include "Media.h"
#include "Plugin.h"

namespace {

const LoadedPlugin<MediaApi>& Media() {
    // A function-local static, so loading is tried once in a process: a failure is kept as well,
    // and later calls meet the same result.
    static const LoadedPlugin<MediaApi> loaded = LoadPlugin<MediaApi>(kMediaPluginName, ORVEL_MEDIA_ENTRY);
    return loaded;
}

RecordingResult NoConverter() {
    RecordingResult result;
    result.error = RecordingError::kNoConverter;
    // Media() does not load again here; it gives the error kept from the attempt that left api
    // null.
    result.detail = Media().error;
    return result;
}

}  // namespace

RecordingResult ProbeRecording(const QString& path, RecordingSource& source) {
    const MediaApi* api = Media().api;
    return api ? api->probe(path, source) : NoConverter();
}

RecordingResult ReadRecording(const QString& path, RecordingSource& source, const SampleSink& sink,
                              const ReadProgress& progress) {
    const MediaApi* api = Media().api;
    return api ? api->read(path, source, sink, progress) : NoConverter();
}

bool ResampledEdges(int rate, qint64 count, size_t edge, std::vector<float>& start, std::vector<float>& end,
                    qint64& produced, const std::function<void()>& serve) {
    const MediaApi* api = Media().api;
    // Without the plug-in the result is false, and start, end and produced are left as they were.
    return api && api->resampledEdges(rate, count, edge, start, end, produced, serve);
}

MediaReason CommonReason(const RecordingResult& result) {
    const MediaApi* api = Media().api;
    return api ? api->commonReason(result) : MediaReason::kNone;
}

R128Meter* R128Open(int rate) {
    const MediaApi* api = Media().api;
    return api ? api->r128Open(rate) : nullptr;
}

void R128Add(R128Meter* meter, const float* samples, size_t count) {
    // A meter that is not null came from R128Open, which needs the plug-in, so api is not checked
    // again.
    if (meter) Media().api->r128Add(meter, samples, count);
}

double R128Loudness(R128Meter* meter) {
    // With no meter the answer is the same as the plug-in's meter gives for silence.
    return meter ? Media().api->r128Loudness(meter) : -std::numeric_limits<double>::infinity();
}

void R128Close(R128Meter* meter) {
    if (meter) Media().api->r128Close(meter);
}
