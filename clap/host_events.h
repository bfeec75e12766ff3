// The editor's gestures and values on their way to the host. The editor's thread puts,
// and process or flush (never both at once) takes: one writer, one reader, no waiting and
// no allocation on either side. A full ring drops the newest edit rather than wait.
#pragma once
#include <atomic>
#include <cstdint>

namespace kelvoran::clap {

struct HostEvent {
    enum Kind : uint8_t { begin, value, end };
    Kind kind;
    uint32_t param;
    double amount;  // for a value
};

class HostEvents {
public:
    bool put(const HostEvent& e) {
        const uint32_t w = written.load(std::memory_order_relaxed);
        if (w - read.load(std::memory_order_acquire) == kSize) return false;
        ring[w % kSize] = e;
        written.store(w + 1, std::memory_order_release);
        return true;
    }

    bool empty() const {
        return written.load(std::memory_order_acquire) == read.load(std::memory_order_acquire);
    }

    // Hands each waiting event to send until it refuses one; that one stays for next time.
    template <typename Send>
    void take(Send send) {
        uint32_t r = read.load(std::memory_order_relaxed);
        const uint32_t w = written.load(std::memory_order_acquire);
        for (; r != w; ++r)
            if (!send(ring[r % kSize])) break;
        read.store(r, std::memory_order_release);
    }

private:
    static constexpr uint32_t kSize = 1024;
    HostEvent ring[kSize];
    std::atomic<uint32_t> written{0}, read{0};
};

}  // namespace kelvoran::clap
