// Parameter values that arrived while another thread held the program state. Each index
// keeps its latest value; the next thread to hold the state applies them, in index order.
// So a value that changes nothing must not be put in place of one that does.
// Putting a value never waits and never allocates, so the audio thread may do it.
#pragma once
#include <atomic>
#include <cstdint>

#include "base/shared.h"

namespace kelvoran {

struct ParameterQueue {
    // Every index the effect knows has its own place; all others share the last one,
    // since they do the same thing (the room is traced again).
    static constexpr int kPlaces = 128;
    static constexpr int kOther = kPlaces - 1;  // an index the engine knows nothing of

    static int placeOf(int index) { return index >= 0 && index < kOther ? index : kOther; }

    void put(int index, float x) {
        const int i = placeOf(index);
        value[i] = x;
        waiting[i / 64].fetch_or(uint64_t(1) << (i % 64), std::memory_order_seq_cst);
    }

    bool empty() const {
        return waiting[0].load(std::memory_order_seq_cst) == 0 &&
               waiting[1].load(std::memory_order_seq_cst) == 0;
    }

    // Only while holding the program state.
    template <typename Apply>
    void take(Apply apply) {
        for (int w = 0; w < 2; ++w) {
            uint64_t bits = waiting[w].exchange(0, std::memory_order_seq_cst);
            while (bits) {
                const int bit = __builtin_ctzll(bits);
                bits &= bits - 1;
                apply(w * 64 + bit, value[w * 64 + bit].load());
            }
        }
    }

private:
    Relaxed<float> value[kPlaces];
    std::atomic<uint64_t> waiting[2] = {};
};

}  // namespace kelvoran
