/*
 * Turns samples into one code a byte with the chosen encoder and moves the caller's state along,
 * so that a next call can go on from there.
 */
#include "AdpcmEncoder.h"

#include <QtEndian>
#include <algorithm>

#include "AdpcmSearch.h"

void EncodeCodes(AdpcmEncoderKind kind, AdpcmState& state, const int16_t* samples, size_t count, uint8_t* codes,
                 const std::function<void()>& serve) {
    if (kind == AdpcmEncoderKind::kSearch) {
        AdpcmSearchEncode(state, samples, count, codes, nullptr, 0, serve);
        return;
    }
    // The pair encoder is the faster; its bytes are taken apart again.
    constexpr size_t kChunkPairs = 4096;
    uint8_t pcm[kChunkPairs * 4];
    uint8_t packed[kChunkPairs];
    size_t at = 0;
    while (count - at >= 2) {
        const size_t pairs = std::min(kChunkPairs, (count - at) / 2);
        // AdpcmEncodePairs reads little-endian bytes, whatever the host's order.
        for (size_t i = 0; i < 2 * pairs; ++i) qToLittleEndian<qint16>(samples[at + i], pcm + 2 * i);
        AdpcmEncodePairs(state, pcm, pairs, packed);
        for (size_t i = 0; i < pairs; ++i) {
            codes[at + 2 * i] = packed[i] & 15;
            codes[at + 2 * i + 1] = packed[i] >> 4;
        }
        at += 2 * pairs;
    }
    // At most one sample is left: 8195 go as 4096 pairs, 1 pair, then sample 8194 alone.
    if (at < count) codes[at] = AdpcmEncodeSample(state, samples[at]);
}
