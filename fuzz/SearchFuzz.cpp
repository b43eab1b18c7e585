// The search encoder: from any decoder state, on any samples, the codes it writes play exactly
// what it reckoned they would, and a recording long enough to be searched in segments gives
// the same codes on one thread as on several.
//
// Input: the start state's predictor (2 bytes) and step index (1 byte), a byte saying how
// many samples to search, then 16-bit samples, repeated to that many.
#include <vector>

#include "Adpcm.h"
#include "AdpcmSearch.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    AdpcmState start;
    start.Predictor = static_cast<int16_t>(AdpcmClampPredictor(static_cast<int16_t>(data[0] | data[1] << 8)));
    start.StepIndex = static_cast<int8_t>(data[2] % kAdpcmSteps);
    // Mostly short, so that many inputs are tried; the last few lengths reach past the first
    // segment, where the join is.
    const size_t count = data[3] < 240 ? 1 + data[3] * 4u : 16384 + (data[3] - 240) * 256u;
    const size_t given = (size - 4) / 2;
    if (given == 0) return 0;
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) {
        const size_t at = 4 + 2 * (i % given);
        samples[i] = static_cast<int16_t>(data[at] | data[at + 1] << 8);
    }

    std::vector<uint8_t> codes(count);
    std::vector<int16_t> reckoned(count);
    AdpcmState state = start;
    AdpcmSearchEncode(state, samples.data(), count, codes.data(), reckoned.data(), 1);
    AdpcmState decoder = start;
    for (size_t i = 0; i < count; ++i) {
        FUZZ_CHECK(codes[i] < 16);
        FUZZ_CHECK(AdpcmDecodeSample(decoder, codes[i]) == reckoned[i]);
    }
    FUZZ_CHECK(decoder.Predictor == state.Predictor && decoder.StepIndex == state.StepIndex);

    if (count > 16384) {
        std::vector<uint8_t> again(count);
        AdpcmState other = start;
        AdpcmSearchEncode(other, samples.data(), count, again.data(), nullptr, 3);
        FUZZ_CHECK(again == codes);
        FUZZ_CHECK(other.Predictor == state.Predictor && other.StepIndex == state.StepIndex);
    }
    return 0;
}
