#pragma once

#include <cstddef>
#include <cstdint>

// The module's 4-bit ADPCM: the IMA quantizer and index table on a 14-bit scale, with its own
// 84-step table. The decoder mirrors the module's, so an image can be heard before it is sent.

constexpr int kAdpcmSteps = 84;
constexpr int kAdpcmMaxStepIndex = kAdpcmSteps - 1;
constexpr int kAdpcmPredictorMin = -8192;
constexpr int kAdpcmPredictorMax = 8191;
// The predictor runs on a 14-bit scale; a played sample is the predictor times this.
constexpr int kAdpcmOutputScale = 4;
// A code a sample, two codes a byte: a byte holds two 16-bit PCM samples' worth.
constexpr int kAdpcmSamplesPerByte = 2;
constexpr int kPcmBytesPerAdpcmByte = kAdpcmSamplesPerByte * static_cast<int>(sizeof(int16_t));

inline constexpr uint16_t AdpcmStepTable[kAdpcmSteps] = {
    3,    5,    7,    9,    11,   13,   15,   17,   19,   21,   23,   25,   27,   29,
    31,   33,   35,   37,   39,   41,   43,   45,   47,   49,   51,   53,   55,   57,
    59,   61,   63,   65,   67,   70,   77,   84,   93,   102,  112,  124,  136,  150,
    165,  181,  199,  219,  241,  265,  291,  321,  353,  388,  427,  469,  516,  568,
    625,  687,  756,  832,  915,  1006, 1107, 1218, 1339, 1473, 1621, 1783, 1961, 2157,
    2373, 2610, 2871, 3158, 3474, 3821, 4203, 4624, 5086, 5595, 6154, 6769, 7446, 8191,
};

// Step index adjustment by the whole code: the IMA table.
inline constexpr int8_t AdpcmIndexTable[16] = {-1, -1, -1, -1, 2, 4, 6, 8,
                                              -1, -1, -1, -1, 2, 4, 6, 8};

// The decoder's arithmetic, written once: everything that chooses codes (both encoders) or
// plays them (the decoder, the waveform's full-scale marks) derives from these.

// The signed predictor change one code makes at one step index: step/8 plus step, step/2 and
// step/4 for bits 2, 1 and 0 of the magnitude, negated when bit 3 is set.
constexpr int AdpcmDelta(int stepIndex, unsigned code) {
    const int step = AdpcmStepTable[stepIndex];
    const int delta = (step >> 3) + ((code & 4) ? step : 0) + ((code & 2) ? step >> 1 : 0) +
                      ((code & 1) ? step >> 2 : 0);
    return (code & 8) ? -delta : delta;
}

constexpr int AdpcmClampPredictor(int predictor) {
    return predictor < kAdpcmPredictorMin ? kAdpcmPredictorMin
                                          : (predictor > kAdpcmPredictorMax ? kAdpcmPredictorMax : predictor);
}

// The step index after a code, held to the table.
constexpr int AdpcmNextStepIndex(int stepIndex, unsigned code) {
    const int next = stepIndex + AdpcmIndexTable[code & 15];
    return next < 0 ? 0 : (next > kAdpcmMaxStepIndex ? kAdpcmMaxStepIndex : next);
}

struct AdpcmState {
    int16_t Predictor = 0;  // previous reconstructed sample, -8192..8191
    int8_t StepIndex = 0;   // 0..83
};

void AdpcmReset(AdpcmState& state);

// Encodes one sample and advances the state; returns the code 0..15 (bit 3 the sign).
uint8_t AdpcmEncodeSample(AdpcmState& state, int16_t sample);

// Takes one code as the module does: advances the state as the encoder did when it chose the
// code, and returns the sample played, the predictor back on the 16-bit scale.
int16_t AdpcmDecodeSample(AdpcmState& state, uint8_t code);

// Decodes `bytes` bytes (two codes each, low nibble first) into 2 * bytes samples.
void AdpcmDecodeBytes(AdpcmState& state, const uint8_t* adpcm, size_t bytes, int16_t* out);

// Packs `pairs` pairs of codes (one a byte) into `pairs` bytes as an image holds them: the
// earlier code of each pair in the low nibble.
void AdpcmPackCodes(const uint8_t* codes, size_t pairs, uint8_t* out);

// Encodes `pairs` pairs of 16-bit little-endian samples from `pcm` into `pairs` bytes at `out`,
// the earlier sample of each pair in the low nibble. Same codes as AdpcmEncodeSample, faster.
void AdpcmEncodePairs(AdpcmState& state, const uint8_t* pcm, size_t pairs, uint8_t* out);
