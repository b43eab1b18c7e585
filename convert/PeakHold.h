#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

#include "Adpcm.h"
#include "AdpcmEncoder.h"
#include "AdpcmSearch.h"
#include "FullScale.h"
#include "Levelling.h"
#include "RoundedSample.h"

// Keeping what the module plays under a peak ceiling without encoding the whole image again:
// where the decoded codes go over, those few milliseconds are encoded again with the samples
// lowered a little there, from the decoder's state before them until the new codes bring the
// decoder to the state the old ones leave it in; from there the image plays as it did.

// A few segments of the search encoder for each thread, and a stop heard within a fraction of a
// second.
constexpr size_t kEncodeBlock = 4 * kAdpcmSearchBlock;

// The kept samples of a recording with the gain, as the encoders take them: rounded to 16 bits
// once, and a silent sample after an odd last to make the pairs whole.
class LevelledSamples {
public:
    LevelledSamples(const float* samples, size_t count, double gain) : samples_(samples), count_(count), gain_(gain) {}
    size_t Count() const { return count_ + count_ % 2; }
    // Samples [from, from + count), each also times `lower(i)` when given.
    template <typename Lower>
    void Take(size_t from, size_t count, int16_t* out, Lower lower) const {
        for (size_t i = 0; i < count; ++i) {
            const size_t at = from + i;
            out[i] = at < count_ ? RoundedSample(static_cast<float>(samples_[at] * gain_ * lower(at))) : 0;
        }
    }
    void Take(size_t from, size_t count, int16_t* out) const {
        Take(from, count, out, [](size_t) { return 1.0; });
    }

private:
    const float* samples_;
    size_t count_;
    double gain_;
};

// By how much a played sample goes over the ceiling, as the decoded meter measures it.
class PeakCeiling {
public:
    explicit PeakCeiling(double db) : db_(db) {
        while (highest_ > 0 && GainToDb(static_cast<float>(highest_) / kFullScale) > db_) --highest_;
    }
    // dB, with PlayedPeakExcessDb's spare; 0 when it is not over.
    double Excess(int16_t played) const {
        const int v = std::abs(int{played});
        return v <= highest_ ? 0 : PlayedPeakExcessDb(GainToDb(static_cast<float>(v) / kFullScale), db_);
    }

private:
    double db_;
    int highest_ = static_cast<int>(kFullScale);  // the largest magnitude at most at the ceiling
};

// A stretch where what the module plays goes over the ceiling.
struct Overshoot {
    size_t first = 0;
    size_t last = 0;
    double excessDb = 0;
};

// The first sample encoded again to hold `over`.
size_t HoldStart(const Overshoot& over);

// Adds where `count` codes from sample `from` on play over the ceiling to `found`, the decoder
// in `state` at `from` and left after them; an overshoot close to the last found joins it.
void FindOvershoots(const uint8_t* codes, size_t count, size_t from, AdpcmState& state, const PeakCeiling& ceiling,
                    std::vector<Overshoot>& found);

// Holding the peaks of one image, as it is encoded.
class PeakHolder {
public:
    // `goOn` keeps the window served and says whether to go on; `done` is told of the codes
    // that will not change any more, as long as every place held ends under the ceiling.
    PeakHolder(const LevelledSamples& levelled, AdpcmEncoderKind kind, const PeakCeiling& ceiling,
               std::function<bool()> goOn, std::function<void(size_t)> done);

    // The codes up to `frontier` are encoded (`codes` has room for all): finds where the new
    // ones go over and holds the places well before the frontier, every one once it is the end.
    // Where the new codes of a place reach the frontier, `state` (the decoder's there) changes
    // with them. The places held into `report`. False when stopped.
    bool Encoded(std::vector<uint8_t>& codes, size_t frontier, AdpcmState& state, LevelReport& report);

    // Once every code is encoded and held: a place still over is held again deeper, until none
    // is. False when stopped.
    bool Finish(std::vector<uint8_t>& codes, LevelReport& report);

private:
    class Dip;

    // Holds one place from the decoder's `state` at `decoded` on, with new codes up to `limit`
    // at the most; `decoded` and `state` end after them. `under`: they stay under the ceiling.
    bool HoldPlace(Overshoot over, int round, size_t limit, std::vector<uint8_t>& codes, size_t& decoded,
                   AdpcmState& state, LevelReport& report, bool& under);

    // Encodes the samples around `over` again, lowered by its excess times `round` there, from
    // the decoder's `state` at `from` on. The new path may go over elsewhere before it meets
    // the old: the dip then reaches there too and goes deeper, a few times. `end`: the sample
    // after the new codes.
    bool HoldPeak(Overshoot over, int round, size_t from, AdpcmState state, size_t limit,
                  std::vector<uint8_t>& codes, size_t& end, double& depthDb, bool& under);

    // Encodes the samples from `from` on again with `dip`, the decoder in `state` there, until
    // the decoder following the new codes reaches the state it is in for the old ones at a
    // sample after `after`: from there it plays as before. The new codes into fresh_: up to
    // that sample, or to `limit` when the paths do not meet before. False when stopped.
    bool EncodeAgain(const Dip& dip, size_t after, size_t from, AdpcmState state, size_t limit,
                     const std::vector<uint8_t>& codes);

    const LevelledSamples& levelled_;
    AdpcmEncoderKind kind_;
    const PeakCeiling& ceiling_;
    std::function<bool()> goOn_;
    std::function<void(size_t)> done_;
    // The first round, as the codes come.
    std::vector<Overshoot> found_;
    size_t next_ = 0;        // the first place of found_ not held
    size_t scanned_ = 0;     // codes looked through for found_
    AdpcmState scanState_;   // the decoder's at scanned_
    size_t decoded_ = 0;     // codes before the next place to hold
    AdpcmState decodedState_;
    bool under_ = true;      // every place held ended under the ceiling
    std::vector<int16_t> samples_;
    std::vector<uint8_t> fresh_;
};
