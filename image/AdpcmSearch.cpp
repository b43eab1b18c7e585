#include "AdpcmSearch.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// 48 survivors, each trying the code nearest the next sample and its two neighbours: on speech
// about 2 dB over the standard encoder; trying more codes gains nothing measurable, and 64
// survivors gain 0.1 dB more for a third more time (see the benchmark).
constexpr int kSurvivors = 48;
constexpr int kCodeRange = 1;

// One step index as the decoder takes it: the predictor change and the next index, by code.
struct SearchStep {
    int step = 0;
    int16_t delta[16] = {};
    uint8_t next[16] = {};
};

constexpr std::array<SearchStep, kAdpcmSteps> MakeSearchSteps() {
    std::array<SearchStep, kAdpcmSteps> steps{};
    for (int i = 0; i < kAdpcmSteps; ++i) {
        steps[i].step = AdpcmStepTable[i];
        for (unsigned code = 0; code < 16; ++code) {
            steps[i].delta[code] = static_cast<int16_t>(AdpcmDelta(i, code));
            steps[i].next[code] = static_cast<uint8_t>(AdpcmNextStepIndex(i, code));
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

// The paths one sample further, one per decoder state: two paths that reach the same state
// play the same from there on, so only the cheaper one can win. A small hash finds the path
// to a state; the kSurvivors cheapest go on.
class Candidates {
public:
    void Clear() {
        count_ = 0;
        if (++generation_ == 0) {  // the stamps wrapped: old slots must not look current
            table_.fill(HashSlot{});
            generation_ = 1;
        }
    }

    void Offer(const TrellisNode& node) {
        const uint32_t key = static_cast<uint32_t>(node.predictor - kAdpcmPredictorMin) << 7 |
                             static_cast<uint32_t>(node.stepIndex);
        unsigned slot = (key * 2654435761u) >> (32 - kHashBits);
        for (; table_[slot].generation == generation_; slot = (slot + 1) & (kHashSize - 1)) {
            if (table_[slot].key == key) {
                TrellisNode& known = nodes_[table_[slot].node];
                if (node.error < known.error) known = node;
                return;
            }
        }
        table_[slot] = {key, generation_, static_cast<uint16_t>(count_)};
        nodes_[count_++] = node;
    }

    // The cheapest kSurvivors, in no particular order.
    int KeepCheapest() {
        if (count_ > kSurvivors) {
            std::nth_element(nodes_.begin(), nodes_.begin() + kSurvivors, nodes_.begin() + count_,
                             [](const TrellisNode& a, const TrellisNode& b) { return a.error < b.error; });
            count_ = kSurvivors;
        }
        return count_;
    }
    const TrellisNode& operator[](int i) const { return nodes_[i]; }

private:
    static constexpr int kMostCandidates = kSurvivors * (2 * kCodeRange + 1);
    static constexpr int kHashBits = 9;
    static constexpr unsigned kHashSize = 1u << kHashBits;
    static_assert(kHashSize >= 2 * kMostCandidates, "room for every candidate, half full at most");
    struct HashSlot {
        uint32_t key = 0;
        uint32_t generation = 0;
        uint16_t node = 0;
    };

    std::array<TrellisNode, kMostCandidates> nodes_;
    std::array<HashSlot, kHashSize> table_{};
    uint32_t generation_ = 0;
    int count_ = 0;
};

int FloorDiv(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

}  // namespace

void AdpcmSearchEncode(AdpcmState& state, const int16_t* samples, size_t count, uint8_t* codes,
                       int16_t* played) {
    if (count == 0) return;
    std::vector<int16_t> predictors(played ? count * kSurvivors : 0);
    // Per sample and survivor: which survivor it came from and by which code.
    std::vector<uint8_t> parents(count * kSurvivors);
    std::vector<uint8_t> chosen(count * kSurvivors);
    std::vector<TrellisNode> survivors{{0, state.Predictor, state.StepIndex, 0, 0}};
    Candidates next;
    for (size_t t = 0; t < count; ++t) {
        next.Clear();
        const int x = samples[t];
        for (int i = 0; i < static_cast<int>(survivors.size()); ++i) {
            const TrellisNode& node = survivors[i];
            const SearchStep& s = kSearchSteps[node.stepIndex];
            // Codes ordered by the change they make, -8 (code 15) .. 7 (code 7): the one nearest
            // the sample, and its neighbours.
            int nearest = FloorDiv(x - kAdpcmOutputScale * node.predictor, s.step);
            nearest = nearest < -8 ? -8 : (nearest > 7 ? 7 : nearest);
            const int low = nearest - kCodeRange < -8 ? -8 : nearest - kCodeRange;
            const int high = nearest + kCodeRange > 7 ? 7 : nearest + kCodeRange;
            for (int v = low; v <= high; ++v) {
                const unsigned code = v >= 0 ? static_cast<unsigned>(v) : static_cast<unsigned>(7 - v);
                const int p = AdpcmClampPredictor(node.predictor + s.delta[code]);
                const int64_t e = x - kAdpcmOutputScale * p;
                next.Offer({node.error + e * e, p, s.next[code], i, static_cast<uint8_t>(code)});
            }
        }
        const int kept = next.KeepCheapest();
        survivors.assign(&next[0], &next[0] + kept);
        for (int j = 0; j < kept; ++j) {
            parents[t * kSurvivors + j] = static_cast<uint8_t>(survivors[j].parent);
            chosen[t * kSurvivors + j] = survivors[j].code;
            if (played) predictors[t * kSurvivors + j] = static_cast<int16_t>(survivors[j].predictor);
        }
    }
    int node = 0;
    for (int i = 1; i < static_cast<int>(survivors.size()); ++i)
        if (survivors[i].error < survivors[node].error) node = i;
    state.Predictor = static_cast<int16_t>(survivors[node].predictor);
    state.StepIndex = static_cast<int8_t>(survivors[node].stepIndex);
    for (size_t t = count; t-- > 0;) {
        codes[t] = chosen[t * kSurvivors + node];
        if (played) played[t] = static_cast<int16_t>(predictors[t * kSurvivors + node] * kAdpcmOutputScale);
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
