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
// play the same from there on, so only the cheaper one can win. The worst path sits on top of
// a heap, ready to be replaced; a small hash finds a path to the same state.
class Survivors {
public:
    void Clear() {
        count_ = 0;
        if (++generation_ == 0) {  // the stamps wrapped: old slots must not look current
            table_.fill(HashSlot{});
            generation_ = 1;
        }
    }
    int Count() const { return count_; }
    const TrellisNode& operator[](int i) const { return nodes_[i]; }

    void Offer(const TrellisNode& node) {
        // When full, a path no better than the worst kept cannot enter, nor beat a path to its
        // own state (that one costs no more than the worst).
        if (count_ == kSurvivors && node.error >= nodes_[heap_[0]].error) return;
        const uint32_t key = KeyOf(node);
        unsigned slot = (key * 2654435761u) >> (32 - kHashBits);
        for (; table_[slot].generation == generation_; slot = (slot + 1) & (kHashSize - 1)) {
            if (table_[slot].key != key) continue;
            const int n = table_[slot].node;
            if (KeyOf(nodes_[n]) != key) break;  // that path was replaced since: reuse the slot
            if (node.error < nodes_[n].error) {
                nodes_[n] = node;
                SiftDown(where_[n]);
            }
            return;
        }
        int n;
        if (count_ < kSurvivors) {
            n = count_++;
            nodes_[n] = node;
            heap_[n] = static_cast<uint8_t>(n);
            where_[n] = static_cast<uint8_t>(n);
            SiftUp(n);
        } else {
            n = heap_[0];
            nodes_[n] = node;
            SiftDown(0);
        }
        table_[slot] = {key, generation_, static_cast<uint8_t>(n)};
    }

    // Indices roughly by cost, cheapest first (the heap's leaves before its top): expanding
    // the better paths first fills the set with good ones, so that most later offers end at
    // the first compare.
    void Order(std::array<uint8_t, kSurvivors>& order) const {
        for (int i = 0; i < count_; ++i) order[i] = heap_[count_ - 1 - i];
    }

    int Best() const {
        int best = 0;
        for (int i = 1; i < count_; ++i)
            if (nodes_[i].error < nodes_[best].error) best = i;
        return best;
    }

private:
    static constexpr int kHashBits = 9;
    static constexpr unsigned kHashSize = 1u << kHashBits;
    struct HashSlot {
        uint32_t key = 0;
        uint32_t generation = 0;
        uint8_t node = 0;
    };

    static uint32_t KeyOf(const TrellisNode& node) {
        return static_cast<uint32_t>(node.predictor - kAdpcmPredictorMin) << 7 |
               static_cast<uint32_t>(node.stepIndex);
    }
    int64_t ErrorAt(int position) const { return nodes_[heap_[position]].error; }
    void Swap(int a, int b) {
        std::swap(heap_[a], heap_[b]);
        where_[heap_[a]] = static_cast<uint8_t>(a);
        where_[heap_[b]] = static_cast<uint8_t>(b);
    }
    void SiftUp(int position) {
        while (position > 0 && ErrorAt((position - 1) / 2) < ErrorAt(position)) {
            Swap(position, (position - 1) / 2);
            position = (position - 1) / 2;
        }
    }
    void SiftDown(int position) {
        for (;;) {
            int largest = position;
            for (int child = 2 * position + 1; child <= 2 * position + 2 && child < count_; ++child)
                if (ErrorAt(child) > ErrorAt(largest)) largest = child;
            if (largest == position) return;
            Swap(position, largest);
            position = largest;
        }
    }

    std::array<TrellisNode, kSurvivors> nodes_;
    std::array<uint8_t, kSurvivors> heap_{};   // node indices, the most costly on top
    std::array<uint8_t, kSurvivors> where_{};  // each node's place in the heap
    std::array<HashSlot, kHashSize> table_{};
    uint32_t generation_ = 1;
    int count_ = 0;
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
