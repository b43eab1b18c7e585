#include "AdpcmSearch.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "WorkerGroup.h"

namespace {

// GCC at -O2 vectorizes only loops it finds very cheap; the candidates' loop pays at any
// length. Other compilers vectorize it as it stands.
#if defined(__GNUC__) && !defined(__clang__)
#define VECTORIZE __attribute__((optimize("vect-cost-model=dynamic", "no-trapping-math")))
#define ALWAYS_INLINE __attribute__((always_inline))
#else
#define VECTORIZE
#define ALWAYS_INLINE
#endif

// Eight lanes, and masks, where the processor has them, picked when the program loads; the
// same integer and float operations either way, so the same codes.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define WIDE_LANES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define WIDE_LANES
#endif

// Paths that reach nearly the same decoder state play nearly the same from there on, so of
// the paths whose predictors fall in one bucket only the cheapest goes on. A bucket is a
// fraction of the step the path has reached: fine where the signal is quiet and each unit
// matters, coarse where it is loud. On espeak-ng speech that keeps about 45 paths that differ
// in earnest; merging by the exact predictor kept over three times as many for the same SNR.
// Other widths trade time for SNR: 6/256 of the step and at least 2 units keep 53 paths for
// about 0.03 dB more, 10/256 and 4 keep 40 for about 0.04 dB less.
constexpr int kBucketWidth256ths = 8;  // of the step
constexpr int kMinBucketWidth = 4;     // predictor units

constexpr int kLanes = 8;
constexpr int kRoomBits = 8;
constexpr int kRoom = 1 << kRoomBits;  // survivors padded to whole vectors
// Buckets seldom leave more paths than this; when they do, the cheapest go on.
constexpr int kSurvivors = kRoom - kLanes;
constexpr int kBins = 256;
constexpr int kBuckets = (kAdpcmPredictorMax - kAdpcmPredictorMin) / kMinBucketWidth + 1;
static_assert(kSurvivors <= 4096, "a path's parent and code share 16 bits");

// A step's reciprocal, to find the code nearest a difference without a division.
constexpr std::array<float, kAdpcmSteps> MakeInverseSteps() {
    std::array<float, kAdpcmSteps> inverse{};
    for (int i = 0; i < kAdpcmSteps; ++i) inverse[i] = 1.0f / AdpcmStepTable[i];
    return inverse;
}

constexpr std::array<float, kAdpcmSteps> kInverseSteps = MakeInverseSteps();

// By step index: the reciprocal of its bucket width in 16 fractional bits, so a bucket is a
// multiply and a shift. Below 2^16 * 2^14, so the product fits 32 bits.
constexpr std::array<int32_t, kAdpcmSteps> MakeBucketScales() {
    std::array<int32_t, kAdpcmSteps> scales{};
    for (int i = 0; i < kAdpcmSteps; ++i)
        scales[i] = 65536 / std::max(kMinBucketWidth, AdpcmStepTable[i] * kBucketWidth256ths / 256);
    return scales;
}

constexpr std::array<int32_t, kAdpcmSteps> kBucketScales = MakeBucketScales();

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

// A decoder state in one word: the predictor above the lowest, then the step index.
constexpr int kStateShift = 8;

struct Survivors {
    alignas(32) int32_t predictor[kRoom];
    alignas(32) int32_t stepIndex[kRoom];
    alignas(32) int32_t step[kRoom];  // looked up as each survivor is kept, one at a time
    alignas(32) float inverseStep[kRoom];
    alignas(32) uint32_t cost[kRoom];  // squared error since the cheapest path's
};

// By code tried (the one nearest the sample, then its neighbour on the sample's side) and
// survivor: the second code's from kRoom on.
struct Candidates {
    alignas(32) uint32_t cost[2 * kRoom];
    alignas(32) int32_t state[2 * kRoom];
    alignas(32) int32_t link[2 * kRoom];  // parent << 4 | code
    alignas(32) int32_t bucket[2 * kRoom];
};

// AdpcmDelta and AdpcmClampPredictor written out with masks and no branch on the code, which GCC
// vectorizes; checked against them below.
ALWAYS_INLINE constexpr int CandidateDelta(int step, int magnitude) {
    return (step >> 3) + (-(magnitude >> 2 & 1) & step) + (-(magnitude >> 1 & 1) & (step >> 1)) +
           (-(magnitude & 1) & (step >> 2));
}

ALWAYS_INLINE constexpr int CandidatePredictor(int predictor, int negative, int delta) {
    return std::clamp(predictor + (negative ? -delta : delta), kAdpcmPredictorMin, kAdpcmPredictorMax);
}

// Every step index and code, from a predictor in the middle and from either limit and a step
// inside it, where the clamp comes in.
constexpr bool CandidatesDecodeAlike() {
    for (int i = 0; i < kAdpcmSteps; ++i) {
        const int step = AdpcmStepTable[i];
        for (unsigned code = 0; code < 16; ++code) {
            const int delta = CandidateDelta(step, code & 7);
            for (int predictor : {kAdpcmPredictorMin, kAdpcmPredictorMin + step, 0, kAdpcmPredictorMax - step,
                                  kAdpcmPredictorMax})
                if (CandidatePredictor(predictor, code >> 3, delta) !=
                    AdpcmClampPredictor(predictor + AdpcmDelta(i, code)))
                    return false;
        }
    }
    return true;
}
static_assert(CandidatesDecodeAlike(), "the candidates' delta and clamp");

// One code's candidate from survivor i, as candidate r.
ALWAYS_INLINE inline void Candidate(int x, int i, int r, int v, int predictor, int stepIndex, int step,
                                    uint32_t cost, Candidates& __restrict out) {
    // Codes ordered by the change they make: -8 (code 15) .. 7 (code 7). Written out, as GCC
    // vectorizes this loop with std::clamp's reference here only some of the time.
    v = v < -8 ? -8 : (v > 7 ? 7 : v);
    const int negative = static_cast<unsigned>(v) >> 31;
    const int magnitude = v ^ (v >> 31);  // -1 - v below zero
    const int p = CandidatePredictor(predictor, negative, CandidateDelta(step, magnitude));
    const int e = x - kAdpcmOutputScale * p;
    // Below 2^32 as |e| <= 2^16 - 1, so exact in unsigned arithmetic.
    const uint32_t square = static_cast<uint32_t>(e) * static_cast<uint32_t>(e);
    // Saturated: a path that far behind never comes back among the survivors.
    const uint32_t sum = cost + square;
    // The index table by magnitude: -1 below 4, then 2, 4, 6, 8.
    const int next = std::clamp(stepIndex + (magnitude < 4 ? -1 : 2 * (magnitude - 3)), 0, kAdpcmMaxStepIndex);
    const uint32_t above = static_cast<uint32_t>(p - kAdpcmPredictorMin);
    out.cost[r * kRoom + i] = sum < square ? UINT32_MAX : sum;
    out.state[r * kRoom + i] = static_cast<int32_t>(above << kStateShift) | next;
    out.link[r * kRoom + i] = i << 4 | negative << 3 | magnitude;
    out.bucket[r * kRoom + i] = static_cast<int32_t>(above * static_cast<uint32_t>(kBucketScales[next]) >> 16);
}

// Every survivor's two candidates, and the cheapest one's cost. No survivor's depend on
// another's: the compiler does several at once. The padding's candidates copy the first
// survivor's, so they do not change the cheapest.
WIDE_LANES VECTORIZE uint32_t MakeCandidates(int x, int n, const Survivors& __restrict s, Candidates& __restrict c) {
    uint32_t least = UINT32_MAX;
    for (int i = 0; i < n; ++i) {
        const int predictor = s.predictor[i];
        const int stepIndex = s.stepIndex[i];
        const int step = s.step[i];
        // The difference in half steps, clamped, offset to be positive: halved, the nearest
        // code; its low bit, the side of the next nearest. A float's reciprocal is close
        // enough, and it rounds alike on every lane.
        const int reach = 10 * step;
        const int difference = std::clamp(x - kAdpcmOutputScale * predictor, -reach, reach);
        const float q = static_cast<float>(difference) * s.inverseStep[i];
        const int halves = static_cast<int>(q * 2.0f + 32.0f);
        const int nearest = std::clamp((halves >> 1) - 16, -9, 8);
        const int side = (halves & 1) * 2 - 1;
        Candidate(x, i, 0, nearest, predictor, stepIndex, step, s.cost[i], c);
        Candidate(x, i, 1, nearest + side, predictor, stepIndex, step, s.cost[i], c);
        least = std::min(least, std::min(c.cost[i], c.cost[kRoom + i]));
    }
    return least;
}

// The trellis: from each sample on, the cheapest path into each bucket reached.
class Trellis {
public:
    Trellis() { bucket_.fill(kEmpty); }

    void Run(AdpcmState& state, const int16_t* samples, size_t count, uint8_t* codes, int16_t* played) {
        // Each sample's survivors follow the last's, so the room grows with the survivors there
        // were, not with the most there could be.
        size_t* first = first_.Get(count);
        size_t used = 0;
        size_ = 1;
        shift_ = kFirstShift;  // nothing carried over from an earlier run: same codes on any thread
        now_->predictor[0] = state.Predictor;
        now_->stepIndex[0] = state.StepIndex;
        now_->step[0] = AdpcmStepTable[state.StepIndex];
        now_->inverseStep[0] = kInverseSteps[state.StepIndex];
        now_->cost[0] = 0;
        Pad(*now_, 1);
        for (size_t t = 0; t < count; ++t) {
            Expand(samples[t]);
            first[t] = used;
            Select(history_.Get(used + kSurvivors, used) + used,
                   played ? predictors_.Get(used + kSurvivors, used) + used : nullptr);
            used += size_;
        }
        const uint32_t* cost = now_->cost;
        int node = static_cast<int>(std::min_element(cost, cost + size_) - cost);
        state.Predictor = static_cast<int16_t>(now_->predictor[node]);
        state.StepIndex = static_cast<int8_t>(now_->stepIndex[node]);
        const uint16_t* history = history_.Get(used, used);
        const int16_t* predictors = played ? predictors_.Get(used, used) : nullptr;
        for (size_t t = count; t-- > 0;) {
            const uint16_t link = history[first[t] + node];
            codes[t] = static_cast<uint8_t>(link & 15);
            if (played) played[t] = static_cast<int16_t>(predictors[first[t] + node] * kAdpcmOutputScale);
            node = link >> 4;
        }
    }

private:
    static int PredictorOf(int32_t state) { return (state >> kStateShift) + kAdpcmPredictorMin; }
    static int Padded(int n) { return (n + kLanes - 1) / kLanes * kLanes; }

    // Up to whole vectors with copies of the first survivor, whose candidates are never read.
    static void Pad(Survivors& s, int n) {
        for (int i = n; i < Padded(n); ++i) {
            s.predictor[i] = s.predictor[0];
            s.stepIndex[i] = s.stepIndex[0];
            s.step[i] = s.step[0];
            s.inverseStep[i] = s.inverseStep[0];
            s.cost[i] = s.cost[0];
        }
    }

    // Each bucket reached keeps its cheapest candidate, of equal costs the one tried first.
    void Expand(int x) {
        const int n = size_;
        least_ = MakeCandidates(x, Padded(n), *now_, c_);
        int reached = 0;
        for (int at : {0, kRoom}) {
            for (int j = at; j < at + n; ++j) {
                const uint32_t cost = c_.cost[j];
                const int bucket = c_.bucket[j];
                uint64_t& held = bucket_[bucket];
                touched_[reached] = static_cast<uint16_t>(bucket);
                reached += static_cast<int>(held >> 63);
                held = std::min(held, uint64_t{cost} << kCostShift | static_cast<uint32_t>(j));
            }
        }
        reached_ = reached;
    }

    // The buckets' candidates go on, in the order the buckets were first reached. Should there
    // be more than kSurvivors, the cheapest by a histogram of their costs above the cheapest:
    // whole bins below the cut, then the bin the cut falls in by that order. The bins' width
    // follows where the cuts have fallen.
    void Select(uint16_t* links, int16_t* predictors) {
        const uint32_t least = least_;
        int n = 0;
        if (reached_ > kSurvivors) {
            const int shift = shift_;
            std::array<int, kBins> histogram{};
            for (int j = 0; j < reached_; ++j)
                ++histogram[std::min<uint32_t>((CostOf(bucket_[touched_[j]]) - least) >> shift, kBins - 1)];
            int below = 0, cutBin = 0;
            for (; below + histogram[cutBin] < kSurvivors; ++cutBin) below += histogram[cutBin];
            int fromCutBin = kSurvivors - below;
            if (cutBin > 3 * kBins / 4) shift_ = std::min(shift_ + (cutBin == kBins - 1 ? 2 : 1), 31);
            else if (cutBin < kBins / 4 && shift_ > 0) --shift_;
            for (int j = 0; j < reached_; ++j) {
                const uint64_t held = Take(touched_[j]);
                const int bin = static_cast<int>(std::min<uint32_t>((CostOf(held) - least) >> shift, kBins - 1));
                if (bin < cutBin || (bin == cutBin && fromCutBin-- > 0)) Keep(held, least, n++, links, predictors);
            }
        } else if (predictors) {
            for (int j = 0; j < reached_; ++j) Keep(Take(touched_[j]), least, n++, links, predictors);
        } else {
            for (int j = 0; j < reached_; ++j) Keep(Take(touched_[j]), least, n++, links, nullptr);
        }
        size_ = n;
        Pad(*next_, n);
        std::swap(now_, next_);
    }

    static uint32_t CostOf(uint64_t held) { return static_cast<uint32_t>(held >> kCostShift); }

    // A bucket's candidate, leaving it empty.
    uint64_t Take(int bucket) {
        const uint64_t held = bucket_[bucket];
        bucket_[bucket] = kEmpty;
        return held;
    }

    ALWAYS_INLINE void Keep(uint64_t held, uint32_t least, int n, uint16_t* links, int16_t* predictors) {
        const int c = static_cast<int>(held & ((uint64_t{1} << kCostShift) - 1));
        const int32_t state = c_.state[c];
        const int stepIndex = state & ((1 << kStateShift) - 1);
        Survivors& next = *next_;
        next.predictor[n] = PredictorOf(state);
        next.stepIndex[n] = stepIndex;
        next.step[n] = AdpcmStepTable[stepIndex];
        next.inverseStep[n] = kInverseSteps[stepIndex];
        next.cost[n] = CostOf(held) - least;
        links[n] = static_cast<uint16_t>(c_.link[c]);
        if (predictors) predictors[n] = static_cast<int16_t>(PredictorOf(state));
    }

    Candidates c_;
    // By bucket: the cheapest candidate reaching it this sample, cost << kCostShift |
    // candidate, so that keeping the cheaper is a minimum and of equal costs the one tried
    // first wins. Only an empty bucket has the top bit.
    static constexpr int kCostShift = 31;
    static constexpr uint64_t kEmpty = UINT64_MAX;
    std::array<uint64_t, kBuckets> bucket_;
    std::array<uint16_t, 2 * kRoom> touched_{};  // the buckets reached, in order
    int reached_ = 0;
    uint32_t least_ = 0;  // the cheapest candidate's cost

    static constexpr int kFirstShift = 8;
    int shift_ = kFirstShift;  // of a cost above the cheapest, for its bin

    Survivors layers_[2] = {};
    Survivors* now_ = &layers_[0];
    Survivors* next_ = &layers_[1];
    int size_ = 0;
    // Room that is written before it is read, so never cleared: only the survivors of each
    // sample are written, and the way back reads only those.
    template <typename T>
    class Scratch {
    public:
        // Room for `size`, the first `kept` as they were.
        T* Get(size_t size, size_t kept = 0) {
            if (size > size_) {
                const size_t grown = std::max(size, size_ + size_ / 2);
                std::unique_ptr<T[]> data(new T[grown]);
                std::copy(data_.get(), data_.get() + kept, data.get());
                data_ = std::move(data);
                size_ = grown;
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
// How long a caller that serves its events waits between two servings.
constexpr std::chrono::milliseconds kServeEvery{20};

// A trellis and its room, lent from those a run before left: a long recording comes block by
// block, and fresh room for each would be paged in again.
class TrellisLoan {
public:
    TrellisLoan() {
        Spares& spares = TheSpares();
        const std::lock_guard<std::mutex> lock(spares.mutex);
        if (spares.kept.empty()) {
            trellis_ = std::make_unique<Trellis>();
        } else {
            trellis_ = std::move(spares.kept.back());
            spares.kept.pop_back();
        }
    }
    ~TrellisLoan() {
        Spares& spares = TheSpares();
        const std::lock_guard<std::mutex> lock(spares.mutex);
        if (spares.kept.size() < kKept) spares.kept.push_back(std::move(trellis_));
    }
    TrellisLoan(const TrellisLoan&) = delete;
    TrellisLoan& operator=(const TrellisLoan&) = delete;
    Trellis& operator*() const { return *trellis_; }

private:
    static constexpr size_t kKept = 4;
    struct Spares {
        std::mutex mutex;
        std::vector<std::unique_ptr<Trellis>> kept;
    };
    // Never destroyed: a search may still be running on another thread while the program ends.
    static Spares& TheSpares() {
        static Spares* const spares = new Spares;
        return *spares;
    }
    std::unique_ptr<Trellis> trellis_;
};

struct Segment {
    size_t begin = 0;  // first sample searched
    AdpcmState start;  // the state the search started from
    std::vector<uint8_t> codes;
    std::vector<int16_t> played;
};

// The input cut into segments, each searched from its begin to its SearchEnd.
class Segments {
public:
    Segments(AdpcmState start, const int16_t* samples, size_t count, bool withPlayed)
        : samples_(samples), count_(count), withPlayed_(withPlayed), parts_((count + kSegment - 1) / kSegment) {
        for (size_t k = 0; k < parts_.size(); ++k) parts_[k].begin = k == 0 ? 0 : k * kSegment - kOverlap;
        parts_[0].start = start;
    }
    size_t Count() const { return parts_.size(); }
    Segment& operator[](size_t k) { return parts_[k]; }
    size_t SearchEnd(size_t k) const { return std::min(count_, (k + 1) * kSegment + kOverlap); }
    // Where segment k's codes end: the next one may take over from there on.
    size_t KeptEnd(size_t k) const {
        return k + 1 < parts_.size() ? std::min(count_, (k + 1) * kSegment - kOverlap) : count_;
    }
    // Searches segment k from its begin and start as they are now.
    void Search(Trellis& trellis, size_t k) {
        Segment& segment = parts_[k];
        AdpcmState state = segment.start;
        segment.codes.resize(SearchEnd(k) - segment.begin);
        segment.played.resize(withPlayed_ ? segment.codes.size() : 0);
        trellis.Run(state, samples_ + segment.begin, segment.codes.size(), segment.codes.data(),
                    withPlayed_ ? segment.played.data() : nullptr);
    }

private:
    const int16_t* samples_;
    size_t count_;
    bool withPlayed_;
    std::vector<Segment> parts_;
};

// Every segment's search at once, the threads taking the next one left. With `serve`, the
// calling thread only waits, serving its events: every segment is searched on a helper. Should
// a search or `serve` throw, the others take no further segment, and every thread has ended
// before the exception leaves.
void SearchAll(Segments& segments, unsigned threads, const std::function<void()>& serve) {
    const size_t count = segments.Count();
    std::atomic<size_t> next{0};
    auto work = [&] {
        const TrellisLoan trellis;
        for (size_t k; (k = next++) < count;) segments.Search(*trellis, k);
    };
    threads = std::max(1u, std::min<unsigned>(threads ? threads : std::thread::hardware_concurrency(),
                                              static_cast<unsigned>(count)));
    WorkerGroup helpers([&next, count] { next = count; });
    for (unsigned i = serve ? 0 : 1; i < threads; ++i) helpers.Start(work);
    if (serve) {
        while (!helpers.WaitFor(kServeEvery)) serve();
    } else {
        work();
    }
    helpers.Join();
}

// The codes of every segment, joined from the left: where the path coming from the left and a
// segment's own meet in the overlap, they play the same from there on, and the segment's codes
// take over. Where they never meet, the segment is searched again from the left path's state.
class Stitcher {
public:
    Stitcher(Segments& segments, AdpcmState start, uint8_t* codes, int16_t* played)
        : segments_(segments), decoder_(start), codes_(codes), played_(played) {}

    // Writes every sample's code: the decoder's state after the last.
    AdpcmState Stitch() {
        for (size_t k = 0; k < segments_.Count(); ++k) {
            if (k > 0) TakeOver(k);
            Write(segments_[k], written_, segments_.KeptEnd(k));
        }
        return decoder_;
    }

private:
    // The left path's codes up to where segment k's meets it.
    void TakeOver(size_t k) {
        const Segment& left = segments_[k - 1];
        Segment& part = segments_[k];
        AdpcmState leftState = decoder_, ownState = part.start;
        const size_t end = std::min(segments_.SearchEnd(k - 1), segments_.SearchEnd(k));
        for (size_t t = part.begin; t < end; ++t) {
            AdpcmDecodeSample(leftState, left.codes[t - left.begin]);
            AdpcmDecodeSample(ownState, part.codes[t - part.begin]);
            if (leftState.Predictor == ownState.Predictor && leftState.StepIndex == ownState.StepIndex) {
                Write(left, written_, t + 1);
                return;
            }
        }
        part.begin = written_;
        part.start = decoder_;
        if (!again_) again_.emplace();
        segments_.Search(**again_, k);
    }

    // The segment's codes for samples [from, to).
    void Write(const Segment& part, size_t from, size_t to) {
        for (size_t u = from; u < to; ++u) {
            codes_[u] = part.codes[u - part.begin];
            if (played_) played_[u] = part.played[u - part.begin];
            AdpcmDecodeSample(decoder_, codes_[u]);
        }
        written_ = std::max(written_, to);
    }

    Segments& segments_;
    AdpcmState decoder_;  // follows the codes written so far
    uint8_t* const codes_;
    int16_t* const played_;
    size_t written_ = 0;  // samples whose codes are final
    std::optional<TrellisLoan> again_;  // for a segment searched again
};

}  // namespace

void AdpcmSearchEncode(AdpcmState& state, const int16_t* samples, size_t count, uint8_t* codes,
                       int16_t* played, unsigned threads, const std::function<void()>& serve) {
    if (count == 0) return;
    Segments segments(state, samples, count, played != nullptr);
    SearchAll(segments, threads, serve);
    state = Stitcher(segments, state, codes, played).Stitch();
}

void AdpcmSearchEncodePairs(AdpcmState& state, const int16_t* samples, size_t pairs, uint8_t* out,
                            unsigned threads) {
    std::vector<uint8_t> codes(std::min(kAdpcmSearchBlock, 2 * pairs));
    for (size_t at = 0; at < 2 * pairs; at += kAdpcmSearchBlock) {
        const size_t count = std::min(kAdpcmSearchBlock, 2 * pairs - at);
        AdpcmSearchEncode(state, samples + at, count, codes.data(), nullptr, threads);
        AdpcmPackCodes(codes.data(), count / 2, out + at / 2);
    }
}
