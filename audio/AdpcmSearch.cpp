#include "AdpcmSearch.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Sixteen survivors, each trying the two codes on either side of the one nearest the next
// sample: most of the gain of a wider search at a fraction of its time (see the benchmark).
constexpr int kSurvivors = 16;
constexpr int kCodeRange = 2;

// One step index as the decoder takes it: the predictor change and the next index, by code.
struct SearchStep {
    int step = 0;
    int16_t delta[16] = {};
    uint8_t next[16] = {};
};

constexpr int ClampIndex(int index) {
    return index < 0 ? 0 : (index > kAdpcmMaxStepIndex ? kAdpcmMaxStepIndex : index);
}

constexpr std::array<SearchStep, kAdpcmSteps> MakeSearchSteps() {
    std::array<SearchStep, kAdpcmSteps> steps{};
    for (int i = 0; i < kAdpcmSteps; ++i) {
        const int step = AdpcmStepTable[i];
        steps[i].step = step;
        for (int code = 0; code < 16; ++code) {
            const int m = code & 7;
            const int delta = (step >> 3) + ((m & 4) ? step : 0) + ((m & 2) ? step >> 1 : 0) +
                              ((m & 1) ? step >> 2 : 0);
            steps[i].delta[code] = static_cast<int16_t>(code & 8 ? -delta : delta);
            steps[i].next[code] = static_cast<uint8_t>(ClampIndex(i + AdpcmIndexTable[code]));
        }
    }
    return steps;
}

constexpr std::array<SearchStep, kAdpcmSteps> kSearchSteps = MakeSearchSteps();

struct TrellisNode {
    int64_t error = 0;  // squared error of the path so far, on the 16-bit scale
    int predictor = 0;
    int stepIndex = 0;
    int parent = 0;
    uint8_t code = 0;
};

// Keeps the best kSurvivors paths, one per decoder state: two paths that reach the same state
// play the same from there on, so only the cheaper one can win.
class Survivors {
public:
    void Clear() { count_ = 0; worst_ = 0; }
    int Count() const { return count_; }
    const TrellisNode& operator[](int i) const { return nodes_[i]; }

    void Offer(const TrellisNode& node) {
        // When full, a path no better than the worst kept cannot enter, nor beat a path to its
        // own state (that one costs no more than the worst).
        if (count_ == kSurvivors && node.error >= nodes_[worst_].error) return;
        for (int i = 0; i < count_; ++i) {
            if (nodes_[i].predictor == node.predictor && nodes_[i].stepIndex == node.stepIndex) {
                if (node.error < nodes_[i].error) {
                    nodes_[i] = node;
                    if (i == worst_) FindWorst();
                }
                return;
            }
        }
        if (count_ < kSurvivors) {
            if (node.error > nodes_[worst_].error) worst_ = count_;
            nodes_[count_++] = node;
            return;
        }
        nodes_[worst_] = node;
        FindWorst();
    }

    // Indices by cost, cheapest first: expanding the best paths first fills the set with good
    // ones, so that most later offers end at the first compare.
    void Order(std::array<uint8_t, kSurvivors>& order) const {
        for (int i = 0; i < count_; ++i) {
            int j = i;
            for (; j > 0 && nodes_[order[j - 1]].error > nodes_[i].error; --j) order[j] = order[j - 1];
            order[j] = static_cast<uint8_t>(i);
        }
    }

    int Best() const {
        int best = 0;
        for (int i = 1; i < count_; ++i)
            if (nodes_[i].error < nodes_[best].error) best = i;
        return best;
    }

private:
    void FindWorst() {
        worst_ = 0;
        for (int i = 1; i < count_; ++i)
            if (nodes_[i].error > nodes_[worst_].error) worst_ = i;
    }

    std::array<TrellisNode, kSurvivors> nodes_;
    int count_ = 0;
    int worst_ = 0;
};

int FloorDiv(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

}  // namespace

void AdpcmSearchEncode(AdpcmState& state, const int16_t* samples, size_t count, uint8_t* codes) {
    if (count == 0) return;
    // Per sample and survivor: which survivor it came from and by which code.
    std::vector<uint8_t> parents(count * kSurvivors);
    std::vector<uint8_t> chosen(count * kSurvivors);
    Survivors paths[2];
    paths[0].Offer({0, state.Predictor, state.StepIndex, 0, 0});
    for (size_t t = 0; t < count; ++t) {
        const Survivors& from = paths[t % 2];
        Survivors& to = paths[(t + 1) % 2];
        to.Clear();
        const int x = samples[t];
        std::array<uint8_t, kSurvivors> order;
        from.Order(order);
        for (int k = 0; k < from.Count(); ++k) {
            const int i = order[k];
            const TrellisNode& node = from[i];
            const SearchStep& s = kSearchSteps[node.stepIndex];
            // Codes ordered by the change they make, -8 (code 15) .. 7 (code 7): the one nearest
            // the sample, and its neighbours.
            int nearest = FloorDiv(x - 4 * node.predictor, s.step);
            nearest = nearest < -8 ? -8 : (nearest > 7 ? 7 : nearest);
            const int low = nearest - kCodeRange < -8 ? -8 : nearest - kCodeRange;
            const int high = nearest + kCodeRange > 7 ? 7 : nearest + kCodeRange;
            for (int v = low; v <= high; ++v) {
                const unsigned code = v >= 0 ? static_cast<unsigned>(v) : static_cast<unsigned>(7 - v);
                int p = node.predictor + s.delta[code];
                p = p < kAdpcmPredictorMin ? kAdpcmPredictorMin : (p > kAdpcmPredictorMax ? kAdpcmPredictorMax : p);
                const int64_t e = x - 4 * p;
                to.Offer({node.error + e * e, p, s.next[code], i, static_cast<uint8_t>(code)});
            }
        }
        for (int j = 0; j < to.Count(); ++j) {
            parents[t * kSurvivors + j] = static_cast<uint8_t>(to[j].parent);
            chosen[t * kSurvivors + j] = to[j].code;
        }
    }
    const Survivors& last = paths[count % 2];
    int node = last.Best();
    state.Predictor = static_cast<int16_t>(last[node].predictor);
    state.StepIndex = static_cast<int8_t>(last[node].stepIndex);
    for (size_t t = count; t-- > 0;) {
        codes[t] = chosen[t * kSurvivors + node];
        node = parents[t * kSurvivors + node];
    }
}

void AdpcmSearchEncodePairs(AdpcmState& state, const int16_t* samples, size_t pairs, uint8_t* out) {
    std::vector<uint8_t> codes(kAdpcmSearchBlock);
    for (size_t at = 0; at < 2 * pairs; at += kAdpcmSearchBlock) {
        const size_t count = std::min(kAdpcmSearchBlock, 2 * pairs - at);
        AdpcmSearchEncode(state, samples + at, count, codes.data());
        for (size_t k = 0; k < count; k += 2)
            out[(at + k) / 2] = static_cast<uint8_t>(codes[k] | (codes[k + 1] << 4));
    }
}
