// The conversion plug-in's one export.
#include <QtGlobal>

#include "Media.h"

// The table is built once, on the first call, and the caller must not free it. The abi and size
// fields keep the defaults compiled in here, for IsOfThisBuild to compare.
extern "C" Q_DECL_EXPORT const MediaApi* OrvelMediaApi() {
    static const MediaApi api = [] {
        MediaApi table;
        table.probe = &ProbeRecording;
        table.read = &ReadRecording;
        table.resampledEdges = &ResampledEdges;
        table.commonReason = &CommonReason;
        table.r128Open = &R128Open;
        table.r128Add = &R128Add;
        table.r128Loudness = &R128Loudness;
        table.r128Close = &R128Close;
        return table;
    }();
    return &api;
}
