#include "Adpcm.h"

#include <array>

namespace {

// Everything one step index needs, precomputed so that a sample costs a few loads and compares.
// The quantizer's greedy subtraction of step, step/2 and step/4 picks the largest magnitude m
// whose threshold (the sum of the parts m stands for) the difference reaches, so m is simply
// the number of thresholds reached: seven independent compares instead of a dependent chain.
struct alignas(64) StepEntry {
    int32_t threshold[8];  // [m] for m = 1..7, [0] unused; 32-bit so compares read memory
    int16_t delta[16];     // signed predictor change, by the whole code
    uint16_t next[8];      // byte offset of the next step index's entry, by magnitude
};

constexpr std::array<StepEntry, kAdpcmSteps> MakeStepEntries() {
    std::array<StepEntry, kAdpcmSteps> entries{};
    for (int i = 0; i < kAdpcmSteps; ++i) {
        const int step = AdpcmStepTable[i];
        const int parts[3] = {step >> 2, step >> 1, step};  // bit 0, 1, 2
        StepEntry& e = entries[i];
        for (int m = 0; m < 8; ++m) {
            int sum = 0;
            for (int bit = 0; bit < 3; ++bit)
                if (m & (1 << bit)) sum += parts[bit];
            e.threshold[m] = sum;
            e.delta[m] = static_cast<int16_t>(AdpcmDelta(i, m));
            e.delta[m | 8] = static_cast<int16_t>(AdpcmDelta(i, m | 8));
            e.next[m] = static_cast<uint16_t>(AdpcmNextStepIndex(i, m) * sizeof(StepEntry));
        }
    }
    return entries;
}

constexpr std::array<StepEntry, kAdpcmSteps> kStepEntries = MakeStepEntries();

// The module's side: the predictor and step index move on by a code. The encoder takes the
// same step after choosing each code, so both stay in step sample for sample.
inline int DecodeOne(int& predictor, unsigned& entryOffset, unsigned code) {
    const auto& e = *reinterpret_cast<const StepEntry*>(
        reinterpret_cast<const char*>(kStepEntries.data()) + entryOffset);
    const int p = AdpcmClampPredictor(predictor + e.delta[code & 15]);
    predictor = p;
    entryOffset = e.next[code & 7];
    return p * kAdpcmOutputScale;  // back from the 14-bit scale the encoder works on
}

// The state runs as the byte offset of its step index's entry, which saves a multiply on the
// serial chain from one sample to the next.
inline unsigned EncodeOne(int& predictor, unsigned& entryOffset, int sample) {
    const int x = (sample + ((sample >> 31) & 3)) >> 2;  // divide by 4 toward zero
    const int diff = x - predictor;
    const unsigned sign = static_cast<unsigned>(diff) >> 31;
    const int magnitude = diff < 0 ? -diff : diff;
    const auto& e = *reinterpret_cast<const StepEntry*>(
        reinterpret_cast<const char*>(kStepEntries.data()) + entryOffset);
    // Summed as a tree so the compares do not wait on one another.
    const unsigned m = ((magnitude >= e.threshold[1]) + (magnitude >= e.threshold[2])) +
                       ((magnitude >= e.threshold[3]) + (magnitude >= e.threshold[4])) +
                       (((magnitude >= e.threshold[5]) + (magnitude >= e.threshold[6])) +
                        (magnitude >= e.threshold[7]));
    const unsigned code = (sign << 3) | m;
    DecodeOne(predictor, entryOffset, code);
    return code;
}

constexpr unsigned EntryOffset(int stepIndex) {
    return static_cast<unsigned>(stepIndex) * sizeof(StepEntry);
}

constexpr int8_t StepIndexOf(unsigned entryOffset) {
    return static_cast<int8_t>(entryOffset / sizeof(StepEntry));
}

}  // namespace

void AdpcmReset(AdpcmState& state) {
    state = AdpcmState{};
}

uint8_t AdpcmEncodeSample(AdpcmState& state, int16_t sample) {
    int predictor = state.Predictor;
    unsigned entry = EntryOffset(state.StepIndex);
    const unsigned code = EncodeOne(predictor, entry, sample);
    state.Predictor = static_cast<int16_t>(predictor);
    state.StepIndex = StepIndexOf(entry);
    return static_cast<uint8_t>(code);
}

void AdpcmEncodePairs(AdpcmState& state, const uint8_t* pcm, size_t pairs, uint8_t* out) {
    int predictor = state.Predictor;
    unsigned entry = EntryOffset(state.StepIndex);
    for (size_t k = 0; k < pairs; ++k, pcm += 4) {
        const int a = static_cast<int16_t>(pcm[0] | (pcm[1] << 8));
        const int b = static_cast<int16_t>(pcm[2] | (pcm[3] << 8));
        const unsigned low = EncodeOne(predictor, entry, a);
        const unsigned high = EncodeOne(predictor, entry, b);
        out[k] = static_cast<uint8_t>(low | (high << 4));
    }
    state.Predictor = static_cast<int16_t>(predictor);
    state.StepIndex = StepIndexOf(entry);
}

void AdpcmPackCodes(const uint8_t* codes, size_t pairs, uint8_t* out) {
    for (size_t k = 0; k < pairs; ++k) out[k] = static_cast<uint8_t>(codes[2 * k] | (codes[2 * k + 1] << 4));
}

int16_t AdpcmDecodeSample(AdpcmState& state, uint8_t code) {
    int predictor = state.Predictor;
    unsigned entry = EntryOffset(state.StepIndex);
    const int sample = DecodeOne(predictor, entry, code);
    state.Predictor = static_cast<int16_t>(predictor);
    state.StepIndex = StepIndexOf(entry);
    return static_cast<int16_t>(sample);
}

void AdpcmDecodeBytes(AdpcmState& state, const uint8_t* adpcm, size_t bytes, int16_t* out) {
    int predictor = state.Predictor;
    unsigned entry = EntryOffset(state.StepIndex);
    for (size_t k = 0; k < bytes; ++k) {
        out[2 * k] = static_cast<int16_t>(DecodeOne(predictor, entry, adpcm[k] & 15));
        out[2 * k + 1] = static_cast<int16_t>(DecodeOne(predictor, entry, adpcm[k] >> 4));
    }
    state.Predictor = static_cast<int16_t>(predictor);
    state.StepIndex = StepIndexOf(entry);
}
