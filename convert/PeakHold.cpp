#include "PeakHold.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Held peaks are encoded again up to this many times, each lower than the last.
constexpr int kMaxHoldRounds = 6;

// The levelled samples around an overshoot are lowered by a dip this many samples
// wide at full depth beyond it on each side, faded in and out over kHoldFade, and encoded
// again from kHoldLead before it.
constexpr size_t kHoldSide = 32;
constexpr size_t kHoldFade = 160;  // 10 ms: no click
constexpr size_t kHoldLead = kHoldFade + 256;
// Overshoots closer than this are held as one.
constexpr size_t kHoldJoin = 2 * (kHoldSide + kHoldFade);
// Searched again this far beyond the dip before looking where the new codes meet the old ones.
constexpr size_t kHoldChunk = 1024;
// A place still over after this many tries, each deeper, is left to the next round.
constexpr int kHoldTries = 4;

// Places this close to the codes not yet encoded wait for more: their new codes would seldom
// meet the old ones before those end.
constexpr size_t kHoldRoom = 16384;

}  // namespace

// The first sample encoded again to hold `over`.
size_t HoldStart(const Overshoot& over) {
    return over.first - std::min(over.first, kHoldLead);
}

void FindOvershoots(const uint8_t* codes, size_t count, size_t from, AdpcmState& state, const PeakCeiling& ceiling,
                    std::vector<Overshoot>& found) {
    for (size_t i = from; i < from + count; ++i) {
        const double excess = ceiling.Excess(AdpcmDecodeSample(state, codes[i - from]));
        if (excess == 0) continue;
        if (found.empty() || i - found.back().last > kHoldJoin) found.push_back({i, i, 0});
        found.back().last = i;
        found.back().excessDb = std::max(found.back().excessDb, excess);
    }
}

// The levelled samples lowered by `depthDb` over [over.first, over.last] and kHoldSide beyond,
// faded in and out over kHoldFade; from `from` on only, faded in over what room there is when
// that is later.
class PeakHolder::Dip {
public:
    Dip(const Overshoot& over, double depthDb, size_t from)
        : from_(std::max(from, over.first - std::min(over.first, kHoldSide + kHoldFade))),
          to_(over.last + 1 + kHoldSide + kHoldFade),
          fadeIn_(std::min(kHoldFade, over.first - from_ - std::min(kHoldSide, over.first - from_))),
          depth_(1 - DbToGain(-depthDb)) {}
    size_t To() const { return to_; }
    double operator()(size_t at) const {
        if (at < from_ || at >= to_) return 1.0;
        return 1 - depth_ * std::min(Fade(at - from_, fadeIn_), Fade(to_ - 1 - at, kHoldFade));
    }

private:
    // Raised cosine over `length` samples, `in` samples into it.
    static double Fade(size_t in, size_t length) {
        return in >= length ? 1.0 : 0.5 - 0.5 * std::cos(M_PI * (in + 0.5) / length);
    }

    size_t from_, to_, fadeIn_;
    double depth_;
};

PeakHolder::PeakHolder(const LevelledSamples& levelled, AdpcmEncoderKind kind, const PeakCeiling& ceiling,
                       std::function<bool()> goOn, std::function<void(size_t)> done)
    : levelled_(levelled), kind_(kind), ceiling_(ceiling), goOn_(std::move(goOn)), done_(std::move(done)) {
    AdpcmReset(scanState_);
    AdpcmReset(decodedState_);
}

bool PeakHolder::Encoded(std::vector<uint8_t>& codes, size_t frontier, AdpcmState& state, LevelReport& report) {
    FindOvershoots(codes.data() + scanned_, frontier - scanned_, scanned_, scanState_, ceiling_, found_);
    scanned_ = frontier;
    const bool complete = frontier == codes.size();
    for (; next_ < found_.size(); ++next_) {
        const Overshoot& over = found_[next_];
        // The last may yet grow, and one close to the frontier waits for the codes after it.
        if (!complete && over.last + kHoldJoin + kHoldRoom >= frontier) break;
        if (!goOn_()) return false;
        bool held = true;
        if (!HoldPlace(over, 1, frontier, codes, decoded_, decodedState_, report, held)) return false;
        under_ = under_ && held;
        if (decoded_ == frontier) state = scanState_ = decodedState_;
    }
    if (under_) {
        // A place found later starts at most kHoldLead before the frontier.
        size_t final = complete ? codes.size() : frontier - std::min(frontier, kHoldLead);
        if (next_ < found_.size()) final = std::min(final, std::max(decoded_, HoldStart(found_[next_])));
        done_(final);
    }
    return true;
}

bool PeakHolder::Finish(std::vector<uint8_t>& codes, LevelReport& report) {
    // Only what was encoded again has changed, and each was checked.
    for (int round = 2; !under_ && round <= kMaxHoldRounds; ++round) {
        std::vector<Overshoot> found;
        AdpcmState state;
        AdpcmReset(state);
        for (size_t at = 0; at < codes.size(); at += kEncodeBlock) {
            if (!goOn_()) return false;
            FindOvershoots(codes.data() + at, std::min(kEncodeBlock, codes.size() - at), at, state, ceiling_, found);
        }
        AdpcmReset(state);
        size_t decoded = 0;
        under_ = true;
        for (const Overshoot& over : found) {
            if (!goOn_()) return false;
            bool held = true;
            if (!HoldPlace(over, round, codes.size(), codes, decoded, state, report, held)) return false;
            under_ = under_ && held;
        }
    }
    return true;
}

bool PeakHolder::HoldPlace(Overshoot over, int round, size_t limit, std::vector<uint8_t>& codes, size_t& decoded,
                           AdpcmState& state, LevelReport& report, bool& under) {
    // Within what was encoded again for the one before, and checked there.
    if (over.last < decoded) return true;
    over.first = std::max(over.first, decoded);
    const size_t from = std::max(decoded, HoldStart(over));
    if (round == 1 && under_) done_(from);
    for (; decoded < from; ++decoded) AdpcmDecodeSample(state, codes[decoded]);
    double depthDb = 0;
    size_t end = 0;
    if (!HoldPeak(over, round, from, state, limit, codes, end, depthDb, under)) return false;
    for (; decoded < end; ++decoded) AdpcmDecodeSample(state, codes[decoded]);
    ++report.peaksHeld;
    report.peaksHeldDb = std::max(report.peaksHeldDb, depthDb);
    return true;
}

bool PeakHolder::HoldPeak(Overshoot over, int round, size_t from, AdpcmState state, size_t limit,
                          std::vector<uint8_t>& codes, size_t& end, double& depthDb, bool& under) {
    depthDb = over.excessDb * round;
    for (int tries = 1;; ++tries) {
        if (!EncodeAgain(Dip(over, depthDb, from), over.last, from, state, limit, codes)) return false;
        std::vector<Overshoot> again;
        AdpcmState decoder = state;
        FindOvershoots(fresh_.data(), fresh_.size(), from, decoder, ceiling_, again);
        under = again.empty();
        if (tries == kHoldTries || under) break;
        over.first = std::min(over.first, again.front().first);
        over.last = std::max(over.last, again.back().last);
        double excess = 0;
        for (const Overshoot& o : again) excess = std::max(excess, o.excessDb);
        depthDb += excess;
    }
    std::copy(fresh_.begin(), fresh_.end(), codes.begin() + static_cast<ptrdiff_t>(from));
    end = from + fresh_.size();
    return true;
}

bool PeakHolder::EncodeAgain(const Dip& dip, size_t after, size_t from, AdpcmState state, size_t limit,
                             const std::vector<uint8_t>& codes) {
    AdpcmState oldPath = state, newPath = state, encoder = state;
    fresh_.clear();
    // Each stretch twice the last: paths that take long to meet are searched in blocks as
    // large as the first encoding's.
    size_t chunk = kHoldChunk;
    for (size_t at = from; at < limit; chunk = std::min(2 * chunk, kEncodeBlock)) {
        if (at > from && !goOn_()) return false;
        const size_t count = std::min(limit - at, std::max(dip.To(), at) - at + chunk);
        samples_.resize(count);
        fresh_.resize(at - from + count);
        uint8_t* out = fresh_.data() + (at - from);
        levelled_.Take(at, count, samples_.data(), dip);
        EncodeCodes(kind_, encoder, samples_.data(), count, out);
        for (size_t i = 0; i < count; ++i, ++at) {
            AdpcmDecodeSample(oldPath, codes[at]);
            AdpcmDecodeSample(newPath, out[i]);
            if (at >= after && newPath.Predictor == oldPath.Predictor && newPath.StepIndex == oldPath.StepIndex) {
                fresh_.resize(at + 1 - from);
                return true;
            }
        }
    }
    return true;
}
