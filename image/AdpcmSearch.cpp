#include "AdpcmSearch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

// GCC at -O2 vectorizes only loops it finds very cheap; the candidates' loops pay at any
// length. Other compilers vectorize them as they stand.
#if defined(__GNUC__) && !defined(__clang__)
#define VECTORIZE __attribute__((optimize("vect-cost-model=dynamic", "no-trapping-math")))
#define ALWAYS_INLINE __attribute__((always_inline))
#else
#define VECTORIZE
#define ALWAYS_INLINE
#endif

// Eight lanes where the processor has them, picked when the program loads; the same integer
// and float operations either way, so the same codes.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define WIDE_LANES __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_LANES
#endif

// How many paths go on from each sample, and how many codes each tries: the one nearest the
// sample, then its neighbours alternately, the nearer side first. On espeak-ng speech about
// 3 dB over the standard encoder; 256 survivors give 0.1-0.3 dB less for a fifth less time,
// 512 under 0.1 dB more for a tenth more, a fourth code under 0.05 dB (see the benchmark).
constexpr int kSurvivors = 384;
constexpr int kCodesTried = 3;
static_assert(kSurvivors <= 4096, "a path's parent and code share 16 bits");

// A step's reciprocal, to find the code nearest a difference without a division.
constexpr std::array<float, kAdpcmSteps> MakeInverseSteps() {
    std::array<float, kAdpcmSteps> inverse{};
    for (int i = 0; i < kAdpcmSteps; ++i) inverse[i] = 1.0f / AdpcmStepTable[i];
    return inverse;
}

constexpr std::array<float, kAdpcmSteps> kInverseSteps = MakeInverseSteps();

constexpr int kPredictors = kAdpcmPredictorMax - kAdpcmPredictorMin + 1;
constexpr int kCandidates = kSurvivors * kCodesTried;
constexpr int kBins = 256;
constexpr uint64_t kEmpty = UINT64_MAX;

// A candidate as its slot keeps it: cost << 32 | parent << 11 | code << 7 | next step index, so
// that keeping the cheaper is a minimum, without a branch to mispredict, and of equal costs the
// lower parent and code win.
constexpr int kLinkShift = 7;

// The steps widened, so that several can be looked up at once.
constexpr std::array<int32_t, kAdpcmSteps> MakeSteps() {
    std::array<int32_t, kAdpcmSteps> steps{};
    for (int i = 0; i < kAdpcmSteps; ++i) steps[i] = AdpcmStepTable[i];
    return steps;
}

constexpr std::array<int32_t, kAdpcmSteps> kSteps = MakeSteps();

// The candidates work out the next step index from the code's magnitude alone.
constexpr bool NextStepIndexByMagnitude() {
    for (int i = 0; i < kAdpcmSteps; ++i)
        for (unsigned code = 0; code < 16; ++code) {
            const int magnitude = code & 7;
            const int next = i + (magnitude < 4 ? -1 : 2 * (magnitude - 3));
            if (std::clamp(next, 0, kAdpcmMaxStepIndex) != AdpcmNextStepIndex(i, code)) return false;
        }
    return true;
}
static_assert(NextStepIndexByMagnitude(), "the index table by magnitude");

// One code's candidate from each survivor in turn: `offset` from the nearest code, towards
// `side`'s sign. No survivor's depends on another's: the compiler does several at once.
ALWAYS_INLINE inline void Candidate(int x, int n, const int* __restrict nearest, const int* __restrict side,
                                        int offset, const int* __restrict predictor, const int* __restrict stepIndex,
                                        const int* __restrict step, const uint32_t* __restrict cost,
                                        uint32_t* __restrict candidateCost, uint32_t* __restrict candidateLink,
                                        int32_t* __restrict candidateSlot) {
    for (int i = 0; i < n; ++i) {
        const int v = std::clamp(nearest[i] + offset * side[i], -8, 7);
        const int negative = v < 0;
        const int magnitude = negative ? -1 - v : v;
        const int s = step[i];
        const int delta = (s >> 3) + (-(magnitude >> 2 & 1) & s) + (-(magnitude >> 1 & 1) & (s >> 1)) +
                          (-(magnitude & 1) & (s >> 2));
        const int p = std::clamp(predictor[i] + (negative ? -delta : delta), kAdpcmPredictorMin, kAdpcmPredictorMax);
        const int e = x - kAdpcmOutputScale * p;
        // Below 2^32 as |e| <= 2^16 - 1, so exact in unsigned arithmetic.
        const uint32_t square = static_cast<uint32_t>(e) * static_cast<uint32_t>(e);
        // A path's cost is its squared error since the cheapest path's, saturated: a path that
        // far behind never comes back among the survivors.
        const uint32_t sum = cost[i] + square;
        candidateCost[i] = sum < square ? UINT32_MAX : sum;
        // The index table by magnitude: -1 below 4, then 2, 4, 6, 8.
        const int next = std::clamp(stepIndex[i] + (magnitude < 4 ? -1 : 2 * (magnitude - 3)), 0, kAdpcmMaxStepIndex);
        const uint32_t link = static_cast<uint32_t>(i << 4 | negative << 3 | magnitude);
        candidateLink[i] = link << kLinkShift | static_cast<uint32_t>(next);
        candidateSlot[i] = p - kAdpcmPredictorMin;
    }
}

// Every survivor's candidates: the code nearest the sample, then its neighbour on the sample's
// side, then the one on the other side.
WIDE_LANES VECTORIZE void Candidates(int x, int n, const int* __restrict predictor,
                                         const int* __restrict stepIndex, const uint32_t* __restrict cost,
                                         int* __restrict step, int* __restrict nearest, int* __restrict side,
                                         uint32_t (*__restrict candidateCost)[kSurvivors],
                                         uint32_t (*__restrict candidateLink)[kSurvivors],
                                         int32_t (*__restrict candidateSlot)[kSurvivors]) {
    for (int i = 0; i < n; ++i) {
        // The difference in half steps, clamped, offset to be positive: halved, the nearest
        // code; its low bit, the side of the next nearest. Codes are ordered by the change they
        // make, -8 (code 15) .. 7 (code 7). A float's reciprocal is close enough, and it rounds
        // alike on every lane.
        step[i] = kSteps[stepIndex[i]];
        const int reach = 10 * step[i];
        const int difference = std::clamp(x - kAdpcmOutputScale * predictor[i], -reach, reach);
        const float q = static_cast<float>(difference) * kInverseSteps[stepIndex[i]];
        const int halves = static_cast<int>(q * 2.0f + 32.0f);
        nearest[i] = std::clamp((halves >> 1) - 16, -9, 8);
        side[i] = (halves & 1) * 2 - 1;
    }
    static_assert(kCodesTried == 3, "the nearest code and one each side");
    const int offsets[kCodesTried] = {0, 1, -1};
    for (int r = 0; r < kCodesTried; ++r)
        Candidate(x, n, nearest, side, offsets[r], predictor, stepIndex, step, cost, candidateCost[r],
                  candidateLink[r], candidateSlot[r]);
}

// The trellis: from each sample on, the kSurvivors cheapest paths, one per predictor. Two
// paths that reach the same predictor play the same next sample; the cheaper one goes on even
// when its step index differs, which loses less than keeping both would cost in survivors.
class Trellis {
public:
    Trellis() : slots_(kPredictors, kEmpty) {}

    void Run(AdpcmState& state, const int16_t* samples, size_t count, uint8_t* codes, int16_t* played) {
        uint16_t* history = history_.Get(count * kSurvivors);
        int16_t* predictors = played ? predictors_.Get(count * kSurvivors) : nullptr;
        // Each sample's survivors follow the last's, so only as much room is touched as there
        // were survivors.
        size_t* first = first_.Get(count);
        size_t used = 0;
        size_ = 1;
        shift_ = kFirstShift;  // nothing carried over from an earlier run: same codes on any thread
        now_->predictor[0] = state.Predictor;
        now_->stepIndex[0] = state.StepIndex;
        now_->cost[0] = 0;
        for (size_t t = 0; t < count; ++t) {
            Expand(samples[t]);
            first[t] = used;
            Select(history + used, played ? predictors + used : nullptr);
            used += size_;
        }
        const auto& cost = now_->cost;
        int node = static_cast<int>(std::min_element(cost.begin(), cost.begin() + size_) - cost.begin());
        state.Predictor = static_cast<int16_t>(now_->predictor[node]);
        state.StepIndex = static_cast<int8_t>(now_->stepIndex[node]);
        for (size_t t = count; t-- > 0;) {
            const uint16_t link = history[first[t] + node];
            codes[t] = static_cast<uint8_t>(link & 15);
            if (played) played[t] = static_cast<int16_t>(predictors[first[t] + node] * kAdpcmOutputScale);
            node = link >> 4;
        }
    }

private:
    // Every survivor tries its codes; each predictor reached keeps the cheapest path to it (of
    // equal costs, the lower parent and code). The candidates are worked out first, side by
    // side in plain arrays so the compiler can do several survivors at once, then each goes to
    // its predictor's slot.
    void Expand(int x) {
        const Survivors& now = *now_;
        const int n = size_;
        Candidates(x, n, now.predictor.data(), now.stepIndex.data(), now.cost.data(), step_.data(), nearest_.data(),
                   side_.data(), candidateCost_, candidateLink_, candidateSlot_);
        int reached = 0;
        uint32_t least = UINT32_MAX;
        for (int i = 0; i < n; ++i) {
            for (int r = 0; r < kCodesTried; ++r) {
                const uint32_t cost = candidateCost_[r][i];
                least = std::min(least, cost);
                const int target = candidateSlot_[r][i];
                uint64_t& slot = slots_[target];
                touched_[reached] = static_cast<uint16_t>(target);
                reached += slot == kEmpty;
                slot = std::min(slot, uint64_t{cost} << 32 | candidateLink_[r][i]);
            }
        }
        reached_ = reached;
        least_ = least;
    }

    std::array<int, kSurvivors> step_{};
    std::array<int, kSurvivors> nearest_{};
    std::array<int, kSurvivors> side_{};
    uint32_t candidateCost_[kCodesTried][kSurvivors] = {};
    uint32_t candidateLink_[kCodesTried][kSurvivors] = {};
    int32_t candidateSlot_[kCodesTried][kSurvivors] = {};

    // The kSurvivors cheapest predictors reached go on, picked by a histogram of their costs
    // above the cheapest: whole bins below the cut, then the bin the cut falls in by the order
    // the predictors were first reached. The bins' width follows where the cuts have fallen.
    void Select(uint16_t* links, int16_t* predictors) {
        const uint32_t least = least_;
        Survivors& next = *next_;
        int cutBin = kBins;
        int fromCutBin = kSurvivors;
        if (reached_ > kSurvivors) {
            std::array<int, kBins> histogram{};
            for (int j = 0; j < reached_; ++j)
                ++histogram[std::min<uint32_t>((static_cast<uint32_t>(slots_[touched_[j]] >> 32) - least) >> shift_, kBins - 1)];
            int below = 0;
            for (cutBin = 0; below + histogram[cutBin] < kSurvivors; ++cutBin) below += histogram[cutBin];
            fromCutBin = kSurvivors - below;
        }
        int n = 0;
        for (int j = 0; j < reached_; ++j) {
            const int slot = touched_[j];
            const uint64_t packed = slots_[slot];
            slots_[slot] = kEmpty;
            const uint32_t c = static_cast<uint32_t>(packed >> 32) - least;
            if (cutBin < kBins) {
                const int bin = static_cast<int>(std::min<uint32_t>(c >> shift_, kBins - 1));
                if (bin > cutBin || (bin == cutBin && fromCutBin-- <= 0)) continue;
            }
            next.predictor[n] = slot + kAdpcmPredictorMin;
            next.stepIndex[n] = static_cast<int>(packed & ((1 << kLinkShift) - 1));
            next.cost[n] = c;
            links[n] = static_cast<uint16_t>(packed >> kLinkShift);
            if (predictors) predictors[n] = static_cast<int16_t>(next.predictor[n]);
            ++n;
        }
        if (cutBin < kBins) {
            if (cutBin > 3 * kBins / 4) shift_ = std::min(shift_ + (cutBin == kBins - 1 ? 2 : 1), 31);
            else if (cutBin < kBins / 4 && shift_ > 0) --shift_;
        }
        size_ = n;
        std::swap(now_, next_);
    }


    // By predictor: the cheapest path reaching it this sample, cost << 32 | parent << 4 | code.
    std::vector<uint64_t> slots_;
    static constexpr int kFirstShift = 8;
    int shift_ = kFirstShift;  // of a cost above the cheapest, for its bin

    std::array<uint16_t, kCandidates> touched_{};  // the predictors reached, in order
    int reached_ = 0;

    uint32_t least_ = 0;  // the cheapest candidate's cost

    struct Survivors {
        std::array<int, kSurvivors> predictor;
        std::array<int, kSurvivors> stepIndex;
        std::array<uint32_t, kSurvivors> cost;  // above the cheapest
    };
    Survivors layers_[2] = {};
    Survivors* now_ = &layers_[0];
    Survivors* next_ = &layers_[1];
    int size_ = 0;
    // Room that is written before it is read, so never cleared: only the survivors of each
    // sample are written, and the way back reads only those.
    template <typename T>
    class Scratch {
    public:
        T* Get(size_t size) {
            if (size > size_) {
                data_.reset(new T[size]);
                size_ = size;
            }
            return data_.get();
        }

    private:
        std::unique_ptr<T[]> data_;
        size_t size_ = 0;
    };
    Scratch<uint16_t> history_;    // by sample and survivor: parent << 4 | code
    Scratch<int16_t> predictors_;  // by sample and survivor, when asked for
    Scratch<size_t> first_;        // by sample: where its survivors start in the two above
};


// Long input is cut into segments searched independently, on as many threads as are given.
// A segment other than the first starts its search kOverlap samples early from a guessed
// state, and each runs kOverlap samples past its end: where the path coming from the left and
// the segment's own path reach the same decoder state at the same sample, they play the same
// from there on, and the codes switch paths there. Paths that never meet (rare) send the
// segment back to be searched again from the left path's state. The cuts do not depend on the
// number of threads, nor does anything else: the same input gives the same codes.
constexpr size_t kSegment = 16384;
constexpr size_t kOverlap = 512;

struct Segment {
    size_t begin = 0;  // first sample searched
    AdpcmState start;  // the state the search started from
    std::vector<uint8_t> codes;
    std::vector<int16_t> played;
};

void Search(Trellis& trellis, Segment& segment, const int16_t* samples, size_t end, bool withPlayed) {
    AdpcmState state = segment.start;
    segment.codes.resize(end - segment.begin);
    segment.played.resize(withPlayed ? segment.codes.size() : 0);
    trellis.Run(state, samples + segment.begin, segment.codes.size(), segment.codes.data(),
                withPlayed ? segment.played.data() : nullptr);
}

}  // namespace

void AdpcmSearchEncode(AdpcmState& state, const int16_t* samples, size_t count, uint8_t* codes,
                       int16_t* played, unsigned threads) {
    if (count == 0) return;
    const size_t segments = (count + kSegment - 1) / kSegment;
    auto searchEnd = [&](size_t k) { return std::min(count, (k + 1) * kSegment + kOverlap); };
    std::vector<Segment> parts(segments);
    for (size_t k = 0; k < segments; ++k) parts[k].begin = k == 0 ? 0 : k * kSegment - kOverlap;
    parts[0].start = state;

    // Every segment's search at once, the threads taking the next one left.
    std::atomic<size_t> next{0};
    auto work = [&] {
        Trellis trellis;
        for (size_t k; (k = next++) < segments;) Search(trellis, parts[k], samples, searchEnd(k), played);
    };
    threads = std::max(1u, std::min<unsigned>(threads ? threads : std::thread::hardware_concurrency(),
                                              static_cast<unsigned>(segments)));
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();

    // Joined from the left: the decoder follows the codes written so far.
    AdpcmState decoder = state;
    size_t written = 0;  // samples whose codes are final
    std::unique_ptr<Trellis> again;  // for a segment searched again
    for (size_t k = 0; k < segments; ++k) {
        Segment& part = parts[k];
        size_t from = written;  // where this segment's codes take over
        if (k > 0) {
            // Left path's states through the overlap against the segment's own.
            const Segment& left = parts[k - 1];
            AdpcmState leftState = decoder, ownState = part.start;
            bool met = false;
            for (size_t t = part.begin; t < searchEnd(k - 1) && t < searchEnd(k) && !met; ++t) {
                AdpcmDecodeSample(leftState, left.codes[t - left.begin]);
                AdpcmDecodeSample(ownState, part.codes[t - part.begin]);
                if (leftState.Predictor == ownState.Predictor && leftState.StepIndex == ownState.StepIndex) {
                    for (size_t u = written; u <= t; ++u) {
                        codes[u] = left.codes[u - left.begin];
                        if (played) played[u] = left.played[u - left.begin];
                        AdpcmDecodeSample(decoder, codes[u]);
                    }
                    written = from = t + 1;
                    met = true;
                }
            }
            if (!met) {
                part.begin = written;
                part.start = decoder;
                if (!again) again = std::make_unique<Trellis>();
                Search(*again, part, samples, searchEnd(k), played);
            }
        }
        // This segment's codes up to where the next one may take over.
        const size_t last = k + 1 < segments ? std::min(count, (k + 1) * kSegment - kOverlap) : count;
        for (size_t u = from; u < last; ++u) {
            codes[u] = part.codes[u - part.begin];
            if (played) played[u] = part.played[u - part.begin];
            AdpcmDecodeSample(decoder, codes[u]);
        }
        written = std::max(written, last);
    }
    state = decoder;
}

void AdpcmSearchEncodePairs(AdpcmState& state, const int16_t* samples, size_t pairs, uint8_t* out,
                            unsigned threads) {
    std::vector<uint8_t> codes(std::min(kAdpcmSearchBlock, 2 * pairs));
    for (size_t at = 0; at < 2 * pairs; at += kAdpcmSearchBlock) {
        const size_t count = std::min(kAdpcmSearchBlock, 2 * pairs - at);
        AdpcmSearchEncode(state, samples + at, count, codes.data(), nullptr, threads);
        for (size_t k = 0; k < count; k += 2)
            out[(at + k) / 2] = static_cast<uint8_t>(codes[k] | (codes[k + 1] << 4));
    }
}
