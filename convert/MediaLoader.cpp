// The programs' side of the conversion plug-in: each function loads it on first use and hands
// the call on.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <limits>
#include <mutex>

#include "Media.h"

namespace {

struct Loaded {
    const MediaApi* api = nullptr;
    QString error;  // why there is none
};

QString PluginFolder() {
    const QByteArray folder = qgetenv("ORVEL_PLUGIN_DIR");
    if (!folder.isEmpty()) return QFile::decodeName(folder);
    // A program without a QCoreApplication (a test, a tool) is found by its own file.
    const QString program = QCoreApplication::instance()
                                ? QCoreApplication::applicationDirPath()
                                : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return program + QStringLiteral("/../lib/orvel");
}

Loaded Load() {
    Loaded loaded;
    // Kept, never unloaded: the plug-in stays mapped until the program ends.
    static QLibrary library;
    library.setFileName(QDir(PluginFolder()).absoluteFilePath(kMediaPluginName));
    const auto entry = reinterpret_cast<MediaEntry>(library.resolve(ORVEL_MEDIA_ENTRY));
    if (!entry) {
        loaded.error = library.errorString();
        return loaded;
    }
    const MediaApi* api = entry();
    if (!api || api->abi != kMediaAbi || api->sourceSize != sizeof(RecordingSource) ||
        api->resultSize != sizeof(RecordingResult)) {
        loaded.error = library.fileName() + QStringLiteral(": built for another version of this program");
        return loaded;
    }
    loaded.api = api;
    return loaded;
}

const Loaded& Media() {
    static std::once_flag once;
    static Loaded loaded;
    std::call_once(once, [] { loaded = Load(); });
    return loaded;
}

RecordingResult NoConverter() {
    RecordingResult result;
    result.error = RecordingError::kNoConverter;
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

QString CommonReason(const RecordingResult& result, const RecordingSource& source) {
    const MediaApi* api = Media().api;
    return api ? api->commonReason(result, source) : QString();
}

R128Meter* R128Open(int rate) {
    const MediaApi* api = Media().api;
    return api ? api->r128Open(rate) : nullptr;
}

void R128Add(R128Meter* meter, const float* samples, size_t count) {
    if (meter) Media().api->r128Add(meter, samples, count);
}

double R128Loudness(R128Meter* meter) {
    return meter ? Media().api->r128Loudness(meter) : -std::numeric_limits<double>::infinity();
}

void R128Close(R128Meter* meter) {
    if (meter) Media().api->r128Close(meter);
}
