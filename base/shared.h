// Leaf helpers with no dependency of their own: values that cross threads, the guards of
// the never-wait protocol, a float-to-int conversion. Both the DSP units and the engine
// build on them.
//
// Values that cross threads. Parameter changes arrive on any thread while the audio
// thread reads the derived values; each single value is a relaxed atomic so a reader
// always sees a whole value, and the audio thread never waits.
#pragma once
#include <atomic>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kelvoran {

template <typename T>
struct Relaxed {
    std::atomic<T> v{};
    Relaxed() = default;
    Relaxed(T x) : v(x) {}
    Relaxed(const Relaxed& o) : v(o.load()) {}
    Relaxed& operator=(const Relaxed& o) {
        store(o.load());
        return *this;
    }
    Relaxed& operator=(T x) {
        store(x);
        return *this;
    }
    operator T() const { return load(); }
    T load() const { return v.load(std::memory_order_relaxed); }
    void store(T x) { v.store(x, std::memory_order_relaxed); }
    Relaxed& operator+=(T x) {
        v.fetch_add(x, std::memory_order_relaxed);
        return *this;
    }
    Relaxed& operator++() {
        v.fetch_add(1, std::memory_order_relaxed);
        return *this;
    }
};

// Float to int without undefined behaviour: NaN gives 0, out-of-range values saturate.
inline int32_t toInt(float x) {
    if (!(x == x)) return 0;
    if (x >= 2147483520.0f) return 2147483647;
    if (x <= -2147483648.0f) return int32_t(-2147483647 - 1);
    return int32_t(x);
}

// A stored program slot written by one thread (host or editor) and read by another
// (the editor's controls, the host's getParameter): whole values, no waiting.
inline void storeSlot(float& slot, float x) {
    std::atomic_ref<float>(slot).store(x, std::memory_order_relaxed);
}
inline float loadSlot(const float& slot) {
    return std::atomic_ref<float>(const_cast<float&>(slot)).load(std::memory_order_relaxed);
}

// A flag taken with try-acquire only on the audio thread; other threads may spin.
// Lockable, so the standard guards take it:
//   std::unique_lock<TryLock> taps(flag, std::try_to_lock);  // audio thread
//   std::lock_guard<TryLock> taps(flag);                     // any other thread
// Sequentially consistent, so that a thread that leaves work and then fails to take the
// flag, and the holder that lets go and then looks for work, cannot both miss each other.
struct TryLock {
    std::atomic<bool> held{false};
    bool try_lock() { return !held.exchange(true, std::memory_order_seq_cst); }
    void lock() {
        while (!try_lock()) std::this_thread::yield();
    }
    void unlock() { held.store(false, std::memory_order_seq_cst); }
};

// The right to change an instance's program state (its bank, the derived values, a program
// switch). Host threads wait their turn: asleep behind one another, then briefly while a
// thread that took it without waiting finishes. The audio thread only ever tries
// (`tryTake`), and so does any thread that brings a single parameter value. The thread
// that holds it, either way, may take it again: host callbacks and the editor call back in.
class StateLock {
public:
    void lock() {
        if (owner.load() == std::this_thread::get_id()) {
            ++nested;  // this thread holds it already, taken either way
            return;
        }
        hosts.lock();
        state.lock();
        owner = std::this_thread::get_id();
    }
    // True when this released the last hold of the thread.
    bool unlock() {
        if (nested > 0) {
            --nested;
            return false;
        }
        owner = std::thread::id();
        state.unlock();
        hosts.unlock();
        return true;
    }
    // For any thread that must not wait.
    bool tryTake() {
        if (!state.try_lock()) return false;
        owner = std::this_thread::get_id();
        return true;
    }
    void release() {
        if (nested > 0) {
            --nested;
            return;
        }
        owner = std::thread::id();
        state.unlock();
    }

private:
    std::mutex hosts;
    std::atomic<std::thread::id> owner{};
    int nested = 0;  // only the owner touches it
    TryLock state;
};

// Raises a flag for the lifetime of a scope, and lowers it on every way out: the audio
// thread's "inside a block" mark, which other threads wait on.
class FlagScope {
public:
    explicit FlagScope(std::atomic<int32_t>& flag) : flag(flag) { flag.store(1); }
    ~FlagScope() { flag.store(0); }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    std::atomic<int32_t>& flag;
};

}  // namespace kelvoran
