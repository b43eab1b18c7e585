/*
 * Decodes ADPCM codes, counts samples at full scale and passes the rest of the work to the
 * loudness meter; decoder state runs on between calls, so codes must come in order.
 */
#include "DecodedMeter.h"

#include "FullScale.h"

DecodedMeter::DecodedMeter(int rate) : meter_(rate) {
    AdpcmReset(state_);
}

void DecodedMeter::Add(const uint8_t* codes, size_t bytes) {
    pcm_.resize(bytes * 2);
    AdpcmDecodeBytes(state_, codes, bytes, pcm_.data());
    samples_.resize(pcm_.size());
    for (size_t i = 0; i < pcm_.size(); ++i) {
        const int v = pcm_[i];
        if (AtFullScale(v)) ++clipped_;
        samples_[i] = static_cast<float>(v) / kFullScale;
    }
    meter_.Add(samples_.data(), samples_.size());
}

LevelMeasure DecodedMeter::Result() const {
    return meter_.Result();
}
